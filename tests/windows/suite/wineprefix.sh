#!/usr/bin/env bash
# The Wine prefix of the Windows tree's tests, private to the build tree.
#
#   wineprefix.sh start PREFIX   makes PREFIX afresh and leaves its server and Wine's own services
#                                running for the tests
#   wineprefix.sh stop PREFIX    shuts the prefix's server down (wineserver -k)
#
# The server and the services that wineboot starts keep running between the test programs, so each
# program starts in a fraction of a second. They write to PREFIX.log: a service that a test
# program started would hold on to that test's output, and CTest would wait for it. The server
# quits by itself a minute after the last program, should stop never run.
#
# The prefix has Wine's null display driver (windows need no X server; input still reaches the
# focused window), its PulseAudio driver only, which plays to the server in PULSE_SERVER, and no
# crash dialog.
set -euo pipefail

if [[ $# -ne 2 || ($1 != start && $1 != stop) ]]; then
  echo "usage: $0 start|stop PREFIX" >&2
  exit 2
fi
export WINEPREFIX=$2 WINEDEBUG=-all
log=$WINEPREFIX.log

if [[ $1 == stop ]]; then
  [[ -d $WINEPREFIX ]] && wineserver -k >>"$log" 2>&1 </dev/null || true
  exit 0
fi

[[ -d $WINEPREFIX ]] && wineserver -k >/dev/null 2>&1 </dev/null || true
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
: >"$log"
run() {
  if ! "$@" >>"$log" 2>&1 </dev/null; then
    echo "wineprefix.sh: '$*' failed; its log ends:" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
}
run wineserver -p60
run wineboot -i
# The settings below are read when a session starts: the desktop keeps the display driver it was
# made with. The session starts again once they are in.
run wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f
run wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d pulse /f
# A program that crashes gets its backtrace printed, and no dialog that would wait for a click.
run wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
run wineserver -k
run wineserver -w
run wineserver -p60
run wineboot
echo "Wine prefix ready: $WINEPREFIX"
