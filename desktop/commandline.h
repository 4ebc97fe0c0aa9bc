#pragma once

#include <cstdio>
#include <optional>

// The command line of a desktop program that takes none, read before Qt sees it: --help and
// --version answer and end the program without a display; anything else, including Qt's own
// switches (-reverse, -style, ...) that would change the fixed layout, is refused with status 2.
class CommandLine {
 public:
  // The exit status when the program ends here, nothing when it goes on to open its window.
  static std::optional<int> Handle(int argc, char** argv, std::FILE* out, std::FILE* err);
};
