#pragma once

#include <string>

// How the sound server lists the program's stream, which the desktop's sound settings show: the
// application's name, reverse-DNS id and icon name, and the stream's own name. An empty field is
// left to SDL (which falls back to the executable's name) or to the server.
struct StreamIdentity {
  std::string appName;
  std::string appId;
  std::string iconName;
  std::string streamName;
};
