#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "synthesizer.h"

namespace exporttest {

// A tone: base frequency and the levels that are not 0.
struct Tone {
  int baseFreq;
  std::vector<std::pair<int, int>> levels;
};

// Sets the tone and builds the table.
void Apply(Synthesizer& s, const Tone& tone);

// What count blocks rendered one after another from phase start hold, by a synthesizer of its own.
PAudio RenderBlocks(const Tone& tone, int32_t start, int count);

std::vector<uint8_t> ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& content);
uint16_t U16At(const std::vector<uint8_t>& bytes, std::size_t offset);
uint32_t U32At(const std::vector<uint8_t>& bytes, std::size_t offset);
std::string TextAt(const std::vector<uint8_t>& bytes, std::size_t offset, std::size_t length);
// Little-endian 16-bit samples from offset on.
PAudio SamplesAt(const std::vector<uint8_t>& bytes, std::size_t offset, std::size_t count);

// The moment of a UTC date and time.
std::chrono::system_clock::time_point Utc(int year, unsigned month, unsigned day, int hour,
                                          int minute, int second);

// A fresh folder under the system's temporary folder, removed with everything in it at the end,
// after the mounts made on it are gone.
class TestFolder {
 public:
  TestFolder();
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

  // Each returns an empty text on success, else why it cannot be done here.
  std::string MountReadOnly(const std::filesystem::path& dir);
  std::string MountTinyTmpfs(const std::filesystem::path& dir);

  // Every entry below the folder with its kind, permission bits and content or link target.
  std::map<std::string, std::string> Snapshot() const;

 private:
  std::filesystem::path path_;
  std::vector<std::filesystem::path> mounts_;
};

// Drops the effective user to an unprivileged one for its lifetime, so that permission bits
// count; a no-op when not running as root. Reason() is empty when that worked.
class Unprivileged {
 public:
  explicit Unprivileged(const std::filesystem::path& mustReach);
  ~Unprivileged();
  Unprivileged(const Unprivileged&) = delete;
  Unprivileged& operator=(const Unprivileged&) = delete;
  const std::string& Reason() const { return reason_; }

 private:
  bool dropped_ = false;
  std::string reason_;
};

// Sets TZ for its lifetime.
class TimeZone {
 public:
  explicit TimeZone(const char* tz);
  ~TimeZone();
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;

 private:
  bool had_;
  std::string old_;
};

}  // namespace exporttest
