#pragma once

#include <optional>
#include <string>
#include <system_error>

#include "audio/waveout.h"
#include "export/savedialogsettings.h"

// What the session needs of the window: the play button's state, warnings and the save dialog.
// The session says what happened; the window words it.
class SessionView {
 public:
  // What a warning is about, with what the user is told besides.
  struct Warning {
    enum class Kind {
      kDeviceOpen,     // the sound device could not be opened
      kPrepareHeader,  // the device refused to prepare the first header
      kDeviceLost,     // playback stopped: the device refused a block (it is gone)
      kDeviceStalled,  // playback stopped: the device stopped giving blocks back
      kSave,           // the file could not be written
    };
    Kind kind;
    MMRESULT deviceResult = MMSYSERR_NOERROR;  // the device kinds: the device's status code
    std::string path = {};                     // kSave: the file's path, UTF-8
    std::error_code error = {};                // kSave: the system's reason
    std::string reason = {};                   // kSave: the reason in words, where there is no code
  };

  virtual ~SessionView() = default;
  // The play button offers Stop while playing, else Start.
  virtual void ShowPlaying(bool playing) = 0;
  // A modal warning; returns once the user has closed it.
  virtual void ShowWarning(const Warning& warning) = 0;
  // Runs the modal save dialog; the confirmed path (UTF-8), or nothing when the user cancelled.
  virtual std::optional<std::string> RunSaveDialog(const SaveDialogSettings& settings) = 0;
};
