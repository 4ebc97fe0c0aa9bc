#!/usr/bin/env bash
# The table, trace and first samples as the build machine's compiler and MinGW-w64 build them, the
# latter also on a thread that CreateThread starts: the three dumps must be the same bytes.
#
#   tabledump_check.sh OUTDIR HOST_TABLEDUMP WINDOWS_TABLEDUMP_COMMAND...
set -euo pipefail
out=$1 host=$2
shift 2
mkdir -p "$out"
rm -f "$out"/{host,windows,thread}.txt
"$host" "$out/host.txt"
# Wine finds the files by their Unix paths (drive Z:).
"$@" "$out/windows.txt" "$out/thread.txt"
if [[ ! -s $out/host.txt ]]; then
  echo "the build machine's dump is empty" >&2
  exit 1
fi
status=0
for dump in windows thread; do
  if ! cmp "$out/host.txt" "$out/$dump.txt"; then
    echo "$dump.txt differs from host.txt; the first differing value:" >&2
    diff <(tr ' ' '\n' <"$out/host.txt") <(tr ' ' '\n' <"$out/$dump.txt") | head -n 4 >&2 || true
    status=1
  fi
done
((status == 0)) && echo "the same $(wc -c <"$out/host.txt") bytes from both compilers and both threads"
exit $status
