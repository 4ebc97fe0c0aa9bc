#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with everything in it at the end,
// after the mounts made on it are gone.
class TestFolder {
 public:
  // Under parent, by default the system's temporary folder.
  TestFolder();
  explicit TestFolder(const std::filesystem::path& parent);
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // A folder in memory where there is one (/dev/shm), else the temporary folder: for tests that
  // save often, since a save waits for the disk.
  static std::filesystem::path InMemory();

  // Each returns an empty text on success, else why it cannot be done here.
  std::string MountReadOnly(const std::filesystem::path& dir);
  std::string MountTinyTmpfs(const std::filesystem::path& dir);

  // Every entry below the folder with its kind, permission bits and content or link target.
  std::map<std::string, std::string> Snapshot() const;

 private:
  std::filesystem::path path_;
  std::vector<std::filesystem::path> mounts_;
};

}  // namespace testsupport
