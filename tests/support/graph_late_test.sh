#!/usr/bin/env bash
# tests/support/graph-late against the PipeWire server it runs beside: a stream whose node is held
# from running (pipewire-pulse stopped for a moment while it plays) is reported late; a name nobody
# used is not, nor anything before the line given. Without it, a quantum lost in the graph could
# be blamed on the player, so a server whose log no longer says what the count reads fails here.
# tests/support/graph-loss likewise: the hold is found at its moment of the recording, for the
# player and the recorder together, and not seconds away from it nor for a name nobody used.
# Usage (under tests/support/with-pipewire): graph_late_test.sh
set -euo pipefail
: "${TEST_GRAPH_LOG:?run under tests/support/with-pipewire}"
count=$TEST_GRAPH_LATE

work=$(mktemp -d)
server=$(cat "$WITH_PULSE_PIDFILE")
pids=()
cleanup() {
  kill -CONT "$server" 2>/dev/null || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/scriptsteps.sh"

sox -n -r 44100 -c 1 -b 16 -e signed-integer -t raw "$work/tone.raw" synth 10 sine 300 vol 0.5
recording_mark=$(($(wc -l <"$TEST_GRAPH_LOG") + 1))
parec -d "$TEST_SINK.monitor" "${raw[@]}" --latency-msec=20 --client-name=recorder \
  >"$work/monitor.raw" &
pids+=($!)
pacat "${raw[@]}" --client-name=held --stream-name=held-stream "$work/tone.raw" &
player=$!
pids+=("$player")
wait_for 20 sounding "$work/monitor.raw" || fail "the tone never reached the sink"
# Eight quanta of the graph at its longest (2048 frames) without the stream's node; held_at is
# where the recording is when the hold begins (what parec has written, 20 ms behind).
hold() {
  mark=$(($(wc -l <"$TEST_GRAPH_LOG") + 1))
  held_at=$(($(stat -c %s "$work/monitor.raw") / 2))
  kill -STOP "$server"
  sleep 0.4
  kill -CONT "$server"
  sleep 0.5
  held=$("$count" held "$mark")
}
hold
if ((held == 0)); then
  # PipeWire logs a node's lateness at most once in a while, so a "client too slow" at the
  # stream's start can leave the hold unlogged: hold again once that while is over.
  echo "the hold was not logged; holding again 5 s later"
  sleep 5
  hold
fi
kill "$player" 2>/dev/null || true
wait "$player" 2>/dev/null || true
echo "times the held player's node was late: $held"
((held >= 1)) || fail "a node held from running was not reported late"
[[ $("$count" absent "$mark") == 0 ]] || fail "lateness counted for a name nobody used"
end=$(($(wc -l <"$TEST_GRAPH_LOG") + 1))
[[ $("$count" held "$end") == 0 ]] || fail "lateness counted before the first line asked for"

at() { awk -v n="$1" -v d="$2" 'BEGIN { printf "%.3f", n / 44100 + d }'; }
loss=$TEST_GRAPH_LOSS
"$loss" held recorder "$recording_mark" "$(at "$held_at" 0)" ||
  fail "graph-loss found no lost cycle at the hold"
! "$loss" held recorder "$recording_mark" "$(at "$held_at" 3)" >/dev/null ||
  fail "graph-loss found a lost cycle 3 s after the hold"
! "$loss" absent recorder "$recording_mark" "$(at "$held_at" 0)" >/dev/null ||
  fail "graph-loss found a lost cycle for a name nobody used"
echo "graph-late and graph-loss read the graph as it reports"
