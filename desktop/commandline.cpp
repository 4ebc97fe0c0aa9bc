/*
 * Checks all the words first, then answers the first one. Usage goes to out when asked for and to
 * err when a word is refused, so a refusal leaves out untouched.
 */
#include "desktop/commandline.h"

#include <cstring>

#include "session/appidentity.h"

namespace {

constexpr char kUsage[] =
    "Usage: synthsound [--help | --version]\n"
    "\n"
    "音の合成 (synthsound) builds a steady tone from harmonics: ten sliders set their\n"
    "levels, one the base frequency (256 to 1280 Hz); Start plays the tone and 音を保存 saves\n"
    "it as a WAV file. The program opens its window and takes no other options.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the name and version and exit\n"
    "\n"
    "SDL_AUDIODRIVER chooses the audio driver. See synthsound(1).\n";

}  // namespace

std::optional<int> CommandLine::Handle(int argc, char** argv, std::FILE* out, std::FILE* err) {
  // Every word is checked before any is acted on, so "--help -style x" is refused as a whole.
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "--version") == 0) continue;
    // A lone "-" counts as an unexpected argument, "-x" as an unknown option.
    std::fprintf(err, "%s: %s '%s'\n", AppIdentity::kProgram,
                 word[0] == '-' && word[1] != '\0' ? "unknown option" : "unexpected argument",
                 word);
    std::fputs(kUsage, err);
    return 2;
  }
  // Past the loop each word is --help or --version, so argv[1] alone decides.
  if (argc < 2) return std::nullopt;
  if (std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, out);
  } else {
    std::fprintf(out, "%s (%s) %s\n", AppIdentity::kProgram, AppIdentity::kName,
                 AppIdentity::kVersion);
  }
  // Flushing here brings a failed write, such as to a full disk, into the exit status.
  return std::fflush(out) == 0 ? 0 : 1;
}
