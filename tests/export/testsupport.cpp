/*
 * Supplies the export tests with tones, expected samples, byte readers, scratch folders and
 * temporary changes to the process. RenderBlocks computes expected samples through Apply, on a
 * synthesizer separate from the one under test. TestFolder, Unprivileged and TimeZone undo their
 * effects in their destructors, so the order in which a test declares them is the order of the
 * steps. A mount or change of user that the machine refuses comes back as a reason text, which
 * lets a test skip.
 */
#include "testsupport.h"

#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace exporttest {

namespace {

// Reads errno, so it must run before another system call can overwrite it.
std::string Failed(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

bool WriteProcFile(const char* path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  // Closing hands the buffered text to the kernel, so a refused write shows in the stream state
  // only from here on.
  out.close();
  return !out.fail();
}

// Gives this process a mount table of its own, once, so that the test's mounts are seen by no
// other process and vanish with it. Without the right to mount (not root, or a root confined in a
// container), a user namespace may grant it. Empty on success, else why it cannot be had.
const std::string& PrivateMounts() {
  static const std::string reason = []() -> std::string {
    if (::unshare(CLONE_NEWNS) != 0) {
      const std::string plain = Failed("no mount namespace");
      // Both ids are read before the next unshare, because inside a new user namespace they are
      // unmapped and would read as the overflow id.
      const uid_t uid = ::geteuid();
      const gid_t gid = ::getegid();
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        return plain + "; " + Failed("no user namespace");
      }
      // A process without privileges may write gid_map only after setgroups is denied. A map of "0
      // 1000 1" makes user 1000 outside appear as user 0 inside, and maps no other id.
      if (!WriteProcFile("/proc/self/setgroups", "deny") ||
          !WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
          !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
        return "cannot map the user into its namespace";
      }
    }
    // Otherwise mounts could propagate to the shared mount table of the machine.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return Failed("cannot make the mounts private");
    }
    return "";
  }();
  return reason;
}

}  // namespace

void Apply(Synthesizer& s, const Tone& tone) {
  // Clears levels left by an earlier tone, since only the listed ones are set. DelayFactor is not
  // touched, so a caller that needs a certain phase sets it itself.
  s.Amp.Fill(0);
  for (auto [index, level] : tone.levels) s.Amp[index] = level;
  s.BaseFreq = tone.baseFreq;
  s.BuildSynthTab();
}

PAudio RenderBlocks(const Tone& tone, int32_t start, int count) {
  Synthesizer s(256, 160);
  Apply(s, tone);
  s.DelayFactor = start;
  PAudio all;
  for (int n = 0; n < count; ++n) {
    // Each call moves DelayFactor on, so the next block continues where this one ended.
    s.FillWaveBuf(s.WaveBuf2);
    all.insert(all.end(), s.WaveBuf2.begin(), s.WaveBuf2.end());
  }
  return all;
}

// A file that cannot be opened gives an empty result, just as an empty file does.
std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

uint16_t U16At(const std::vector<uint8_t>& bytes, std::size_t offset) {
  // Low byte first: 0x34, 0x12 gives 0x1234. Reading past the end throws std::out_of_range through
  // at().
  return static_cast<uint16_t>(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

uint32_t U32At(const std::vector<uint8_t>& bytes, std::size_t offset) {
  // The upper half is widened to unsigned before the shift; as a promoted int, a half of 0x8000 or
  // more would not fit.
  return U16At(bytes, offset) | static_cast<uint32_t>(U16At(bytes, offset + 2)) << 16;
}

std::string TextAt(const std::vector<uint8_t>& bytes, std::size_t offset, std::size_t length) {
  if (offset + length > bytes.size()) return "<beyond the end>";
  return {bytes.begin() + static_cast<std::ptrdiff_t>(offset),
          bytes.begin() + static_cast<std::ptrdiff_t>(offset + length)};
}

PAudio SamplesAt(const std::vector<uint8_t>& bytes, std::size_t offset, std::size_t count) {
  PAudio samples(count);
  for (std::size_t k = 0; k < count; ++k) {
    // The cast restores the sign: 0xFFFF becomes -1.
    samples[k] = static_cast<int16_t>(U16At(bytes, offset + 2 * k));
  }
  return samples;
}

std::chrono::system_clock::time_point Utc(int year, unsigned month, unsigned day, int hour,
                                          int minute, int second) {
  using namespace std::chrono;
  return sys_days{std::chrono::year{year} / month / day} + hours{hour} + minutes{minute} +
         seconds{second};
}

TestFolder::TestFolder() {
  std::string pattern = (fs::temp_directory_path() / "export-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so afterwards the pattern holds the real name.
  if (::mkdtemp(pattern.data()) == nullptr) throw fs::filesystem_error("mkdtemp", pattern, {});
  path_ = pattern;
  // Reachable by the unprivileged user of the permission cases.
  fs::permissions(path_, fs::perms(0755));
}

TestFolder::~TestFolder() {
  // Mounts go first, newest first, because a read-only mount would keep its files from being
  // removed. MNT_DETACH takes a mount out of the tree even while it is busy.
  for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
  std::error_code ignored;
  // A user other than root must be allowed to write a locked folder again to empty it.
  for (const auto& entry : fs::recursive_directory_iterator(path_, ignored)) {
    // The iterator enters a folder only after the loop body has run, so the permissions are back
    // before they are needed.
    if (entry.is_directory(ignored)) fs::permissions(entry.path(), fs::perms(0755), ignored);
  }
  fs::remove_all(path_, ignored);
}

std::string TestFolder::MountReadOnly(const fs::path& dir) {
  if (const std::string& reason = PrivateMounts(); !reason.empty()) return reason;
  // Binding the folder onto itself keeps its files visible and makes it a mount whose flags can
  // change alone. The bind call ignores MS_RDONLY, hence the remount below.
  if (::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    return Failed("bind mount refused");
  }
  // Recorded before the remount, so the destructor also undoes a bind whose remount was refused.
  mounts_.push_back(dir);
  if (::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    return Failed("read-only remount refused");
  }
  return "";
}

std::string TestFolder::MountTinyTmpfs(const fs::path& dir) {
  if (const std::string& reason = PrivateMounts(); !reason.empty()) return reason;
  // The new file system hides what the folder held before, so files for the test must be written
  // after this call.
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=16k,mode=0755") != 0) {
    return Failed("tmpfs mount refused");
  }
  mounts_.push_back(dir);
  return "";
}

// The map is sorted by relative path, so two snapshots compare equal whatever order the directory
// is read in. Times and owners are left out, and permissions appear in decimal: 0644 reads 420.
std::map<std::string, std::string> TestFolder::Snapshot() const {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(path_)) {
    const auto status = entry.symlink_status();
    // Lexically: fs::relative would follow a link to the file it names.
    std::string& line = entries[entry.path().lexically_relative(path_).string()];
    line = std::to_string(static_cast<int>(status.type())) + " " +
           std::to_string(static_cast<unsigned>(status.permissions()));
    if (status.type() == fs::file_type::regular) {
      const std::vector<uint8_t> content = ReadFile(entry.path());
      line += " " + std::string(content.begin(), content.end());
    } else if (status.type() == fs::file_type::symlink) {
      line += " -> " + fs::read_symlink(entry.path()).string();
    }
  }
  return entries;
}

Unprivileged::Unprivileged(const fs::path& mustReach) {
  // In a user namespace made by PrivateMounts this is 0 too, but 65534 is not mapped there, so the
  // switch below fails and ends up in the reason.
  if (::geteuid() != 0) return;
  constexpr uid_t kNobody = 65534;
  if (::seteuid(kNobody) != 0) {
    reason_ = Failed("cannot drop to an unprivileged user");
    return;
  }
  // Set before the next check, so the destructor restores root even when that check leaves a
  // reason.
  dropped_ = true;
  // The case must fail at the folder's own permission, not on the way to it.
  if (::faccessat(AT_FDCWD, mustReach.c_str(), X_OK, AT_EACCESS) != 0) {
    reason_ = Failed("the unprivileged user cannot reach " + mustReach.string());
  }
}

Unprivileged::~Unprivileged() {
  // Going on as the wrong user would distort every later test, so the process stops.
  if (dropped_ && ::seteuid(0) != 0) std::abort();
}

TimeZone::TimeZone(const char* tz) {
  const char* old = std::getenv("TZ");
  had_ = old != nullptr;
  // Copied because the setenv below may invalidate the pointer. had_ keeps an unset TZ apart from
  // an empty one.
  if (had_) old_ = old;
  ::setenv("TZ", tz, 1);
  ::tzset();
}

TimeZone::~TimeZone() {
  if (had_) {
    ::setenv("TZ", old_.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace exporttest
