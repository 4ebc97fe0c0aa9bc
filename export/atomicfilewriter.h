#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>

// Replaces a file in one step: the bytes go to a new file in the target's folder, which is moved
// over the target only once it is complete and on disk. On failure the target is as it was and the
// new file is gone.
class AtomicFileWriter {
 public:
  // The system's reason on failure, an empty error code on success.
  static std::error_code Write(const std::filesystem::path& target, std::span<const uint8_t> bytes);
};
