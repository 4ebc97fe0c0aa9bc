#pragma once

// Who the program is to the desktop. The id and version come from CMake (SYNTH_APP_ID,
// PROJECT_VERSION), which names the desktop entry, the metainfo and the icons after the same id.
namespace AppIdentity {

// Reverse-DNS application id: desktop file and icon name, Wayland app id, X11 class, the sound
// stream's application.id.
inline constexpr char kId[] = SYNTH_APP_ID;
inline constexpr char kVersion[] = SYNTH_VERSION;
inline constexpr char kProgram[] = "synthsound";
// The name the desktop and the sound settings show.
inline constexpr char kName[] = "音の合成";
// What the sound stream carries.
inline constexpr char kStreamName[] = "合成音";

}  // namespace AppIdentity
