#!/usr/bin/env bash
# The real program, playing into the null sink of tests/support/with-pulse, when its window or its
# display goes away under it:
#  1. another X client destroys the window (XDestroyWindow, as xdotool windowclose does): the
#     program ends as on a close, with status 0, and leaves no stream on the sink;
#  2. the X server dies: the program ends by itself and not by a signal (a write to the dead
#     connection must not raise SIGPIPE), says on standard error that the X connection broke, and
#     leaves no stream on the sink.
# Each run has an X server of its own. Waits have deadlines; no duration is asserted.
# Usage (under with-pulse): windowloss_e2e.sh PROGRAM XDRIVE
set -euo pipefail
program=$1 xdrive=$2
: "${TEST_SINK:?run under tests/support/with-pulse}"

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "$1"
  echo "--- the program's output:"
  cat "$work/program.log"
  exit 1
}

# The X server picks a free display itself and writes its number, once it accepts connections,
# to the descriptor given.
start_xvfb() {
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  pids+=("$xvfb")
  local display=""
  for _ in $(seq 200); do
    if [[ $(wc -l <"$work/display") -ge 1 ]]; then display=:$(head -n 1 "$work/display"); break; fi
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  [[ -n $display ]] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
  export DISPLAY=$display
}
export QT_QPA_PLATFORM=xcb
unset SDL_AUDIODRIVER QT_SCALE_FACTOR

title="音の合成"
# SIGPIPE at its default, whatever this script inherited: the program has to ignore it itself.
start_program() {
  env --default-signal=PIPE "$program" >"$work/program.log" 2>&1 &
  app=$!
  pids+=("$app")
  read -r wx wy _ _ < <("$xdrive" wait "$title" 20)
}
play_button() { "$xdrive" click $((wx + 280 + 8 + 37)) $((wy + 5 + 128 + 12)); }

# Streams of the running program on the sound server.
program_streams() {
  pactl list sink-inputs | grep -c "application.process.id = \"$app\"" || true
}
start_tone() {
  play_button
  local deadline=$((SECONDS + 20))
  until (($(program_streams) > 0)); do
    ((SECONDS < deadline)) || fail "no stream on the sink after Start"
    sleep 0.1
  done
}
# Waits for the program to end and sets status to its exit status.
wait_for_exit() {
  local deadline=$((SECONDS + 30))
  while kill -0 "$app" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "the program still runs 30 s after $1"
    sleep 0.1
  done
  status=0
  wait "$app" || status=$?
}
expect_no_stream() {
  local deadline=$((SECONDS + 10))
  until (($(program_streams) == 0)); do
    ((SECONDS < deadline)) || fail "the program's stream is still on the sink after $1"
    sleep 0.1
  done
}

# 1. The window destroyed by another client while the tone plays.
start_xvfb
start_program
start_tone
"$xdrive" destroy "$title"
wait_for_exit "its window was destroyed"
[[ $status -eq 0 ]] || fail "the program exited with $status after its window was destroyed"
expect_no_stream "its window was destroyed"
echo "window destroyed: exit status 0, no stream left"
kill "$xvfb"
wait "$xvfb" 2>/dev/null || true

# 2. The X server dies while the tone plays.
start_xvfb
start_program
start_tone
# A write to the dead connection can come before the read that notices it, and SIGPIPE would kill
# the program before Qt could report anything; no run can force that order, so the disposition is
# checked.
ignored=$(awk '/^SigIgn:/ {print $2}' "/proc/$app/status")
(((16#$ignored >> 12) & 1)) || fail "the program does not ignore SIGPIPE (SigIgn $ignored)"
kill -KILL "$xvfb"
wait "$xvfb" 2>/dev/null || true
wait_for_exit "the X server died"
((status < 128)) || fail "the program was ended by signal $((status - 128)) when the X server died"
grep -qiE "X11 connection|X server|display" "$work/program.log" ||
  fail "the program did not say that the X connection broke"
expect_no_stream "the X server died"
echo "X server gone: exit status $status, reported: $(grep -iE "X11 connection|X server|display" "$work/program.log" | head -n 1)"
echo "window loss run passed"
