#!/usr/bin/env bash
# tests/support/server-underruns against the server it runs beside: a player held stopped until
# the server runs dry is counted; a player with a deep buffer that plays through is not; neither
# counts for the other's name, nor before the line given. Without it, a gap in a recording could
# be blamed on the wrong side, so a server whose log no longer says what the count reads fails
# here. Usage (under tests/support/with-pulse or with-pipewire): server_underruns_test.sh
set -euo pipefail
: "${TEST_SINK:?run under tests/support/with-pulse or tests/support/with-pipewire}"
count=$TEST_SERVER_UNDERRUNS

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -CONT "$p" 2>/dev/null || true; kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/scriptsteps.sh"
starved_counted() { (($("$count" starved "$mark") >= 1)); }

sox -n -r 44100 -c 1 -b 16 -e signed-integer -t raw "$work/tone.raw" synth 2 sine 300 vol 0.5
parec -d "$TEST_SINK.monitor" "${raw[@]}" --latency-msec=20 >"$work/monitor.raw" &
pids+=($!)
mark=$(($(wc -l <"$TEST_SERVER_LOG") + 1))

# A shallow buffer, and the player stopped once its tone reaches the sink, until the server has
# run dry.
pacat "${raw[@]}" --client-name=starved --stream-name=starved --latency-msec=100 "$work/tone.raw" &
starved=$!
pids+=("$starved")
wait_for 20 sounding "$work/monitor.raw" || fail "the tone never reached the sink"
kill -STOP "$starved"
wait_for 20 starved_counted || fail "no underrun counted for a stopped player"
kill -CONT "$starved"
wait "$starved" || fail "pacat failed"
starved_runs=$("$count" starved "$mark")
echo "underruns of the stopped player: $starved_runs"

# The server's default buffer (seconds), played through.
pacat "${raw[@]}" --client-name=steady --stream-name=steady "$work/tone.raw" || fail "pacat failed"
steady_runs=$("$count" steady "$mark")
echo "underruns of the player that played through: $steady_runs"
[[ $steady_runs == 0 ]] || fail "underruns counted for a player that played through"
[[ $("$count" starved "$mark") == "$starved_runs" ]] ||
  fail "the other player's stream was counted for the stopped one"
[[ $("$count" absent "$mark") == 0 ]] || fail "underruns counted for a name nobody used"
end=$(($(wc -l <"$TEST_SERVER_LOG") + 1))
[[ $("$count" starved "$end") == 0 ]] || fail "underruns counted before the first line asked for"
echo "server-underruns counts as the server does"
