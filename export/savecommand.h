#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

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
  // The same file's bytes, for a front end that writes files itself (the browser's picker); the
  // block is rendered as Save renders it.
  std::vector<uint8_t> Render();

 private:
  Synthesizer& synth_;
  Clock now_;
};
