#pragma once
// What the SDL backend's tests share: an observer that notes what the engine reports, an engine
// that counts its notifications, a scoped environment variable and the tone they play.
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "audio/playbackengine.h"
#include "audio/playbackobserver.h"
#include "synth/synthesizer.h"

namespace sdltest {

// Notes what the engine reports.
struct View : PlaybackObserver {
  void PlayingChanged(bool now) override { playing = now; }
  void PlaybackFailed(Failure failure, MMRESULT) override { failures.push_back(failure); }
  bool playing = false;
  std::vector<Failure> failures;
};

// Counts the notifications the engine handles.
class CountingEngine : public PlaybackEngine {
 public:
  using PlaybackEngine::PlaybackEngine;
  void Dispatch(TMessage& message) override {
    if (message.Msg == MM_WOM_DONE) ++dones;
    if (message.Msg == MM_WOM_CLOSE) ++closes;
    PlaybackEngine::Dispatch(message);
  }
  int dones = 0;
  int closes = 0;
};

// Sets (or, given nullptr, removes) an environment variable until the end of the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

inline tWAVEFORMATEX Format() {
  return kToneFormat;
}

// A tone whose blocks do not hold whole periods (147 samples a period, the phase moves on by
// one per block), so a repeated or lost block shows.
inline void SetTone(Synthesizer& synth) {
  synth.BaseFreq = 300;
  synth.Amp[1] = 50;
  synth.Amp[3] = 80;
  synth.BuildSynthTab();
}

}  // namespace sdltest
