#!/bin/bash
# The core (synth/, audio/, export/, session/) uses no toolkit: no Qt include or name in its
# sources, no Qt symbol in its built libraries, and no include of a front end's folder.
# Usage: core_toolkit_check.sh SOURCE_DIR LIBRARY...
set -uo pipefail
source_dir=$1
shift
status=0
cd "$source_dir"
if found=$(grep -nE '#include *[<"]Q|\bQ[A-Z][A-Za-z]+\b|\bqC?(Warning|Debug)\b|Q_OBJECT' \
    synth audio export session -r --include='*.h' --include='*.cpp'); then
  echo "Qt in the core's sources:"
  echo "$found"
  status=1
fi
if found=$(grep -nE '#include *"(desktop|web|windows)/' synth audio export session -r); then
  echo "The core includes a front end:"
  echo "$found"
  status=1
fi
for library in "$@"; do
  if found=$("${NM:-nm}" -C --undefined-only "$library" | grep -E '\bQ[A-Z][A-Za-z]+::|qt_|QArrayData'); then
    echo "$library needs Qt:"
    echo "$found" | head -20
    status=1
  fi
done
[[ $status -eq 0 ]] && echo "no Qt in the core's sources or in $# libraries"
exit $status
