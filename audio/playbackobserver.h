#pragma once

#include "audio/waveout.h"

// What the playback engine reports: whether it plays (the play button then offers Stop), and
// what failed, with the device's status code. It says what happened; the words are the window's.
class PlaybackObserver {
 public:
  enum class Failure {
    kOpen,           // the device could not be opened: nothing plays
    kPrepareHeader,  // the first header could not be prepared: the tone plays on one header
    kLost,           // a block was refused while playing (the device is gone): playback stopped
    kStalled,        // the device stopped giving blocks back while playing: playback stopped
  };

  virtual ~PlaybackObserver() = default;
  virtual void PlayingChanged(bool playing) = 0;
  // Returns once the report has been seen (a modal warning has been closed).
  virtual void PlaybackFailed(Failure failure, MMRESULT result) = 0;
};
