/*
 * Each call is noted by name, then with its arguments, before onCall is told of it, so a hook
 * finds that call's own entry at the back of the matching vector.
 */
#include "support/recordingview.h"

#include <cstdio>

void RecordingView::ShowPlaying(bool playing) {
  calls.emplace_back("ShowPlaying");
  caption_ = playing ? Button::kStop : Button::kStart;
  captions.push_back(caption_);
  if (onCall) onCall(calls.back());
}

void RecordingView::ShowWarning(const Warning& warning) {
  calls.emplace_back("ShowWarning");
  warnings.push_back(warning);
  // Runs parallel to warnings: the same index gives the device calls counted before that warning,
  // or 0 with no counter set.
  warningAtCall.push_back(deviceCalls ? deviceCalls() : 0);
  if (onCall) onCall(calls.back());
}

std::optional<std::string> RecordingView::RunSaveDialog(const SaveDialogSettings& settings) {
  calls.emplace_back("RunSaveDialog");
  dialogs.push_back(settings);
  if (onCall) onCall(calls.back());
  // Read after the hook has run, so onCall can still set or clear the answer.
  return answer;
}

std::vector<SessionView::Warning::Kind> RecordingView::WarningKinds() const {
  std::vector<Warning::Kind> kinds;
  for (const Warning& warning : warnings) kinds.push_back(warning.kind);
  return kinds;
}

void ReportFailuresOnStderr(RecordingView& view) {
  // Replaces a hook set earlier.
  view.onCall = [&view](const std::string& call) {
    if (call != "ShowWarning") return;
    const SessionView::Warning& warning = view.warnings.back();
    std::fprintf(stderr, "playback failed (%d): device status %u\n", static_cast<int>(warning.kind),
                 warning.deviceResult);
  };
}
