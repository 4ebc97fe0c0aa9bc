/*
 * Opens the SDL2 shared library at run time and fills a table of function pointers by symbol name.
 * The table is handed out only when every lookup succeeded, so callers need to test just one
 * pointer. The outcome of the first attempt, failure included, is kept for the whole run.
 */
#include "desktop/sdllibrary.h"

#include <dlfcn.h>

#include <string>

namespace {

// The loader's last error; dlerror() is null when it has none.
std::string LoaderError() {
  // Reading the error also clears it, so it is fetched once and kept.
  const char* why = dlerror();
  return why != nullptr ? why : "(no reason given)";
}

template <class Function>
bool Resolve(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

const SdlLibrary* Load(EventLoop& loop) {
  // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL keeps
  // SDL's symbols out of other libraries' lookups.
  void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    loop.Warn(LogCategory::kAudio, std::string("SDL2 could not be loaded: ") + LoaderError());
    return nullptr;
  }
  static SdlLibrary sdl;
  // The chain stops at the first missing name, so the loader's error still describes that one when
  // it is reported below.
  const bool complete = Resolve(library, "SDL_SetHint", sdl.SetHint) &&
                        Resolve(library, "SDL_InitSubSystem", sdl.InitSubSystem) &&
                        Resolve(library, "SDL_QuitSubSystem", sdl.QuitSubSystem) &&
                        Resolve(library, "SDL_EventState", sdl.EventState) &&
                        Resolve(library, "SDL_OpenAudioDevice", sdl.OpenAudioDevice) &&
                        Resolve(library, "SDL_CloseAudioDevice", sdl.CloseAudioDevice) &&
                        Resolve(library, "SDL_PauseAudioDevice", sdl.PauseAudioDevice) &&
                        Resolve(library, "SDL_LockAudioDevice", sdl.LockAudioDevice) &&
                        Resolve(library, "SDL_UnlockAudioDevice", sdl.UnlockAudioDevice) &&
                        Resolve(library, "SDL_GetAudioDeviceStatus", sdl.GetAudioDeviceStatus) &&
                        Resolve(library, "SDL_GetError", sdl.GetError);
  if (!complete) {
    loop.Warn(LogCategory::kAudio,
              std::string("SDL2 lacks a function this program calls: ") + LoaderError());
  }
  return complete ? &sdl : nullptr;
}

}  // namespace

const SdlLibrary* SdlLibrary::Get(EventLoop& loop) {
  // Later calls skip Load(), so only the first caller's loop receives a warning.
  static const SdlLibrary* const loaded = Load(loop);
  return loaded;
}
