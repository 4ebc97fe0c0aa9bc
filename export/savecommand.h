#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "savehost.h"
#include "synthesizer.h"

// The save button: stop playback, ask for a name, render one block into WaveBuf1 and write it
// as a WAV file, atomically; a failure is reported through the host.
class SaveCommand {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  SaveCommand(Synthesizer& synth, SaveHost& host, Clock now = std::chrono::system_clock::now);

  void SaveBtnClick();

 private:
  Synthesizer& synth_;
  SaveHost& host_;
  Clock now_;
};
