#!/usr/bin/env bash
# The Windows program under Wine in a real X server (Xvfb) playing into PulseAudio's null sink,
# driven by XTEST input, as tests/e2e/window_e2e.sh drives the Linux program: the window's size,
# its trace and its Japanese captions on the screen; 10 s idle without a processor tick; Start,
# the sink's monitor recorded and checked for the exact tone from the table's start, Stop; a level
# slider moved while the tone plays stops it; a save through the file dialog; the close button.
# Two more runs end the program with Alt+X and with the window manager's close request (no window
# manager runs under Xvfb: xdrive sends WM_DELETE_WINDOW as a title bar's close button does).
# Usage (under tests/windows/e2e/with-wine):
#   window_e2e.sh PROGRAM WININSPECT XDRIVE E2E_CHECK XAREA TONESTART
set -euo pipefail
program=$1 inspect=$2 xdrive=$3 check=$4 xarea=$5 tonestart=$6
: "${WINEPREFIX:?run under tests/windows/e2e/with-wine}"
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=winsteps.sh
source "$here/winsteps.sh"

# 1. The window as it opens: its size, where its controls are, the trace, the captions.
mkdir "$work/saved/波形"
start_program
((ww == 384 && wh == 365)) || fail "the client area is ${ww}x$wh, not 384x365"
inspect_window
expect_control TPaintBox 8+5 5+5 256 160
expect_control Button 280+8 5+128 75 25 Start
expect_control Button 192 328 75 25 音を保存
expect_control Button 288 328 75 25 "閉じる(&X)"
paint_box_place
# The default trace's first columns, and nothing but the trace on the teal.
wait_for 10 trace_drawn 0 80 || fail "the trace's first point is not drawn at (0, 80)"
expect_trace_rows 0 80 1 79 2 77 3 76
expect_colours "$px" "$py" "$pw" "$ph" 008080 FFFFFF
expect_glyphs 基本振動数 合成音 音を保存 "閉じる(&X)" 2倍

# 10 s idle: not one processor tick in the program's process.
sleep 1
expect_idle 10

# 2. Start, the sink's monitor recorded, Stop: the table from its start, unbroken, then silence.
zeros=$("$tonestart")
record_start
play_button
sleep 3.5
expect_play_caption Stop
play_button
sleep 0.7
record_stop
expect_play_caption Start
expect_tone 3.0 "$zeros"

# 3. Save through the dialog. It opens in the program's folder, whose one entry has a Japanese
# name: the dialog's fonts link to a Japanese one, so the name shows in glyphs.
save_button
"$xdrive" wait "Save As" 20 >/dev/null
expect_dialog_glyphs
"$xdrive" focus "Save As"
"$xdrive" type "$(windows_path "$work/saved/tone")"
"$xdrive" key Return
wait_for 20 test -f "$work/saved/tone.wav" || fail "no file saved"
"$check" wav "$work/saved/tone.wav"
leftovers=$(find "$work/saved" -maxdepth 1 -name '*.tmp')
[[ -z $leftovers ]] || fail "the save left $leftovers"

# 4. A level slider moved while the tone plays stops it: the button says Start again, the sink
# is silent, the trace is drawn anew.
before=$(paint_box_hash)
record_start
play_button
sleep 1.5
expect_play_caption Stop
# A click on TrackBar2's track above its thumb (at the bottom, level 0) pages it up.
click 8+110+15 180+32+10
sleep 1
record_stop
expect_play_caption Start
expect_tone 1.0 "$zeros"
after=$(paint_box_hash)
[[ $before != "$after" ]] || fail "the trace did not change when the level changed"
expect_colours "$px" "$py" "$pw" "$ph" 008080 FFFFFF
echo "the level slider stopped the tone and changed the trace"

close_button
expect_exit_zero "the close button"

# 5. Alt+X while the tone plays.
start_program
play_button
sleep 0.5
"$xdrive" focus "$title"
"$xdrive" key x Alt
expect_exit_zero "Alt+X"

# 6. The window manager's close request.
start_program
"$xdrive" delete "$title"
expect_exit_zero "a close request from the window manager"
echo "end-to-end run under Wine passed"
