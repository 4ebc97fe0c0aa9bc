#include "atomicfilewriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

namespace {

std::error_code LastError() {
  return {errno, std::system_category()};
}

// Opens a new file next to target under a name nobody else uses; -1 with errno on failure. The
// name is hidden and starts with the target's (cut short, so that it stays a legal length).
int CreateTemporary(const std::filesystem::path& target, std::filesystem::path& temporary) {
  // Appended piece by piece: GCC 12 at -O3 warns wrongly about "." + std::string.
  std::string stem = ".";
  stem += target.filename().string().substr(0, 200);
  stem += '.';
  stem += std::to_string(::getpid());
  stem += '.';
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = target;
    temporary.replace_filename(stem + std::to_string((ticks + attempt) & 0xFFFFFF) + ".tmp");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes all of bytes, going on after short writes and interrupted calls.
bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::error_code AtomicFileWriter::Write(const std::filesystem::path& target,
                                        std::span<const uint8_t> bytes) {
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  // A file the user may not write stays as it is, as it would if it were opened for writing;
  // the rename alone would replace it since only the folder's permission counts for that.
  if (exists && S_ISREG(existing.st_mode) &&
      ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    return LastError();
  }

  std::filesystem::path temporary;
  const int fd = CreateTemporary(target, temporary);
  if (fd < 0) return LastError();

  // A replaced file keeps its permissions.
  bool ok = !exists || !S_ISREG(existing.st_mode) || ::fchmod(fd, existing.st_mode & 0777) == 0;
  ok = ok && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  std::error_code error = ok ? std::error_code() : LastError();
  // close can report a write the kernel had deferred, so its result counts too.
  if (::close(fd) != 0 && !error) error = LastError();
  if (!error && ::rename(temporary.c_str(), target.c_str()) != 0) error = LastError();
  if (error) {
    ::unlink(temporary.c_str());
    return error;
  }

  // Puts the rename itself on disk. The new file is in place by now, so a failure here is not a
  // failed save; some file systems do not sync folders at all.
  const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}
