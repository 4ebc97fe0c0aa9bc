#!/usr/bin/env bash
# The real program in a real X server (Xvfb, 96 dpi) playing into the null sink that
# tests/support/with-pulse (a PulseAudio daemon) or tests/support/with-pipewire (PipeWire's
# PulseAudio service) provides, driven by XTEST input: Start, record the sink's monitor, Stop,
# save through the dialog, close. Then the recording and the file are checked, and the program's
# exit status. Two more runs close the window with Alt+X and as the title bar's button does.
# Usage (under with-pulse or with-pipewire): window_e2e.sh PROGRAM XDRIVE E2E_CHECK
set -euo pipefail
program=$1 xdrive=$2 check=$3
: "${TEST_SINK:?run under tests/support/with-pulse or tests/support/with-pipewire}"

work=$(mktemp -d)
pids=()
cleanup() {
  local status=$?
  # A failure that may have lost the X server under it says so, with what the server said.
  if ((status != 0)) && [[ -n ${xvfb:-} ]]; then
    kill -0 "$xvfb" 2>/dev/null || echo "the X server on ${display:-?} is no longer running"
    [[ -s $work/xvfb.log ]] && { echo "the X server's output:"; cat "$work/xvfb.log"; }
  fi
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The X server picks a free display itself and writes its number, once it accepts connections,
# to the descriptor given: no race with another server choosing the same number.
: >"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
xvfb=$!
pids+=("$xvfb")
display=""
for _ in $(seq 200); do
  if [[ $(wc -l <"$work/display") -ge 1 ]]; then display=:$(head -n 1 "$work/display"); break; fi
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
[[ -n $display ]] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=$display QT_QPA_PLATFORM=xcb
unset SDL_AUDIODRIVER QT_SCALE_FACTOR
# The name by which the server's underruns of the program's stream are counted.
stream=synthsound-e2e
export SDL_AUDIO_DEVICE_APP_NAME=$stream SDL_AUDIO_DEVICE_STREAM_NAME=$stream

title="音の合成"
start_program() {
  "$program" >"$work/program.log" 2>&1 &
  app=$!
  pids+=("$app")
  read -r wx wy _ _ < <("$xdrive" wait "$title" 20)
}
# Centre of a control, in root coordinates, from its place in the window.
click() { "$xdrive" click $((wx + $1)) $((wy + $2)); }
play_button() { click $((280 + 8 + 37)) $((5 + 128 + 12)); }
save_button() { click $((192 + 37)) $((328 + 12)); }
close_button() { click $((288 + 37)) $((328 + 12)); }
expect_exit_zero() {
  local status=0
  for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  wait "$app" || status=$?
  if [[ $status -ne 0 ]]; then
    echo "the program exited with $status ($1)"; cat "$work/program.log"; exit 1
  fi
  echo "exit status 0 after $1"
}

# Colour on the screen at a pixel of the trace area.
trace_pixel() { "$xdrive" pixel $((wx + 8 + 5 + $1)) $((wy + 5 + 5 + $2)); }
expect_pixel() {
  local got
  got=$(trace_pixel "$1" "$2")
  [[ $got == "$3" ]] || { echo "trace area ($1, $2) is $got, not $3"; exit 1; }
}

# 1. The trace on the screen; play, stop, save, close with the button.
start_program
# The window is on the screen once the trace's positive peak is.
for _ in $(seq 200); do [[ $(trace_pixel 43 40) == FFFFFF ]] && break; sleep 0.05; done
expect_pixel 43 40 FFFFFF    # the positive peak
expect_pixel 129 120 FFFFFF  # the negative peak
expect_pixel 43 41 008080
expect_pixel 200 20 008080
# Start, the sink's monitor recorded, Stop. A gap where PipeWire's graph lost a cycle for the
# program's stream and the recorder's alike, with no underrun of the program's stream, is the
# machine's, not the program's: then it plays and records again, at most twice. Any other
# difference fails at once.
attempt=1
while :; do
  # Before the recorder starts: tests/support/graph-loss times the recording from its start.
  graph_mark=1
  [[ -n ${TEST_GRAPH_LOG:-} ]] && graph_mark=$(($(wc -l <"$TEST_GRAPH_LOG") + 1))
  parec -d "$TEST_SINK.monitor" --format=s16le --rate=44100 --channels=1 --latency-msec=50 \
    --client-name=e2e-recorder --stream-name=e2e-recorder >"$work/rec.raw" &
  recorder=$!
  pids+=("$recorder")
  for _ in $(seq 100); do [[ -s $work/rec.raw ]] && break; sleep 0.1; done
  sleep 0.3
  mark=$(($(wc -l <"$TEST_SERVER_LOG") + 1))
  play_button
  sleep 3.5
  play_button
  sleep 0.7
  kill "$recorder"
  wait "$recorder" 2>/dev/null || true
  [[ -n ${KEEP_RECORDING:-} ]] && cp "$work/rec.raw" "$KEEP_RECORDING"
  # The server's own count tells a stream that ran dry from sound lost after it.
  underruns=$("$TEST_SERVER_UNDERRUNS" "$stream" "$mark")
  echo "attempt $attempt: the server counted $underruns underruns of the program's stream"
  if "$check" recording "$work/rec.raw" 1.0 >"$work/check.out"; then
    cat "$work/check.out"
    break
  fi
  cat "$work/check.out"
  at=$(sed -n 's/^first difference at sample [0-9]* (\([0-9.]*\) s)$/\1/p' "$work/check.out")
  verdict=$("$TEST_GRAPH_LOSS" "$stream" e2e-recorder "$graph_mark" "${at:-0}") && lost=1 || lost=0
  echo "attempt $attempt: $verdict"
  echo "times PipeWire found a node late: the program's $("$TEST_GRAPH_LATE" "$stream" \
    "$graph_mark"), the recorder's $("$TEST_GRAPH_LATE" e2e-recorder "$graph_mark")"
  if ((lost && underruns == 0 && attempt < 3)); then
    echo "attempt $attempt: the graph lost the sound, not the program: playing and recording again"
    attempt=$((attempt + 1))
    continue
  fi
  ((underruns == 0)) || echo "the program's stream ran dry at the server"
  exit 1
done
save_button
"$xdrive" wait "Save As" 10 >/dev/null
"$xdrive" focus "Save As"
"$xdrive" type "$work/tone"
"$xdrive" key Return
for _ in $(seq 100); do [[ -f $work/tone.wav ]] && break; sleep 0.1; done
[[ -f $work/tone.wav ]] || { echo "no file saved"; exit 1; }
close_button
expect_exit_zero "the close button"
"$check" wav "$work/tone.wav"

# 2. Alt+X while the tone plays.
start_program
play_button
sleep 0.5
"$xdrive" focus "$title"
"$xdrive" key x Alt
expect_exit_zero "Alt+X"

# 3. The title bar's close button (the window manager's close request).
start_program
"$xdrive" delete "$title"
expect_exit_zero "a close request from the window manager"
echo "end-to-end run passed"
