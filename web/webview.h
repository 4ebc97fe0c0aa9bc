#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "session/sessionview.h"

// The page as the session's view (web/main.js builds it): the play button's caption, the warning
// dialog and the save, and the window's own steps that the binding takes, as the desktop window
// does: a control's caption, and the trace drawn anew.
class WebView : public SessionView {
 public:
  void ShowPlaying(bool playing) override;
  // The page's dialog is modal: the window's controls wait while it is open, though the call
  // returns at once.
  void ShowWarning(const Warning& warning) override;
  // Starts the browser's save (its file picker, or a download where it has none) and answers
  // nothing: the page takes the file's bytes from SynthSession::RenderSaveFile once a name is
  // confirmed, and reports a write that failed through SynthSession::SaveFailed.
  std::optional<std::string> RunSaveDialog(const SaveDialogSettings& settings) override;

  void SetCaption(std::string_view control, std::string_view text);
  void DrawTrace();
};
