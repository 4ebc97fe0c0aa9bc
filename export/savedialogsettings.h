#pragma once

#include <string>

// The save dialog's fixed settings: ".wav" for a name without extension, and an existing file is
// replaced without a question. The one filter's text is the window's (it is read by the user).
struct SaveDialogSettings {
  std::string defaultSuffix = "wav";
  bool confirmOverwrite = false;

  // The path with "." + defaultSuffix appended when its file name has no extension, else as it is.
  std::string WithDefaultSuffix(const std::string& path) const;
};
