#!/bin/bash
# Compiles the core for Windows with Debian's MinGW-w64 (posix threads), against the platform's own
# headers: the file of the core's headers beside <windows.h>, and the core's sources that a Windows
# front end builds as they are. Syntax and warnings only; nothing is linked.
set -euo pipefail
source_dir=$1
compiler=${MINGW_CXX:-x86_64-w64-mingw32-g++-posix}
if ! command -v "$compiler" >/dev/null; then
  echo "SKIP: $compiler is missing (Debian package g++-mingw-w64-x86-64-posix; scripts/install-deps installs it)"
  exit 77
fi
cd "$source_dir"
files=(tests/windows/coreheaders.cpp synth/*.cpp audio/*.cpp session/*.cpp
       export/riffwriter.cpp export/savecommand.cpp export/savedialogsettings.cpp)
# One compiler per processor: the platform's headers are most of each file's time.
if printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -I{} \
    "$compiler" -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror \
    -DSYNTH_APP_ID='"check"' -DSYNTH_VERSION='"0"' -I. {}; then
  echo "${#files[@]} files compiled for Windows"
else
  echo "FAILED: the compiler's messages are above" >&2
  exit 1
fi
