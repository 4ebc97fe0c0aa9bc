#!/usr/bin/env bash
# The real program, shown in a real X server and left alone, does no work: over two seconds its
# threads together wake a handful of times at most. A window that repaints itself in a loop wakes
# thousands of times a second.
# Usage (under tests/support/with-xvfb): idle_e2e.sh PROGRAM XDRIVE
set -euo pipefail
program=$1 xdrive=$2
: "${DISPLAY:?run under tests/support/with-xvfb}"
export QT_QPA_PLATFORM=xcb
unset QT_SCALE_FACTOR

log=$(mktemp)
"$program" >"$log" 2>&1 &
app=$!
trap 'kill "$app" 2>/dev/null; wait "$app" 2>/dev/null || true; rm -f "$log"' EXIT
"$xdrive" wait "音の合成" 20 >/dev/null
sleep 1  # the first showing settles

# Context switches and processor time (ns) of all the program's threads.
usage() {
  local switches=0 ns=0 task
  for task in /proc/"$app"/task/*; do
    switches=$((switches + $(awk '/ctxt_switches/ {n += $2} END {print n}' "$task/status")))
    ns=$((ns + $(cut -d' ' -f1 "$task/schedstat")))
  done
  echo "$switches $ns"
}
read -r s0 t0 < <(usage)
sleep 2
read -r s1 t1 < <(usage)
switches=$((s1 - s0)) ms=$(((t1 - t0) / 1000000))
echo "idle for 2 s: $switches context switches, $ms ms of processor time"
if ((switches > 20)); then
  echo "the idle program keeps waking up"
  exit 1
fi
