// A save that cannot be written: the save returns the system's reason, and nothing on disk changes,
// not even a leftover temporary file. (Telling the user is the session's job.)
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "export/savecommand.h"
#include "support/bytes.h"
#include "support/testfolder.h"
#include "support/tone.h"
#include "support/unprivileged.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

const Tone kTone{1280, {{1, 50}}};
const std::string kPrevious = "the previous take";

struct FailureCase {
  const char* name;
  // Makes what the case needs in the test folder; returns why it cannot here, or nothing.
  std::function<std::string(TestFolder&)> arrange;
  const char* target;  // relative to the test folder
  bool unprivileged;   // saved by a user to whom permission bits apply
  int reason;
};

std::string Folder(TestFolder& t, const char* name, unsigned mode, bool withFile) {
  fs::create_directory(t.Path() / name);
  if (withFile) WriteFile(t.Path() / name / "tone.wav", kPrevious);
  fs::permissions(t.Path() / name, fs::perms(mode));
  return "";
}

const std::vector<FailureCase> kFailures = {
    {"MissingFolder", [](TestFolder&) { return std::string(); }, "missing/tone.wav", false, ENOENT},
    {"FolderWithoutWritePermission", [](TestFolder& t) { return Folder(t, "locked", 0555, true); },
     "locked/tone.wav", true, EACCES},
    {"WriteProtectedFileInWritableFolder",
     [](TestFolder& t) {
       Folder(t, "open", 0777, true);
       fs::permissions(t.Path() / "open/tone.wav", fs::perms(0444));
       return std::string();
     },
     "open/tone.wav", true, EACCES},
    {"ReadOnlyMount",
     [](TestFolder& t) {
       Folder(t, "readonly", 0755, true);
       return t.MountReadOnly(t.Path() / "readonly");
     },
     "readonly/tone.wav", false, EROFS},
    {"PathIsAFolder",
     [](TestFolder& t) {
       fs::create_directory(t.Path() / "tone.wav");
       WriteFile(t.Path() / "tone.wav/inside.txt", kPrevious);
       return std::string();
     },
     "tone.wav", false, EISDIR},
    // 16 KiB hold the old file but not the new one's 34514 bytes.
    {"FullDisk",
     [](TestFolder& t) {
       fs::create_directory(t.Path() / "small");
       if (std::string why = t.MountTinyTmpfs(t.Path() / "small"); !why.empty()) return why;
       WriteFile(t.Path() / "small/tone.wav", kPrevious);
       return std::string();
     },
     "small/tone.wav", false, ENOSPC},
};

class SaveFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SaveFailure, IsReportedAndChangesNothingOnDisk) {
  const FailureCase& c = GetParam();
  TestFolder folder;
  if (std::string why = c.arrange(folder); !why.empty()) GTEST_SKIP() << why;
  const auto before = folder.Snapshot();

  Synthesizer synth;
  Apply(synth, kTone);
  synth.DelayFactor = 3;
  SaveCommand command(synth);
  const std::string path = (folder.Path() / c.target).string();
  std::error_code error;
  {
    std::optional<Unprivileged> user;
    if (c.unprivileged) {
      user.emplace(folder.Path());
      if (!user->Reason().empty()) GTEST_SKIP() << user->Reason();
    }
    error = command.Save(path);
  }

  EXPECT_EQ(folder.Snapshot(), before);
  // The reason the user is told, in the system's words.
  EXPECT_EQ(error.value(), c.reason) << error.message();
  EXPECT_EQ(error.message(), std::generic_category().message(c.reason));
  // The block was rendered all the same: the phase moved on as after a good save.
  EXPECT_EQ(synth.DelayFactor, (3 + 17200) % 34);
  EXPECT_EQ(synth.WaveBuf1, RenderBlocks(kTone, 3, 1));
}

INSTANTIATE_TEST_SUITE_P(Causes, SaveFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(SaveFailureRepeated, IsReportedEveryTime) {
  TestFolder folder;
  Synthesizer synth;
  Apply(synth, kTone);
  SaveCommand command(synth);
  const std::string path = (folder.Path() / "missing/tone.wav").string();
  for (int click = 1; click <= 3; ++click) {
    EXPECT_EQ(command.Save(path).value(), ENOENT) << click;
  }
  EXPECT_TRUE(folder.Snapshot().empty());
}

}  // namespace
