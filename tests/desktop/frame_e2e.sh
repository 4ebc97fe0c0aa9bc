#!/usr/bin/env bash
# What the real program's window tells an X11 window manager (Xvfb): through the Motif hints it
# may be moved, minimised, maximised and closed but not resized at its edges; its normal hints
# give a minimum size and no maximum, so it can be maximised; its class is the application id.
# Then the window is enlarged as a window manager maximises it: the controls stay in their
# places; back at 384 x 365, the same.
# Usage (under tests/support/with-xvfb): frame_e2e.sh PROGRAM XDRIVE XWINDOW APP_ID
set -euo pipefail
program=$1 xdrive=$2 xwindow=$3 id=$4
: "${DISPLAY:?run under tests/support/with-xvfb}"
export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy
unset QT_SCALE_FACTOR

log=$(mktemp)
"$program" >"$log" 2>&1 &
app=$!
trap 'kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; rm -f "$log"' EXIT
title="音の合成"
read -r wx wy _ _ < <("$xdrive" wait "$title" 20)
hints=$("$xwindow" hints "$title")
echo "$hints"
field() { echo "$hints" | sed -n "s/^$1 //p"; }
failed=0
check() { if ! eval "$2"; then echo "FAIL: $1"; failed=1; fi; }

read -r flags functions decorations <<<"$(field motif)"
check "Motif hints set" '[[ $flags != none ]]'
# MWM_HINTS_FUNCTIONS set; MOVE 0x4 | MINIMIZE 0x8 | MAXIMIZE 0x10 | CLOSE 0x20, no RESIZE 0x2
# and no ALL 0x1 (which would turn the list into exclusions).
check "functions are given" '(( flags & 0x1 ))'
check "functions are move, minimise, maximise, close (got $functions)" '(( functions == 0x3c ))'
check "decorations without resize handles (got $decorations)" \
  '(( (flags & 0x2) && !(decorations & 0x1) && !(decorations & 0x4) && (decorations & 0x60) == 0x60 ))'
read -r nflags minw minh maxw maxh <<<"$(field normal)"
check "minimum size 384 x 365 (got $minw x $minh)" '(( (nflags & 0x10) && minw == 384 && minh == 365 ))'
check "no maximum size (got flags $nflags, $maxw x $maxh)" '(( !(nflags & 0x20) ))'
check "client size 384 x 365" '[[ $(field size) == "384 365" ]]'
check "class is the application id" '[[ $(field class) == "synthsound $id" ]]'

# Pixels of the client area in root coordinates: a peak of the trace, the Start button's face.
pixel() { "$xdrive" pixel $((wx + $1)) $((wy + $2)); }
peak=(56 50) button=(300 140)
before_peak=$(pixel "${peak[@]}") before_button=$(pixel "${button[@]}")
check "the trace's peak is drawn (got $before_peak)" '[[ $before_peak == FFFFFF ]]'
wait_size() {
  for _ in $(seq 100); do
    [[ $(field_now size) == "$1 $2" ]] && return 0
    sleep 0.1
  done
  return 1
}
field_now() { "$xwindow" hints "$title" | sed -n "s/^$1 //p"; }
"$xwindow" resize "$title" 1000 700
check "enlarged to 1000 x 700" 'wait_size 1000 700'
sleep 0.5  # the repaint
check "the trace stays in place when enlarged" '[[ $(pixel "${peak[@]}") == "$before_peak" ]]'
check "the Start button stays in place when enlarged" '[[ $(pixel "${button[@]}") == "$before_button" ]]'
"$xwindow" resize "$title" 384 365
check "back at 384 x 365" 'wait_size 384 365'
sleep 0.5
check "the trace stays in place when restored" '[[ $(pixel "${peak[@]}") == "$before_peak" ]]'

"$xdrive" focus "$title"
"$xdrive" key x Alt
status=0
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
wait "$app" || status=$?
check "closed with status 0 (got $status)" '(( status == 0 ))'
[[ $failed -eq 0 ]] && echo "the window offers move, minimise, maximise and close"
exit "$failed"
