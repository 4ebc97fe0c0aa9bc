# Steps shared by the shell tests and benchmarks that play beside a test sound server; sourced.

# Ends the script with a failure and its reason.
fail() {
  echo "FAILED: $*"
  exit 1
}

# Waits up to the given seconds for a command to succeed.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

# The test servers' sample format, as pacat and parec take it.
raw=(--raw --format=s16le --rate=44100 --channels=1)

# True once a recording holds any sound.
sounding() { [[ -n $(tr -d '\0' <"$1" | head -c 1) ]]; }
