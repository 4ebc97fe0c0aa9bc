#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <system_error>

#include "synth/synthesizer.h"

// The save: renders the next block of the tone into WaveBuf1 and writes it to a WAV file,
// atomically. Stopping playback first and asking for the name are the session's steps.
class SaveCommand {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  explicit SaveCommand(Synthesizer& synth, Clock now = std::chrono::system_clock::now);

  // The system's reason when the file could not be written, else an empty error code. The block
  // is rendered either way: the phase moves on with every confirmed save, so the next block
  // continues after this one.
  std::error_code Save(const std::string& path);

 private:
  Synthesizer& synth_;
  Clock now_;
};
