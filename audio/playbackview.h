#pragma once

#include <QString>

// What the playback engine needs of the window: the play button's caption and a modal warning
// (title "警告", one "OK" button) that returns when the user has closed it.
class PlaybackView {
 public:
  virtual ~PlaybackView() = default;
  virtual void SetPlayCaption(const QString& caption) = 0;
  virtual void ShowWarning(const QString& message) = 0;
};
