#!/usr/bin/env bash
# Runs a Windows program under Wine with its output going through a file, then prints it:
#
#   winerun.sh WINE PROGRAM [ARGUMENT...]
#
# Wine processes that the program starts (the desktop's explorer, the crash reporter) inherit its
# output and may outlive it; on a pipe of CTest's they would keep the test from ending.
set -uo pipefail
output=$(mktemp "${TMPDIR:-/tmp}/winerun.XXXXXX")
trap 'rm -f "$output"' EXIT
"$@" >"$output" 2>&1 </dev/null
status=$?
cat "$output"
exit $status
