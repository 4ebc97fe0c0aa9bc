#pragma once

#include <optional>
#include <string>
#include <vector>

#include "savehost.h"

// Stands in for the window: records every call in order, answers the dialog with a chosen path
// or a cancel, and keeps the warnings it was asked to show.
class FakeSaveHost : public SaveHost {
 public:
  bool playing = false;
  std::optional<std::string> answer;  // nothing: the user cancels

  mutable std::vector<std::string> calls;
  std::vector<SaveDialogSettings> dialogs;
  std::vector<std::string> warnings;

  bool IsPlaying() const override {
    calls.push_back("IsPlaying");
    return playing;
  }
  void StopSound() override {
    calls.push_back("StopSound");
    playing = false;
  }
  std::optional<std::string> RunSaveDialog(const SaveDialogSettings& settings) override {
    calls.push_back(playing ? "RunSaveDialog while playing" : "RunSaveDialog");
    dialogs.push_back(settings);
    return answer;
  }
  void ShowSaveWarning(const std::string& message) override {
    calls.push_back("ShowSaveWarning");
    warnings.push_back(message);
  }
};
