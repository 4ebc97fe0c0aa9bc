#!/usr/bin/env bash
# The sound server goes away while the real program plays (Xvfb, XTEST input, the null sink of
# tests/support/with-pulse): for each of KILL and TERM the daemon is signalled mid-tone. The
# program must stop on its own and say so in a warning; a Start while the server is away shows
# the open warning; once the daemon is back a single click on the button plays the tone again
# (which it would not if the program still believed it was playing), recorded whole from the
# sink's monitor. Finally the window's close button ends the program with status 0.
# Usage (under with-pulse and with-xvfb): device_loss_e2e.sh PROGRAM XDRIVE E2E_CHECK
set -euo pipefail
program=$1 xdrive=$2 check=$3
: "${WITH_PULSE_RESTART:?run under tests/support/with-pulse}"
: "${DISPLAY:?run under tests/support/with-xvfb}"

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export QT_QPA_PLATFORM=xcb QT_LOGGING_RULES="synthsound.audio=true"
unset SDL_AUDIODRIVER QT_SCALE_FACTOR

title="音の合成"
warning="警告"
fail() { echo "$1"; echo "--- program log:"; cat "$work/program.log"; exit 1; }
play_button() { "$xdrive" click $((wx + 280 + 8 + 37)) $((wy + 5 + 128 + 12)); }
close_button() { "$xdrive" click $((wx + 288 + 37)) $((wy + 328 + 12)); }
streams() { pactl list short sink-inputs 2>/dev/null | wc -l; }
wait_for_stream() {
  for _ in $(seq 100); do [[ $(streams) -ge 1 ]] && return 0; sleep 0.1; done
  fail "no stream at the sink ($1)"
}
# Waits for the warning, checks its text, and closes it with its OK button (Return).
answer_warning() {
  "$xdrive" wait "$warning" 20 >/dev/null || fail "no warning ($1)"
  "$xdrive" focus "$warning"
  "$xdrive" key Return
  for _ in $(seq 50); do
    "$xdrive" wait "$warning" 1 >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "the warning stayed open ($1)"
}

"$program" >"$work/program.log" 2>&1 &
app=$!
pids+=("$app")
read -r wx wy _ _ < <("$xdrive" wait "$title" 20)

for signal in KILL TERM; do
  play_button
  wait_for_stream "Start before the $signal"
  sleep 0.5
  kill "-$signal" "$(cat "$WITH_PULSE_PIDFILE")"
  answer_warning "the server got $signal while playing"
  grep -q "playback stopped" "$work/program.log" || fail "no reason in the log ($signal)"
  kill -0 "$app" 2>/dev/null || fail "the program ended"

  # No server: Start says the device cannot be opened, and leaves the button at Start.
  play_button
  answer_warning "Start with the server away"

  "$WITH_PULSE_RESTART"
  parec -d "$TEST_SINK.monitor" --format=s16le --rate=44100 --channels=1 --latency-msec=50 \
    >"$work/rec.raw" &
  recorder=$!
  pids+=("$recorder")
  for _ in $(seq 100); do [[ -s $work/rec.raw ]] && break; sleep 0.1; done
  sleep 0.3
  play_button
  wait_for_stream "Start once the server is back ($signal)"
  sleep 2
  play_button
  for _ in $(seq 100); do [[ $(streams) -eq 0 ]] && break; sleep 0.1; done
  sleep 0.5
  kill "$recorder"
  wait "$recorder" 2>/dev/null || true
  "$check" recording "$work/rec.raw" 1.0 || fail "the tone after the server came back ($signal)"
  echo "the server got $signal: the program stopped, warned, and played again once it was back"
done

close_button
status=0
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
wait "$app" || status=$?
[[ $status -eq 0 ]] || fail "the program exited with $status"
echo "device-loss run passed"
