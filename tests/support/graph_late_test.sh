#!/usr/bin/env bash
# tests/support/graph-late against the PipeWire server it runs beside: a stream whose node is held
# from running (pipewire-pulse stopped for a moment while it plays) is reported late; a name nobody
# used is not, nor anything before the line given. Without it, a quantum lost in the graph could
# be blamed on the player, so a server whose log no longer says what the count reads fails here.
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

sox -n -r 44100 -c 1 -b 16 -e signed-integer -t raw "$work/tone.raw" synth 3 sine 300 vol 0.5
parec -d "$TEST_SINK.monitor" "${raw[@]}" --latency-msec=20 >"$work/monitor.raw" &
pids+=($!)
pacat "${raw[@]}" --client-name=held --stream-name=held-stream "$work/tone.raw" &
player=$!
pids+=("$player")
wait_for 20 sounding "$work/monitor.raw" || fail "the tone never reached the sink"
mark=$(($(wc -l <"$TEST_GRAPH_LOG") + 1))
# Eight quanta of the graph at its longest (2048 frames) without the stream's node.
kill -STOP "$server"
sleep 0.4
kill -CONT "$server"
wait "$player" || fail "pacat failed"
held=$("$count" held "$mark")
echo "times the held player's node was late: $held"
((held >= 1)) || fail "a node held from running was not reported late"
[[ $("$count" absent "$mark") == 0 ]] || fail "lateness counted for a name nobody used"
end=$(($(wc -l <"$TEST_GRAPH_LOG") + 1))
[[ $("$count" held "$end") == 0 ]] || fail "lateness counted before the first line asked for"
echo "graph-late counts as the graph reports"
