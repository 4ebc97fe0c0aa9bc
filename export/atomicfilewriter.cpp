#include "export/atomicfilewriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace {

// The most links followed in a row, as the kernel does in one path.
constexpr int kMaxLinks = 40;

std::error_code LastError() {
  return {errno, std::system_category()};
}

// The file a save to path writes: links followed one by one, each relative to its own folder, as
// far as a name that is not a link. A dangling link ends at the missing name, which the save then
// creates. A name that cannot be examined ends it too; writing there reports why.
std::error_code ResolveLinks(fs::path& path) {
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) return {};
    std::error_code error;
    const fs::path next = fs::read_symlink(path, error);
    if (error) return error;
    path = path.parent_path() / next;  // an absolute next replaces the folder
  }
  return {ELOOP, std::system_category()};
}

fs::path FolderOf(const fs::path& target) {
  return target.parent_path().empty() ? "." : target.parent_path();
}

// Calls make with one hidden name beside target after another until it does not fail with EEXIST;
// returns its last result, and on success sets name to the name it made. The names start with the
// target's (cut short, so that they stay a legal length).
template <typename Make>
int WithHiddenName(const fs::path& target, fs::path& name, Make make) {
  // Appended piece by piece: GCC 12 at -O3 warns wrongly about "." + std::string.
  std::string stem = ".";
  stem += target.filename().string().substr(0, 200);
  stem += '.';
  stem += std::to_string(::getpid());
  stem += '.';
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = target;
    candidate.replace_filename(stem + std::to_string((ticks + attempt) & 0xFFFFFF) + ".tmp");
    const int result = make(candidate);
    if (result >= 0) name = std::move(candidate);
    if (result >= 0 || errno != EEXIST) return result;
  }
  return -1;
}

std::string ProcPath(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// A new file in folder without a name, so that a crash or kill before it is complete leaves
// nothing; -1 with errno on failure. Nothing where the kernel or file system has no such files, or
// /proc, through which it is named at the end, is missing.
std::optional<int> OpenNameless(const fs::path& folder) {
#ifdef O_TMPFILE
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) {
    // Kernels before 3.11 see a folder opened for writing (EISDIR); some file systems refuse.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return std::nullopt;
    return -1;
  }
  struct stat proc {};
  if (::lstat(ProcPath(fd).c_str(), &proc) == 0) return fd;
  ::close(fd);
#else
  (void)folder;
#endif
  return std::nullopt;
}

// A new file under a hidden name beside target; -1 with errno on failure.
int OpenNamed(const fs::path& target, fs::path& name) {
  return WithHiddenName(target, name, [](const fs::path& candidate) {
    return ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  });
}

// Gives a nameless file a hidden name beside target. linkat cannot replace a name, so the rename
// that follows does; only between the two can a crash leave the file behind. Linking through
// /proc/self/fd works for any user; AT_EMPTY_PATH would need CAP_DAC_READ_SEARCH.
std::error_code LinkNameless(int fd, const fs::path& target, fs::path& name) {
  const std::string proc = ProcPath(fd);
  const int result = WithHiddenName(target, name, [&proc](const fs::path& candidate) {
    return ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW);
  });
  return result == 0 ? std::error_code() : LastError();
}

// Not allowed to this process, or not expressible here (an owner unmapped in a user namespace).
bool OwnerCannotBeSet(int error) {
  return error == EPERM || error == EINVAL;
}

// The replaced file's owner and group; else its group alone, as an ordinary user may not give a
// file away but may hand it to a group of their own; else the new file stays the user's.
bool KeepOwner(int fd, const struct stat& replaced) {
  if (::fchown(fd, replaced.st_uid, replaced.st_gid) == 0) return true;
  if (!OwnerCannotBeSet(errno)) return false;
  return ::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) == 0 || OwnerCannotBeSet(errno);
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

// Gives the new file what the replaced one had that a user notices, then the bytes, and puts it on
// disk.
std::error_code Fill(int fd, std::span<const uint8_t> bytes, const struct stat* replaced) {
  if (replaced != nullptr &&
      (!KeepOwner(fd, *replaced) || ::fchmod(fd, replaced->st_mode & 0777) != 0)) {
    return LastError();
  }
  if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) return LastError();
  return {};
}

// For a file the user may write in a folder where no new file may be made: writes over the file
// itself, which keeps its owner, permissions and other links. The space is reserved first, so a
// full disk is reported before anything changes. This is not atomic: a failure or crash part-way
// through the writing leaves a damaged file, and a reader may meanwhile see it half written.
std::error_code WriteInPlace(const fs::path& target, std::span<const uint8_t> bytes) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return LastError();
  std::error_code error;
#ifdef FALLOC_FL_KEEP_SIZE
  // Only a lack of space counts; file systems without fallocate are written all the same.
  if (!bytes.empty() &&
      ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
      (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
    error = LastError();
  }
#endif
  // Written over before it is cut to length: truncating first would give up the reserved space.
  if (!error && (!WriteAll(fd, bytes) || ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 ||
                 ::fsync(fd) != 0)) {
    error = LastError();
  }
  if (::close(fd) != 0 && !error) error = LastError();
  return error;
}

}  // namespace

std::error_code AtomicFileWriter::Write(const fs::path& requested, std::span<const uint8_t> bytes,
                                        Temporary temporary) {
  fs::path target = requested;
  if (const std::error_code error = ResolveLinks(target)) return error;

  struct stat existing {};
  const bool replacesFile = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  // A file the user may not write stays as it is, as it would if it were opened for writing;
  // the rename alone would replace it since only the folder's permission counts for that.
  if (replacesFile && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    return LastError();
  }

  const fs::path folder = FolderOf(target);
  fs::path name;  // empty while the new file has none
  std::optional<int> fd;
  if (temporary == Temporary::kPreferNameless) fd = OpenNameless(folder);
  if (!fd) fd = OpenNamed(target, name);
  if (*fd < 0) {
    const int reason = errno;
    // Only a lack of permission in the folder: on a read-only file system (EROFS) the file cannot
    // be written either, and other reasons would stop an in-place write too.
    if (replacesFile && (reason == EACCES || reason == EPERM)) return WriteInPlace(target, bytes);
    return {reason, std::system_category()};
  }

  std::error_code error = Fill(*fd, bytes, replacesFile ? &existing : nullptr);
  if (!error && name.empty()) error = LinkNameless(*fd, target, name);
  // close can report a write the kernel had deferred, so its result counts too.
  if (::close(*fd) != 0 && !error) error = LastError();
  if (!error && ::rename(name.c_str(), target.c_str()) != 0) error = LastError();
  if (error) {
    if (!name.empty()) ::unlink(name.c_str());
    return error;
  }

  // Puts the rename itself on disk. The new file is in place by now, so a failure here is not a
  // failed save; some file systems do not sync folders at all.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

std::error_code AtomicFileWriter::WriteFile(const std::string& path,
                                            std::span<const uint8_t> bytes) {
  return Write(std::filesystem::path(path), bytes);
}
