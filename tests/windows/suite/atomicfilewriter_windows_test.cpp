// The atomic writer on Windows (export/atomicfilewriter_windows.cpp): the new bytes take the
// target's place whole, and a write that fails returns Windows' reason and leaves the folder as it
// was, the old file and no temporary file.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "export/atomicfilewriter.h"
#include "support/bytes.h"
#include "support/testfolder.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TestFolder;

namespace {

const std::string kOld = "the previous take";

std::vector<uint8_t> NewBytes() {
  std::vector<uint8_t> bytes(34514);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  return bytes;
}

std::error_code WindowsError(DWORD code) {
  return {static_cast<int>(code), std::system_category()};
}

// Closes a handle when it goes.
struct HandleCloser {
  HANDLE handle;
  ~HandleCloser() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

// --- Written ---

struct WriteCase {
  const char* name;
  const char8_t* target;  // relative to the test folder, UTF-8
  bool existing;          // an older file there first
};

class AtomicWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(AtomicWrite, LeavesTheNewBytesAndNothingElse) {
  const WriteCase& c = GetParam();
  TestFolder folder;
  const fs::path target = folder.Path() / fs::path(c.target);
  fs::create_directories(target.parent_path());
  if (c.existing) testsupport::WriteFile(target, kOld);
  const std::vector<uint8_t> bytes = NewBytes();

  // As the save command hands the path over: UTF-8 in a plain string.
  const std::u8string utf8 = target.u8string();
  const std::error_code error =
      AtomicFileWriter::WriteFile(std::string(utf8.begin(), utf8.end()), bytes);

  EXPECT_FALSE(error) << error.message();
  EXPECT_EQ(ReadFile(target), bytes);
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder.Path())) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  EXPECT_EQ(files, std::vector<fs::path>{target});
}

INSTANTIATE_TEST_SUITE_P(
    Targets, AtomicWrite,
    ::testing::Values(WriteCase{"NewFile", u8"tone.wav", false},
                      WriteCase{"ReplacedFile", u8"tone.wav", true},
                      WriteCase{"JapaneseNamesNew", u8"音の合成/合成音.wav", false},
                      WriteCase{"JapaneseNamesReplaced", u8"音の合成/合成音.wav", true}),
    [](const auto& row) { return std::string(row.param.name); });

// --- Refused ---

struct FailureCase {
  const char* name;
  // Makes what the case needs in the test folder.
  std::function<void(const fs::path& folder)> arrange;
  const char* target;  // relative to the test folder
  // Another program has the target open during the write and shares it with no one.
  bool heldOpen;
  DWORD reason;
};

const FailureCase kFailures[] = {
    {"MissingFolder", [](const fs::path&) {}, "missing/tone.wav", false, ERROR_PATH_NOT_FOUND},
    {"TargetIsAFolder",
     [](const fs::path& folder) {
       fs::create_directory(folder / "tone.wav");
       testsupport::WriteFile(folder / "tone.wav" / "inside.txt", kOld);
     },
     "tone.wav", false, ERROR_ACCESS_DENIED},
    {"ReadOnlyTarget",
     [](const fs::path& folder) {
       testsupport::WriteFile(folder / "tone.wav", kOld);
       SetFileAttributesW((folder / "tone.wav").c_str(), FILE_ATTRIBUTE_READONLY);
     },
     "tone.wav", false, ERROR_ACCESS_DENIED},
    {"TargetOpenWithoutSharing",
     [](const fs::path& folder) { testsupport::WriteFile(folder / "tone.wav", kOld); }, "tone.wav",
     true, ERROR_SHARING_VIOLATION},
};

bool OnWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

class AtomicWriteFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(AtomicWriteFailure, ReturnsTheReasonAndChangesNothing) {
  const FailureCase& c = GetParam();
  TestFolder folder;
  c.arrange(folder.Path());
  const auto before = folder.Snapshot();
  std::error_code error;
  {
    const HandleCloser held{c.heldOpen ? CreateFileW((folder.Path() / c.target).c_str(),
                                                     GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                                     FILE_ATTRIBUTE_NORMAL, nullptr)
                                       : INVALID_HANDLE_VALUE};
    ASSERT_EQ(c.heldOpen, held.handle != INVALID_HANDLE_VALUE);
    error = AtomicFileWriter::Write(folder.Path() / c.target, NewBytes());
  }
  EXPECT_EQ(error, WindowsError(c.reason)) << error.message();
  auto after = folder.Snapshot();
  if (c.heldOpen && OnWine()) {
    // Wine's ReplaceFileW makes an empty file (GetTempFileNameW, prefix "rf") to move the target
    // out of the way, and leaves it there when the move fails. Windows' leaves nothing.
    const auto stray = std::find_if(after.begin(), after.end(), [](const auto& entry) {
      return entry.first.starts_with("rf") && entry.first.ends_with(".tmp");
    });
    ASSERT_NE(stray, after.end()) << "Wine no longer leaves its file behind";
    EXPECT_EQ(fs::file_size(folder.Path() / stray->first), 0u);
    after.erase(stray);
  }
  // The old file as it was (attributes included), and no temporary file beside it.
  EXPECT_EQ(after, before);
  // Writable again, for the folder to be removed.
  SetFileAttributesW((folder.Path() / "tone.wav").c_str(), FILE_ATTRIBUTE_NORMAL);
}

INSTANTIATE_TEST_SUITE_P(Causes, AtomicWriteFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
