#!/usr/bin/env bash
# The Windows program under Wine at 144 dpi (with-wine --dpi 144): the window and its controls at
# 1.5 times their size, the paint box 384 x 240 with a trace of 384 points (one table entry a
# column, so more of the period than at 96 dpi) and 1.5 times as tall, the captions in
# glyphs; the window manager's close request ends it with status 0.
# Usage (under tests/windows/e2e/with-wine --dpi 144):
#   dpi_e2e.sh PROGRAM WININSPECT XDRIVE XAREA
set -euo pipefail
program=$1 inspect=$2 xdrive=$3 xarea=$4
: "${WINEPREFIX:?run under tests/windows/e2e/with-wine}"
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR source=winsteps.sh
source "$here/winsteps.sh"
((dpi == 144)) || fail "run under with-wine --dpi 144, not $dpi"

start_program
((ww == 576 && wh == 548)) || fail "the client area is ${ww}x$wh, not 576x548"
inspect_window
grep -qx "form 576 548 144" "$work/controls" ||
  fail "the window is not at 144 dpi: $(head -n 1 "$work/controls")"
expect_control TPaintBox 8+5 5+5 256 160
paint_box_place
((pw == 384 && ph == 240)) || fail "the paint box is ${pw}x$ph, not 384x240"
expect_control Button 280+8 5+128 75 25 Start

# The trace: 384 points, on nothing but teal. Its first point is at the middle row (the table
# starts at 0). Polyline leaves out a line's last point, as Windows' does: white in the columns of
# the first 383 points.
wait_for 10 trace_drawn 0 120 || fail "the trace's first point is not drawn at (0, 120)"
expect_colours "$px" "$py" "$pw" "$ph" 008080 FFFFFF
"$xarea" rows "$px" "$py" "$pw" "$ph" FFFFFF >"$work/rows"
columns=$(wc -l <"$work/rows")
((columns == 383)) || fail "the trace has white in $columns columns, not the first 383 of 384"
grep -q '^383:' "$work/rows" && fail "the trace's last point, which Polyline leaves out, is white"
# At 96 dpi the default trace's peaks are at rows 40 and 120 of 160: here, 1.5 times as far down
# (each within a row of it, for the rounding).
cut -d: -f2 "$work/rows" | tr ' ' '\n' | grep . | sort -n >"$work/trace-rows"
top=$(head -n 1 "$work/trace-rows") bottom=$(tail -n 1 "$work/trace-rows")
((top >= 59 && top <= 61 && bottom >= 179 && bottom <= 181)) ||
  fail "the trace spans rows $top to $bottom, not 60 to 180"
echo "the trace's 384 points span rows $top to $bottom"
expect_glyphs 基本振動数 合成音 音を保存 "閉じる(&X)" 2倍

"$xdrive" delete "$title"
expect_exit_zero "a close request from the window manager"
echo "the 144-dpi run under Wine passed"
