#pragma once

#include <SDL.h>

#include "audio/eventloop.h"

// SDL2's functions that the wave-output layer calls, from the library loaded when sound is first
// wanted. Linked at build time, SDL2 and the many libraries it pulls in (sound-server clients,
// codecs, display libraries) would load with the program and cost every start time and memory.
struct SdlLibrary {
  decltype(&SDL_SetHint) SetHint;
  decltype(&SDL_InitSubSystem) InitSubSystem;
  decltype(&SDL_QuitSubSystem) QuitSubSystem;
  decltype(&SDL_EventState) EventState;
  decltype(&SDL_OpenAudioDevice) OpenAudioDevice;
  decltype(&SDL_CloseAudioDevice) CloseAudioDevice;
  decltype(&SDL_PauseAudioDevice) PauseAudioDevice;
  decltype(&SDL_LockAudioDevice) LockAudioDevice;
  decltype(&SDL_UnlockAudioDevice) UnlockAudioDevice;
  decltype(&SDL_GetAudioDeviceStatus) GetAudioDeviceStatus;
  decltype(&SDL_GetError) GetError;

  // Loads the library on the first call; nullptr when it or one of its functions is missing
  // (the reason is warned through the loop). The library stays loaded for the rest of the run.
  static const SdlLibrary* Get(EventLoop& loop);
};
