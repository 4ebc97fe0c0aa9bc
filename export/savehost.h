#pragma once

#include <optional>
#include <string>

// The save dialog's fixed settings: one filter, ".wav" for a name without extension, and an
// existing file is replaced without a question.
struct SaveDialogSettings {
  std::string filterDescription = "wavfiles (*.wav)";
  std::string filterPattern = "*.wav";
  std::string defaultSuffix = "wav";
  bool confirmOverwrite = false;

  // The path with "." + defaultSuffix appended when its file name has no extension, else as it is.
  std::string WithDefaultSuffix(const std::string& path) const;
};

// What the save command needs of the window and the playback engine.
class SaveHost {
 public:
  virtual ~SaveHost() = default;
  virtual bool IsPlaying() const = 0;
  virtual void StopSound() = 0;
  // Runs the modal save dialog; the confirmed path (UTF-8), or nothing when the user cancelled.
  virtual std::optional<std::string> RunSaveDialog(const SaveDialogSettings& settings) = 0;
  // A modal warning, title "警告", one "OK" button; returns when the user has closed it.
  virtual void ShowSaveWarning(const std::string& message) = 0;
};
