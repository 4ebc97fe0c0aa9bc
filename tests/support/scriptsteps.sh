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
