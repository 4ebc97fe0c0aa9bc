#!/usr/bin/env bash
# Measures the Windows program under Wine beside the Linux program in one private X server and at
# one private PulseAudio null sink (tests/windows/e2e/with-wine sets them up, and Wine's prefix in
# build/bench-windows/wine): start-up against an empty Win32 window under Wine, idle and playing
# processor use, idle wake-ups, Start and Stop to sound and silence at the sink, file sizes; see
# wine_bench.cpp. Builds the Windows program (preset windows) and, when it is missing, the Linux
# program (preset release); the empty window (MinGW-w64) goes to build/bench-windows, the driver
# to the bench tree.
# Not part of the tests. Wine asks the sound server for its own latency, as on a user's machine
# (the tests ask for 300 ms, for a loaded machine); WITH_WINE_LATENCY_MSEC=300 measures that.
#   bench/windows/run.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset windows >/dev/null
cmake --build --preset windows -j2
if [[ ! -x build/release/desktop/synthsound ]]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j2
fi
out=build/bench-windows
mkdir -p "$out"
warnings=(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror)
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 "${warnings[@]}" -DUNICODE -D_UNICODE -static \
  -municode -mwindows bench/windows/emptywindow.cpp -o "$out/emptywindow.exe"
cmake --preset bench >/dev/null
cmake --build --preset bench -j2 --target wine_bench

echo "$(date -u '+%Y-%m-%d %H:%M UTC'); $(uname -srm); $(nproc) processors," \
  "$(grep -m 1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs); $(wine --version 2>/dev/null)"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
export WITH_WINE_LATENCY_MSEC=${WITH_WINE_LATENCY_MSEC-}
echo "Wine's sound latency: ${WITH_WINE_LATENCY_MSEC:-its own}"
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
# Wine's server kept running between the programs (wineserver -p), as on a desktop where Wine is
# already in use; the first launch of each program is not measured.
tests/windows/e2e/with-wine "$out/wine" dbus-run-session -- \
  bash -c 'wineserver -w && wineserver -p && exec "$0" "$@"' build/bench/bench/windows/wine_bench \
  build/windows/windows/synthsound.exe "$out/emptywindow.exe" build/release/desktop/synthsound "$@"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
