#!/usr/bin/env bash
# The real program on a real X server, read through the AT-SPI accessibility bus as a screen
# reader reads it (run inside its own D-Bus session and Xvfb).
# Usage: dbus-run-session -- with-xvfb atspi_test.sh PROGRAM XDRIVE CHECK APP_NAME
set -euo pipefail
program=$1 xdrive=$2 check=$3 app_name=$4
: "${DISPLAY:?run under tests/support/with-xvfb}"
: "${DBUS_SESSION_BUS_ADDRESS:?run under dbus-run-session}"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 SDL_AUDIODRIVER=dummy
unset QT_SCALE_FACTOR

log=$(mktemp)
"$program" >"$log" 2>&1 &
app=$!
trap 'kill "$app" 2>/dev/null; wait "$app" 2>/dev/null || true; rm -f "$log"' EXIT
"$xdrive" wait "音の合成" 20 >/dev/null
status=0
# Debian's Python, which python3-gi belongs to, whatever python3 the PATH finds first.
/usr/bin/python3 "$check" "$app_name" || status=$?
if [[ $status -ne 0 ]]; then
  echo "program output:"; cat "$log"
fi
exit "$status"
