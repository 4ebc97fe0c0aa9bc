#!/usr/bin/env bash
# The real program on a Japanese desktop (LANG=ja_JP.UTF-8) under Xvfb: the save dialog it opens
# has Qt's Japanese title. Cancelled with Escape; the program then closes with status 0.
# Usage (under tests/support/with-xvfb): qtlanguage_e2e.sh PROGRAM XDRIVE
set -euo pipefail
program=$1 xdrive=$2
: "${DISPLAY:?run under tests/support/with-xvfb}"
export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy
unset QT_SCALE_FACTOR LC_ALL LC_MESSAGES

log=$(mktemp)
LANG=ja_JP.UTF-8 LANGUAGE=ja "$program" >"$log" 2>&1 &
app=$!
trap 'kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; rm -f "$log"' EXIT
read -r wx wy _ _ < <("$xdrive" wait "音の合成" 20)
"$xdrive" click $((wx + 192 + 37)) $((wy + 328 + 12))  # 音を保存
if ! "$xdrive" wait "名前を付けて保存" 20 >/dev/null; then
  echo "no save dialog with Qt's Japanese title"; cat "$log"; exit 1
fi
echo "the save dialog is titled 名前を付けて保存"
# A dialog just mapped may not take keys yet (the program under emulation, say): Escape again
# until it has gone, a few times at most.
dialog_gone() {
  local _
  for _ in $(seq 30); do
    "$xdrive" wait "名前を付けて保存" 1 >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
for attempt in 1 2 3; do
  "$xdrive" focus "名前を付けて保存"
  "$xdrive" key Escape
  dialog_gone && break
  [[ $attempt -lt 3 ]] || { echo "the save dialog did not close on Escape"; cat "$log"; exit 1; }
done
"$xdrive" focus "音の合成"
"$xdrive" key x Alt
status=0
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
wait "$app" || status=$?
[[ $status -eq 0 ]] || { echo "the program exited with $status"; cat "$log"; exit 1; }
echo "closed with status 0"
