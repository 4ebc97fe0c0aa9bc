/*
 * Saves tones through SaveCommand into a test folder and checks the bytes of the WAV files:
 * layout, samples, the phase carried between saves, and the date. Most tests apply a tone to the
 * fixture's synth, save, read the file back and compare it with a separate render or with fixed
 * values. The synth's DelayFactor is the state that links saves: a block starts from it and leaves
 * it where the next block goes on, so the order of saves matters. Clock and time zone are set by
 * the tests, which keeps the date predictable. A last table checks how file names get their
 * suffix, without saving anything.
 */
#include "export/savecommand.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "export/savedialogsettings.h"
#include "support/bytes.h"
#include "support/testfolder.h"
#include "support/timezone.h"
#include "support/tone.h"
#include "support/wavlayout.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

// The base frequency comes first, then pairs of term index and level; a tone without pairs is
// silent.
const Tone kDefaultTone{256, {{1, 50}}};
const Tone kSilence{256, {}};
const Tone kHighTone{1280, {{1, 50}, {2, 30}, {-1, 70}}};  // 34 entries; 17200 = 505 × 34 + 30

// 2024-05-06 12:00 in the zone the test sets, far from a change of date.
const auto kNoon = Utc(2024, 5, 6, 12, 0, 0);

// Members are built in the order declared, so synth must stay above command, which is constructed
// with it.
struct SaveFixture : ::testing::Test {
  Synthesizer synth;
  TestFolder folder;
  TimeZone zone{"UTC0"};
  SaveCommand command{synth, [] { return kNoon; }};

  // As the session does at creation.
  SaveFixture() { Apply(synth, kDefaultTone); }

  // Saves to name in the test folder and returns the file's bytes.
  std::vector<uint8_t> Save(const std::string& name = "tone.wav") {
    // Not an ASSERT, which needs a function returning void; after a failed save the read below is
    // still tried.
    EXPECT_FALSE(command.Save((folder.Path() / name).string()));
    return ReadFile(folder.Path() / name);
  }
};

// --- The file, field by field ---

struct LayoutCase {
  const char* name;
  Tone tone;
  // Index into the tone's table at which the block starts; 17 is half-way through the 34 entries
  // of kHighTone.
  int32_t startPhase;
};

class SavedFile : public SaveFixture, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(SavedFile, HoldsTheRenderedBlockInTheFixedLayout) {
  const LayoutCase& c = GetParam();
  Apply(synth, c.tone);
  synth.DelayFactor = c.startPhase;
  const std::vector<uint8_t> file = Save();
  ExpectWavLayout(file, "2024-05-06");
  // This ties the file to the synth's own buffer; the next check ties it to a separate render, so
  // a wrong block that was saved faithfully still fails.
  EXPECT_EQ(WavData(file), synth.WaveBuf1);
  EXPECT_EQ(WavData(file), RenderBlocks(c.tone, c.startPhase, 1));
}

INSTANTIATE_TEST_SUITE_P(Tones, SavedFile,
                         ::testing::Values(LayoutCase{"DefaultTone", kDefaultTone, 0},
                                           LayoutCase{"AllLevelsZero", kSilence, 0},
                                           // As left by playback: the block goes on from there.
                                           LayoutCase{"HighToneAfterPlayback", kHighTone, 17}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(SaveFixture, DefaultToneSamplesAreLittleEndian) {
  Apply(synth, kDefaultTone);
  const std::vector<uint8_t> f = Save();
  // Samples 1, 43 and 129 of the default tone: 598, 16383 and -16383.
  EXPECT_EQ(std::vector<int>({f[46], f[47]}), std::vector<int>({0x56, 0x02}));
  // Sample k lies at 44 + 2k, after the 44 header bytes, so sample 43 is at 130. In the next line
  // -16383 is 0xC001 in two's complement, stored as 01 C0.
  EXPECT_EQ(std::vector<int>({f[44 + 86], f[44 + 87]}), std::vector<int>({0xFF, 0x3F}));
  EXPECT_EQ(std::vector<int>({f[44 + 258], f[44 + 259]}), std::vector<int>({0x01, 0xC0}));
}

TEST_F(SaveFixture, SilenceIsAllZeroBytes) {
  Apply(synth, kSilence);
  const std::vector<uint8_t> f = Save();
  // 44 header bytes, 34400 of samples and 70 after them. Fatal, because the range scanned below
  // would run past the end of a shorter file.
  ASSERT_EQ(f.size(), 34514u);
  EXPECT_TRUE(
      std::all_of(f.begin() + 44, f.begin() + 44 + 34400, [](uint8_t b) { return b == 0; }));
}

// The slider headed "1.5倍" adds to the term at the base frequency: a file of it alone is the
// file of the base term alone, byte for byte.
TEST_F(SaveFixture, IndexZeroAloneSavesTheBaseTermsFile) {
  Apply(synth, {256, {{0, 50}}});
  const std::vector<uint8_t> indexZero = Save("index0.wav");
  // Back to the phase the first file started from, so that the comparison does not depend on where
  // that save left it.
  synth.DelayFactor = 0;
  Apply(synth, kDefaultTone);
  const std::vector<uint8_t> base = Save("base.wav");
  // Keeps two empty or cut-off files from passing as equal.
  ASSERT_EQ(indexZero.size(), 34514u);
  EXPECT_EQ(indexZero, base);
}

// --- Two saves in a row ---

struct RowCase {
  const char* name;
  Tone tone;
  bool sameData;
  // Two blocks are 34400 samples: with 34 entries that is 1011 × 34 + 26, so 26 is left over. The
  // default tone peaks at samples 43 and 129, a period of 172, and 17200 = 100 × 172 leaves 0,
  // which is also why its two blocks are identical.
  int32_t phaseAfterTwo;
};

class TwoSaves : public SaveFixture, public ::testing::WithParamInterface<RowCase> {};

TEST_P(TwoSaves, SecondBlockContinuesTheFirst) {
  const RowCase& c = GetParam();
  Apply(synth, c.tone);
  const PAudio first = WavData(Save("first.wav"));
  const PAudio second = WavData(Save("second.wav"));
  PAudio both = first;
  both.insert(both.end(), second.begin(), second.end());
  // Rendering both blocks in one run shows any sample skipped or repeated at the join.
  EXPECT_EQ(both, RenderBlocks(c.tone, 0, 2));
  EXPECT_EQ(first == second, c.sameData);
  EXPECT_EQ(synth.DelayFactor, c.phaseAfterTwo);
}

INSTANTIATE_TEST_SUITE_P(Tones, TwoSaves,
                         ::testing::Values(RowCase{"At256HzIdentical", kDefaultTone, true, 0},
                                           RowCase{"At1280HzShifted", kHighTone, false, 26}),
                         [](const auto& row) { return std::string(row.param.name); });

// --- The date ---

struct DateCase {
  const char* name;
  // A POSIX TZ string, whose offset counts west of UTC: JST-9 is nine hours ahead, so 20:00
  // becomes 05:00 the next day, and EST5 is five behind, so 03:00 becomes 22:00 the day before.
  const char* zone;
  std::chrono::system_clock::time_point when;
  const char* expected;
};

class DateText : public SaveFixture, public ::testing::WithParamInterface<DateCase> {};

TEST_P(DateText, IsTheLocalDateOfTheClock) {
  const DateCase& c = GetParam();
  TimeZone local(c.zone);
  SaveCommand atFixedTime(synth, [&] { return c.when; });
  ASSERT_FALSE(atFixedTime.Save((folder.Path() / "dated.wav").string()));
  // The text starts 20 bytes past the end of the samples at 44 + 34400 = 34444, and its 11 bytes
  // are the ten characters of the date and a closing zero.
  const std::vector<uint8_t> f = ReadFile(folder.Path() / "dated.wav");
  EXPECT_EQ(TextAt(f, 34464, 11), c.expected + std::string(1, '\0'));
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, DateText,
    ::testing::Values(
        DateCase{"ZeroPadded", "UTC0", Utc(2024, 5, 6, 12, 0, 0), "2024-05-06"},
        DateCase{"LeapDayLastSecond", "UTC0", Utc(2024, 2, 29, 23, 59, 59), "2024-02-29"},
        DateCase{"EastIsAlreadyTomorrow", "JST-9", Utc(2024, 2, 29, 20, 0, 0), "2024-03-01"},
        DateCase{"WestIsStillLastYear", "EST5", Utc(2000, 1, 1, 3, 0, 0), "1999-12-31"}),
    [](const auto& row) { return std::string(row.param.name); });

struct SuffixCase {
  const char* name;
  const char* entered;
  const char* saved;
};

class DefaultSuffix : public ::testing::TestWithParam<SuffixCase> {};

// Only the last path component counts: a dot in a folder name or at the start of a hidden name is
// no extension, and a path ending in a slash has no name to extend.
TEST_P(DefaultSuffix, IsAppendedOnlyToANameWithoutExtension) {
  EXPECT_EQ(SaveDialogSettings{}.WithDefaultSuffix(GetParam().entered), GetParam().saved);
}

INSTANTIATE_TEST_SUITE_P(
    Names, DefaultSuffix,
    ::testing::Values(SuffixCase{"Bare", "tone", "tone.wav"},
                      SuffixCase{"InAFolder", "/home/me/tone", "/home/me/tone.wav"},
                      SuffixCase{"DotInFolderName", "/home/me/a.b/tone", "/home/me/a.b/tone.wav"},
                      SuffixCase{"Japanese", "/home/me/音", "/home/me/音.wav"},
                      SuffixCase{"HiddenName", "/home/me/.hidden", "/home/me/.hidden.wav"},
                      SuffixCase{"WavKept", "tone.wav", "tone.wav"},
                      SuffixCase{"UpperCaseWavKept", "tone.WAV", "tone.WAV"},
                      SuffixCase{"OtherExtensionKept", "tone.aiff", "tone.aiff"},
                      SuffixCase{"FolderOnlyUntouched", "/home/me/", "/home/me/"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
