#!/usr/bin/env bash
# While the real program plays (Xvfb, PulseAudio null sink), the sound server lists its stream
# with the program's name, application id, icon and a stream name that says what it is, and no
# media role.
# Usage (under tests/support/with-pulse and tests/support/with-xvfb): stream_e2e.sh PROGRAM XDRIVE APP_ID
set -euo pipefail
program=$1 xdrive=$2 id=$3
: "${TEST_SINK:?run under tests/support/with-pulse}"
: "${DISPLAY:?run under tests/support/with-xvfb}"
export QT_QPA_PLATFORM=xcb
unset SDL_AUDIODRIVER QT_SCALE_FACTOR SDL_APP_NAME SDL_AUDIO_DEVICE_APP_NAME \
  SDL_AUDIO_DEVICE_STREAM_NAME PULSE_PROP PIPEWIRE_PROPS
for v in $(env | sed -n 's/^\(PULSE_PROP_[^=]*\)=.*/\1/p'); do unset "$v"; done

log=$(mktemp)
"$program" >"$log" 2>&1 &
app=$!
trap 'kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; rm -f "$log"' EXIT
read -r wx wy _ _ < <("$xdrive" wait "音の合成" 20)
play_button() { "$xdrive" click $((wx + 280 + 8 + 37)) $((wy + 5 + 128 + 12)); }

play_button
inputs=""
for _ in $(seq 200); do
  inputs=$(LC_ALL=C.UTF-8 pactl list sink-inputs)
  [[ -n $inputs ]] && break
  sleep 0.1
done
[[ -n $inputs ]] || { echo "no stream at the sound server"; cat "$log"; exit 1; }
echo "$inputs" | sed -n '/Properties:/,$p'

property() { echo "$inputs" | sed -n "s/^[[:space:]]*$1 = \"\(.*\)\"\$/\1/p"; }
failed=0
expect() {
  local got
  got=$(property "$1")
  if [[ $got != "$2" ]]; then echo "FAIL: $1 is \"$got\", not \"$2\""; failed=1; fi
}
expect application.name "音の合成"
expect application.id "$id"
expect application.icon_name "$id"
expect media.name "合成音"
expect media.role ""
[[ $(echo "$inputs" | grep -c '^Sink Input #') -eq 1 ]] || { echo "FAIL: not one stream"; failed=1; }

play_button  # stop
"$xdrive" focus "音の合成"
"$xdrive" key x Alt
status=0
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
wait "$app" || status=$?
[[ $status -eq 0 ]] || { echo "FAIL: the program exited with $status"; cat "$log"; failed=1; }
[[ $failed -eq 0 ]] && echo "the stream carries the program's identity"
exit "$failed"
