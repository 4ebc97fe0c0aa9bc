// The file replace under the save: which file gets the bytes for each kind of target, what a
// failure leaves (the old content and nothing else), what a replaced file keeps, and what a kill
// part-way through leaves. Every case runs with the nameless temporary file and the named one.
#include "export/atomicfilewriter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "support/bytes.h"
#include "support/testfolder.h"
#include "support/unprivileged.h"

namespace fs = std::filesystem;
using namespace testsupport;
using Temporary = AtomicFileWriter::Temporary;

namespace {

const std::string kOld = "the previous take";
// Longer than the new bytes: written over in place, the file must also be cut short.
const std::string kLongOld(60000, 'o');

// More than the 16 KiB tmpfs of the full-disk cases holds.
std::vector<uint8_t> NewBytes() {
  std::vector<uint8_t> bytes(40000);
  for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(k * 7 + 1);
  return bytes;
}
const std::vector<uint8_t> kNew = NewBytes();

std::string TemporaryName(Temporary temporary) {
  return temporary == Temporary::kNamed ? "Named" : "Nameless";
}

mode_t Umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// The arrangements: folders and files are made before a folder is locked, so that an ordinary
// user running the tests can make them too.
void Folder(TestFolder& t, const char* name, unsigned mode = 0755) {
  fs::create_directory(t.Path() / name);
  fs::permissions(t.Path() / name, fs::perms(mode));
}

void Lock(TestFolder& t, const char* name) {
  fs::permissions(t.Path() / name, fs::perms(0555));
}

void File(TestFolder& t, const char* name, const std::string& content, unsigned mode) {
  WriteFile(t.Path() / name, content);
  fs::permissions(t.Path() / name, fs::perms(mode));
}

void Link(TestFolder& t, const char* name, const fs::path& to) {
  fs::create_symlink(to, t.Path() / name);
}

// --- Targets ---

struct TargetCase {
  const char* name;
  // Makes what the case needs in the test folder; returns why it cannot here, or nothing.
  std::function<std::string(TestFolder&)> arrange;
  const char* target;   // the name the writer is given, relative to the test folder
  bool unprivileged;    // written by a user to whom permission bits apply
  int reason;           // the error expected, 0 for a save
  const char* written;  // the file that then holds the bytes; "" for a failure
  bool inPlace;         // written over rather than replaced by a new file
};

const std::vector<TargetCase> kTargets = {
    {"NewFile", [](TestFolder&) { return std::string(); }, "tone.wav", false, 0, "tone.wav", false},
    {"ExistingFile",
     [](TestFolder& t) {
       File(t, "tone.wav", kOld, 0640);
       return std::string();
     },
     "tone.wav", false, 0, "tone.wav", false},
    // The link stays and the file it names is written.
    {"LinkToFile",
     [](TestFolder& t) {
       Folder(t, "takes");
       File(t, "takes/a.wav", kOld, 0600);
       Link(t, "tone.wav", "takes/a.wav");
       return std::string();
     },
     "tone.wav", false, 0, "takes/a.wav", false},
    // Each link relative to its own folder, and one absolute.
    {"LinkChain",
     [](TestFolder& t) {
       Folder(t, "links");
       Folder(t, "takes");
       File(t, "takes/real.wav", kOld, 0644);
       Link(t, "tone.wav", "links/next.wav");
       Link(t, "links/next.wav", "../takes/a.wav");
       Link(t, "takes/a.wav", t.Path() / "takes/real.wav");
       return std::string();
     },
     "tone.wav", false, 0, "takes/real.wav", false},
    {"DanglingLink",
     [](TestFolder& t) {
       Folder(t, "takes");
       Link(t, "tone.wav", "takes/new.wav");
       return std::string();
     },
     "tone.wav", false, 0, "takes/new.wav", false},
    {"DanglingLinkIntoMissingFolder",
     [](TestFolder& t) {
       Link(t, "tone.wav", "missing/new.wav");
       return std::string();
     },
     "tone.wav", false, ENOENT, "", false},
    {"LinkLoop",
     [](TestFolder& t) {
       Link(t, "tone.wav", "again.wav");
       Link(t, "again.wav", "tone.wav");
       return std::string();
     },
     "tone.wav", false, ELOOP, "", false},
    {"LinkToFolder",
     [](TestFolder& t) {
       Folder(t, "takes");
       File(t, "takes/inside.txt", kOld, 0644);
       Link(t, "tone.wav", "takes");
       return std::string();
     },
     "tone.wav", false, EISDIR, "", false},
    // No new file may be made there, but the file itself may be written.
    {"WritableFileInLockedFolder",
     [](TestFolder& t) {
       Folder(t, "locked");
       File(t, "locked/tone.wav", kLongOld, 0666);
       Lock(t, "locked");
       return std::string();
     },
     "locked/tone.wav", true, 0, "locked/tone.wav", true},
    {"LinkToWritableFileInLockedFolder",
     [](TestFolder& t) {
       Folder(t, "locked");
       File(t, "locked/tone.wav", kLongOld, 0666);
       Lock(t, "locked");
       Link(t, "tone.wav", "locked/tone.wav");
       return std::string();
     },
     "tone.wav", true, 0, "locked/tone.wav", true},
    {"NewFileInLockedFolder",
     [](TestFolder& t) {
       Folder(t, "locked");
       Lock(t, "locked");
       return std::string();
     },
     "locked/tone.wav", true, EACCES, "", false},
    {"ReadOnlyFileInLockedFolder",
     [](TestFolder& t) {
       Folder(t, "locked");
       File(t, "locked/tone.wav", kOld, 0444);
       Lock(t, "locked");
       return std::string();
     },
     "locked/tone.wav", true, EACCES, "", false},
    // The folder would allow the rename, the file forbids it.
    {"ReadOnlyFile",
     [](TestFolder& t) {
       Folder(t, "open", 0777);
       File(t, "open/tone.wav", kOld, 0444);
       return std::string();
     },
     "open/tone.wav", true, EACCES, "", false},
    {"LinkToReadOnlyFile",
     [](TestFolder& t) {
       Folder(t, "open", 0777);
       File(t, "open/tone.wav", kOld, 0444);
       Link(t, "open/link.wav", "tone.wav");
       return std::string();
     },
     "open/link.wav", true, EACCES, "", false},
    // The file's permission bits allow writing, the file system does not: no write in place.
    {"ReadOnlyMount",
     [](TestFolder& t) {
       Folder(t, "readonly");
       File(t, "readonly/tone.wav", kOld, 0666);
       return t.MountReadOnly(t.Path() / "readonly");
     },
     "readonly/tone.wav", false, EROFS, "", false},
    {"FullDisk",
     [](TestFolder& t) {
       Folder(t, "small");
       if (std::string why = t.MountTinyTmpfs(t.Path() / "small"); !why.empty()) return why;
       File(t, "small/tone.wav", kOld, 0644);
       return std::string();
     },
     "small/tone.wav", false, ENOSPC, "", false},
    // Written in place, the lack of space is found before the file is touched.
    {"FullDiskInLockedFolder",
     [](TestFolder& t) {
       Folder(t, "small");
       if (std::string why = t.MountTinyTmpfs(t.Path() / "small"); !why.empty()) return why;
       File(t, "small/tone.wav", kOld, 0666);
       Lock(t, "small");
       return std::string();
     },
     "small/tone.wav", true, ENOSPC, "", false},
};

class Target : public ::testing::TestWithParam<std::tuple<TargetCase, Temporary>> {};

TEST_P(Target, GetsTheBytesOrStaysAsItWas) {
  const auto& [c, temporary] = GetParam();
  TestFolder folder;
  if (std::string why = c.arrange(folder); !why.empty()) GTEST_SKIP() << why;
  auto before = folder.Snapshot();
  const fs::path written = folder.Path() / c.written;
  struct stat old {};
  const bool existed = c.reason == 0 && ::lstat(written.c_str(), &old) == 0;

  std::error_code error;
  {
    std::optional<Unprivileged> user;
    if (c.unprivileged) {
      user.emplace(folder.Path());
      if (!user->Reason().empty()) GTEST_SKIP() << user->Reason();
    }
    error = AtomicFileWriter::Write(folder.Path() / c.target, kNew, temporary);
  }

  auto after = folder.Snapshot();
  if (c.reason != 0) {
    EXPECT_EQ(error, std::error_code(c.reason, std::system_category())) << error.message();
    // The old content intact, the links as they were, nothing left behind.
    EXPECT_EQ(after, before);
    return;
  }
  ASSERT_FALSE(error) << error.message();
  EXPECT_EQ(ReadFile(written), kNew);
  struct stat now {};
  ASSERT_EQ(::lstat(written.c_str(), &now), 0);
  EXPECT_TRUE(S_ISREG(now.st_mode));
  EXPECT_EQ(now.st_mode & 07777, existed ? old.st_mode & 07777 : 0666 & ~Umask());
  if (existed) {
    EXPECT_EQ(now.st_ino == old.st_ino, c.inPlace);
  }
  // Everything else, links included, as it was, and no stray file.
  before.erase(c.written);
  after.erase(c.written);
  EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Target,
                         ::testing::Combine(::testing::ValuesIn(kTargets),
                                            ::testing::Values(Temporary::kPreferNameless,
                                                              Temporary::kNamed)),
                         [](const auto& row) {
                           return std::string(std::get<0>(row.param).name) + "_" +
                                  TemporaryName(std::get<1>(row.param));
                         });

// --- Owner and group ---

constexpr uid_t kNobody = 65534;

struct OwnerCase {
  const char* name;
  bool unprivileged;
  uid_t oldUid;
  gid_t oldGid;
  // The folder is set-group-ID with this group, which new files in it get.
  gid_t folderGroup;
  uid_t uid;  // the owner and group after the save
  gid_t gid;
};

const std::vector<OwnerCase> kOwners = {
    {"OtherUserReplacedByRoot", false, 4321, 4322, 4323, 4321, 4322},
    // nobody, with root's group still its own, may not give the file away but may hand it to
    // that group.
    {"GroupKeptWhereOwnerCannotBe", true, 4321, 0, 4323, kNobody, 0},
    // Neither may be set: the save goes ahead, the file is the user's.
    {"NeitherCanBeKept", true, 4321, 4322, 4323, kNobody, 4323},
};

class Owner : public ::testing::TestWithParam<std::tuple<OwnerCase, Temporary>> {};

TEST_P(Owner, IsKeptWhereTheProcessMaySetIt) {
  const auto& [c, temporary] = GetParam();
  if (::geteuid() != 0 || ::getegid() != 0) {
    GTEST_SKIP() << "needs root, to make files of other users and groups";
  }
  TestFolder folder;
  const fs::path shared = folder.Path() / "shared";
  const fs::path target = shared / "tone.wav";
  fs::create_directory(shared);
  WriteFile(target, kOld);
  // Root confined to a user namespace cannot hand files to users outside it.
  if (::chown(shared.c_str(), 0, c.folderGroup) != 0 ||
      ::chown(target.c_str(), c.oldUid, c.oldGid) != 0) {
    GTEST_SKIP() << "cannot give files to other users here: " << std::strerror(errno);
  }
  fs::permissions(shared, fs::perms(02777));
  fs::permissions(target, fs::perms(0666));

  std::error_code error;
  {
    std::optional<Unprivileged> user;
    if (c.unprivileged) {
      user.emplace(folder.Path());
      if (!user->Reason().empty()) GTEST_SKIP() << user->Reason();
    }
    error = AtomicFileWriter::Write(target, kNew, temporary);
  }

  ASSERT_FALSE(error) << error.message();
  EXPECT_EQ(ReadFile(target), kNew);
  struct stat now {};
  ASSERT_EQ(::stat(target.c_str(), &now), 0);
  EXPECT_EQ(now.st_uid, c.uid);
  EXPECT_EQ(now.st_gid, c.gid);
  EXPECT_EQ(now.st_mode & 07777, 0666u);
  EXPECT_EQ(folder.Snapshot().size(), 2u);  // the folder and the file
}

INSTANTIATE_TEST_SUITE_P(Users, Owner,
                         ::testing::Combine(::testing::ValuesIn(kOwners),
                                            ::testing::Values(Temporary::kPreferNameless,
                                                              Temporary::kNamed)),
                         [](const auto& row) {
                           return std::string(std::get<0>(row.param).name) + "_" +
                                  TemporaryName(std::get<1>(row.param));
                         });

// --- A kill part-way through ---

struct KillCase {
  Temporary temporary;
  std::size_t leftovers;  // files left beside the old one
};

class KilledMidSave : public ::testing::TestWithParam<KillCase> {};

// A named temporary file is left behind, which shows that the kill came after the new file was
// made; a nameless one vanishes with the process.
TEST_P(KilledMidSave, LeavesTheOldFile) {
  const KillCase& c = GetParam();
  TestFolder folder;
  const fs::path target = folder.Path() / "tone.wav";
  WriteFile(target, kOld);
  if (c.temporary == Temporary::kPreferNameless) {
    const int probe = ::open(folder.Path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (probe < 0) GTEST_SKIP() << "no nameless files here: " << std::strerror(errno);
    ::close(probe);
  }
  const auto before = folder.Snapshot();

  // Past this size a write kills the process with SIGXFSZ.
  constexpr rlim_t kSizeLimit = 4096;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0) << std::strerror(errno);
  if (child == 0) {
    const rlimit noCore{0, 0};
    const rlimit size{kSizeLimit, kSizeLimit};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::setrlimit(RLIMIT_FSIZE, &size);
    ::signal(SIGXFSZ, SIG_DFL);
    AtomicFileWriter::Write(target, kNew, c.temporary);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "wait status " << status;

  auto after = folder.Snapshot();
  EXPECT_EQ(after.at("tone.wav"), before.at("tone.wav"));
  after.erase("tone.wav");
  EXPECT_EQ(after.size(), c.leftovers);
  for (const auto& [name, line] : after) {
    EXPECT_EQ(name.rfind(".tone.wav.", 0), 0u) << name;
    EXPECT_EQ(fs::file_size(folder.Path() / name), kSizeLimit) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Temporaries, KilledMidSave,
                         ::testing::Values(KillCase{Temporary::kPreferNameless, 0},
                                           KillCase{Temporary::kNamed, 1}),
                         [](const auto& row) { return TemporaryName(row.param.temporary); });

}  // namespace
