#!/usr/bin/env bash
# tests/web/ready on machines that lack one tool each: the test is skipped (77) with the missing
# tool named, and with everything there the test's own command runs and its status is kept.
# Usage: ready_test.sh
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$(dirname "$0")/ready" "$work/ready"
failures=0

# A machine of its own for each case: a PATH with only the tools named, and the npm packages
# beside the script only when asked for.
machine() {
  rm -rf "$work/bin" "$work/node_modules"
  mkdir -p "$work/bin"
  ln -s "$(command -v dirname)" "$work/bin/dirname"
  local tool
  for tool in "$@"; do
    case $tool in
      modules) for p in puppeteer-core axe-core; do
          mkdir -p "$work/node_modules/$p" && echo '{}' >"$work/node_modules/$p/package.json"
        done ;;
      *) printf '#!/bin/sh\n' >"$work/bin/$tool" && chmod +x "$work/bin/$tool" ;;
    esac
  done
}

# expect STATUS WORDS READY_ARGUMENT...: the status and some words of the output
expect() {
  local want=$1 words=$2 got=0 out
  shift 2
  out=$(env -u CHROMIUM -u FIREFOX -u WEBKIT_WEBDRIVER PATH="$work/bin" /bin/bash "$work/ready" "$@" 2>&1) || got=$?
  if [[ $got != "$want" || $out != *"$words"* ]]; then
    local tools
    tools="$(ls "$work/bin" | tr '\n' ' ')$([[ -d $work/node_modules ]] && echo modules)"
    echo "FAIL: ready $* on a machine with [$tools]:"
    echo "  exit $got, wanted $want; output: $out"
    failures=$((failures + 1))
  fi
}

machine node
expect 77 "emcmake not found" -- /bin/sh -c 'echo ran'
machine emcmake
expect 77 "node not found" -- /bin/sh -c 'echo ran'
machine emcmake node
expect 0 "ran" -- /bin/sh -c 'echo ran'
expect 3 "" -- /bin/sh -c 'exit 3'
expect 77 "chromium not found" --browser chromium -- /bin/sh -c 'echo ran'
machine emcmake node chromium
expect 77 "puppeteer-core missing" --browser chromium -- /bin/sh -c 'echo ran'
expect 77 "firefox-esr not found" --browser firefox -- /bin/sh -c 'echo ran'
machine emcmake node chromium modules
expect 0 "ran" --browser chromium -- /bin/sh -c 'echo ran'
expect 77 "webkit2gtk-driver not found" --browser webkit -- /bin/sh -c 'echo ran'
machine emcmake node firefox-esr WebKitWebDriver modules
expect 0 "ran" --browser firefox -- /bin/sh -c 'echo ran'
expect 0 "ran" --browser webkit -- /bin/sh -c 'echo ran'
expect 2 "usage" --bogus -- /bin/sh -c 'echo ran'
expect 2 "usage" --browser opera -- /bin/sh -c 'echo ran'

((failures == 0)) || exit 1
echo "ready skips with the reason and runs the test when all is there"
