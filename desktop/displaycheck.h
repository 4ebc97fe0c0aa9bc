#pragma once

#include <optional>
#include <string>

// Whether the window can be opened, decided before QApplication is made: Qt meets a missing
// display with a page of hints and an abort (status 134); the program instead ends with one line
// and status 1.
class DisplayCheck {
 public:
  // Why no display that Qt would use answers, or nothing when one does. A platform named in
  // QT_QPA_PLATFORM that needs no display server (offscreen, minimal, vnc, ...) is left to Qt.
  static std::optional<std::string> Problem();

  // Between these two, a fatal message from Qt (a platform that fails to start although its
  // display answered, a missing plugin) ends the program with one line and status 1.
  static void GuardPlatformStart();
  static void EndPlatformStart();
};
