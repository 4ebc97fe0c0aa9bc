// The atomic replace on Windows: the bytes go to a new file beside the target, are flushed to the
// disk, and the new file then takes the target's place in one step (ReplaceFileW over a file that
// exists, which keeps its attributes and security; MoveFileExW with write-through for a new one).
// Any failure deletes the new file and leaves the target as it was.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "export/atomicfilewriter.h"

namespace fs = std::filesystem;

namespace {

std::error_code LastError() {
  return {static_cast<int>(GetLastError()), std::system_category()};
}

// A name in the target's folder that no other file has: CREATE_NEW refuses one that exists.
HANDLE CreateBeside(const fs::path& target, fs::path& name) {
  static std::atomic<unsigned> counter{0};
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(L".");
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = folder /
           (L"~" + target.filename().wstring() + L"." + std::to_wstring(GetCurrentProcessId()) +
            L"-" + std::to_wstring(counter.fetch_add(1)) + L".tmp");
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

bool WriteAll(HANDLE file, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes = bytes.subspan(written);
  }
  return true;
}

}  // namespace

std::error_code AtomicFileWriter::Write(const fs::path& target, std::span<const uint8_t> bytes,
                                        Temporary /*temporary*/) {
  // A folder, or a file the user may not write, is not replaced.
  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return {ERROR_ACCESS_DENIED, std::system_category()};
  }
  if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return {ERROR_ACCESS_DENIED, std::system_category()};
  }

  fs::path temporaryName;
  const HANDLE file = CreateBeside(target, temporaryName);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  std::error_code error;
  if (!WriteAll(file, bytes) || !FlushFileBuffers(file)) error = LastError();
  if (!CloseHandle(file) && !error) error = LastError();

  if (!error) {
    bool placed = false;
    if (exists) {
      placed = ReplaceFileW(target.c_str(), temporaryName.c_str(), nullptr,
                            REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
      // A target gone since it was looked at is no failure: the new file moves into its place.
      if (!placed && GetLastError() != ERROR_FILE_NOT_FOUND) error = LastError();
    }
    if (!placed && !error &&
        !MoveFileExW(temporaryName.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
      error = LastError();
    }
  }
  if (error) DeleteFileW(temporaryName.c_str());
  return error;
}

std::error_code AtomicFileWriter::WriteFile(const std::string& path,
                                            std::span<const uint8_t> bytes) {
  // The path is UTF-8; a plain string would be read in the ANSI code page.
  const std::u8string utf8(path.begin(), path.end());
  return Write(fs::path(utf8), bytes);
}
