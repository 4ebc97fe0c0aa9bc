#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>

// Replaces a file in one step: the bytes go to a new file in the target's folder, which is moved
// over the target only once it is complete and on disk. On failure the target is as it was and the
// new file is gone.
//
// A symbolic link is followed, through any chain, to the file it names, which is replaced (or
// created, if the link dangles) while the link stays. The replaced file keeps its permission bits,
// and its owner and group where the process may set them. A file the user may not write is not
// replaced. A file the user may write in a folder the user may not write is written over in place
// instead, which is not atomic (see WriteInPlace in the source).
class AtomicFileWriter {
 public:
  // How the new file is made before it takes the target's place.
  enum class Temporary {
    // Without a name until it is complete, so that a crash leaves nothing behind; kNamed where the
    // system does not offer such files.
    kPreferNameless,
    // Under a hidden name beside the target from the start.
    kNamed,
  };

  // The system's reason on failure, an empty error code on success.
  static std::error_code Write(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                               Temporary temporary = Temporary::kPreferNameless);
  // The same for a path in UTF-8, in the form the save command takes its writer.
  static std::error_code WriteFile(const std::string& path, std::span<const uint8_t> bytes);
};
