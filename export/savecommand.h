#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "export/atomicfilewriter.h"
#include "synth/synthesizer.h"

// The save: renders the next block of the tone into WaveBuf1 and writes it to a WAV file,
// atomically. Stopping playback first and asking for the name are the session's steps.
class SaveCommand {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  // How the file reaches its path: the system's atomic write unless the front end has its own (a
  // front end whose files are written elsewhere passes one, and never links the system's).
  using FileWriter =
      std::function<std::error_code(const std::string& path, std::span<const uint8_t> bytes)>;
  explicit SaveCommand(Synthesizer& synth, Clock now = std::chrono::system_clock::now,
                       FileWriter write = AtomicFileWriter::WriteFile);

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
  FileWriter write_;
};
