#include "support/testfolder.h"

#ifndef _WIN32
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>

#include "support/bytes.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

#ifndef _WIN32
std::string Failed(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

bool WriteProcFile(const char* path, const std::string& text) {
  std::ofstream out(path);
  out << text;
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
      const uid_t uid = ::geteuid();
      const gid_t gid = ::getegid();
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        return plain + "; " + Failed("no user namespace");
      }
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
#else
// A new folder under parent, named prefix and six random letters (Windows has no mkdtemp).
fs::path MakeUniqueFolder(const fs::path& parent, const std::string& prefix) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device entropy;
  std::mt19937 pick(entropy());
  std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix;
    for (int i = 0; i < 6; ++i) name += kLetters[letter(pick)];
    // False for a folder that exists: another name is tried.
    if (fs::create_directory(parent / name)) return parent / name;
  }
  throw fs::filesystem_error("no unused folder name", parent, {});
}
#endif

}  // namespace

TestFolder::TestFolder() : TestFolder(fs::temp_directory_path()) {}

TestFolder::TestFolder(const fs::path& parent) {
#ifdef _WIN32
  path_ = MakeUniqueFolder(parent, "synthsound-test-");
#else
  std::string pattern = (parent / "synthsound-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw fs::filesystem_error("mkdtemp", pattern, {});
  path_ = pattern;
#endif
  // Reachable by the unprivileged user of the permission cases.
  fs::permissions(path_, fs::perms(0755));
}

fs::path TestFolder::InMemory() {
  // Under Wine too, where /dev/shm is the build machine's (drive Z:); Windows has none.
  std::error_code ignored;
  return fs::is_directory("/dev/shm", ignored) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

TestFolder::~TestFolder() {
#ifndef _WIN32
  for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
#endif
  std::error_code ignored;
  // A user other than root must be allowed to write a locked folder again to empty it.
  for (const auto& entry : fs::recursive_directory_iterator(path_, ignored)) {
    if (entry.is_directory(ignored)) fs::permissions(entry.path(), fs::perms(0755), ignored);
  }
  fs::remove_all(path_, ignored);
}

#ifdef _WIN32
std::string TestFolder::MountReadOnly(const fs::path&) {
  return "Windows has no mounts of a folder";
}

std::string TestFolder::MountTinyTmpfs(const fs::path&) {
  return "Windows has no mounts of a folder";
}
#else
std::string TestFolder::MountReadOnly(const fs::path& dir) {
  if (const std::string& reason = PrivateMounts(); !reason.empty()) return reason;
  if (::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    return Failed("bind mount refused");
  }
  mounts_.push_back(dir);
  if (::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    return Failed("read-only remount refused");
  }
  return "";
}

std::string TestFolder::MountTinyTmpfs(const fs::path& dir) {
  if (const std::string& reason = PrivateMounts(); !reason.empty()) return reason;
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=16k,mode=0755") != 0) {
    return Failed("tmpfs mount refused");
  }
  mounts_.push_back(dir);
  return "";
}
#endif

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
      // Appended in steps: GCC 12 at -O3 wrongly sees an overlap (-Wrestrict) in " " + text.
      line += ' ';
      line.append(content.begin(), content.end());
    } else if (status.type() == fs::file_type::symlink) {
      line += " -> ";
      line += fs::read_symlink(entry.path()).string();
    }
  }
  return entries;
}

}  // namespace testsupport
