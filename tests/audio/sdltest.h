#pragma once
// What the SDL backend's tests share: the program's session around its own device, a scoped
// environment variable and the tone they play.
#include <stdlib.h>

#include <optional>
#include <string>

#include "desktop/programdevice.h"
#include "desktop/sdlwaveout.h"
#include "support/sessionrig.h"

namespace sdltest {

// The session around the device the program plays through, made as the window makes it.
struct SdlRig : SessionRig {
  SdlRig() : SessionRig(MakeProgramDevice), sdl(dynamic_cast<SdlWaveOut&>(device)) {}
  SdlWaveOut& sdl;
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
// one per block), so a repeated or lost block shows. Set with the sliders, as a user would.
inline void SetTone(SynthSession& session) {
  session.SetBaseFreq(300);
  session.SetLevel(1, 50);
  session.SetLevel(3, 80);
  session.Rebuild();
}

}  // namespace sdltest
