#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "session/sessionview.h"

// Stands in for the window: records what the session shows, in order, and answers the save
// dialog with a chosen path or a cancel.
class RecordingView : public SessionView {
 public:
  // What the play button offers.
  enum class Button { kStart, kStop };

  void ShowPlaying(bool playing) override;
  void ShowWarning(const Warning& warning) override;
  std::optional<std::string> RunSaveDialog(const SaveDialogSettings& settings) override;

  Button Caption() const { return caption_; }
  std::vector<Warning::Kind> WarningKinds() const;

  // The dialog's answer; nothing: the user cancels.
  std::optional<std::string> answer;
  // Called at each call, once it is recorded (inside the dialog: while it is open).
  std::function<void(const std::string& call)> onCall;
  // Counts the device calls made so far, so that a warning can be placed among them.
  std::function<std::size_t()> deviceCalls;

  std::vector<std::string> calls;  // "ShowPlaying", "ShowWarning", "RunSaveDialog"
  std::vector<Button> captions;
  std::vector<Warning> warnings;
  std::vector<std::size_t> warningAtCall;
  std::vector<SaveDialogSettings> dialogs;

 private:
  Button caption_ = Button::kStart;  // the button's caption when the window opens
};

// Makes the view say on stderr why playback failed, as each of the session's warnings reaches it
// (the playback benchmarks, which have no test framework to report through).
void ReportFailuresOnStderr(RecordingView& view);
