#include "savecommand.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fakesavehost.h"
#include "testsupport.h"

namespace fs = std::filesystem;
using namespace exporttest;

namespace {

const Tone kDefaultTone{256, {{1, 50}}};
const Tone kSilence{256, {}};
const Tone kHighTone{1280, {{1, 50}, {2, 30}, {-1, 70}}};  // 34 entries; 17200 = 505 × 34 + 30

// 2024-05-06 12:00 in the zone the test sets, far from a change of date.
const auto kNoon = Utc(2024, 5, 6, 12, 0, 0);

struct SaveFixture : ::testing::Test {
  Synthesizer synth{256, 160};
  FakeSaveHost host;
  TestFolder folder;
  TimeZone zone{"UTC0"};
  SaveCommand command{synth, host, [] { return kNoon; }};

  // As the window does at creation.
  SaveFixture() { Apply(synth, kDefaultTone); }

  // Saves to name in the test folder and returns the file's bytes.
  std::vector<uint8_t> Save(const std::string& name = "tone.wav") {
    host.answer = (folder.Path() / name).string();
    command.SaveBtnClick();
    return ReadFile(folder.Path() / name);
  }
};

// Checks every field of a saved file but the samples, which the callers check against the block.
void ExpectLayout(const std::vector<uint8_t>& f, const std::string& date) {
  ASSERT_EQ(f.size(), 34514u);
  EXPECT_EQ(TextAt(f, 0, 4), "RIFF");
  EXPECT_EQ(U32At(f, 4), 34506u);
  EXPECT_EQ(TextAt(f, 8, 4), "WAVE");
  EXPECT_EQ(TextAt(f, 12, 4), "fmt ");
  EXPECT_EQ(U32At(f, 16), 16u);
  EXPECT_EQ(U16At(f, 20), 1u);
  EXPECT_EQ(U16At(f, 22), 1u);
  EXPECT_EQ(U32At(f, 24), 44100u);
  EXPECT_EQ(U32At(f, 28), 88200u);
  EXPECT_EQ(U16At(f, 32), 2u);
  EXPECT_EQ(U16At(f, 34), 16u);
  EXPECT_EQ(TextAt(f, 36, 4), "data");
  EXPECT_EQ(U32At(f, 40), 34400u);
  EXPECT_EQ(TextAt(f, 34444, 4), "LIST");
  EXPECT_EQ(U32At(f, 34448), 62u);
  EXPECT_EQ(TextAt(f, 34452, 4), "INFO");
  EXPECT_EQ(TextAt(f, 34456, 4), "ICRD");
  EXPECT_EQ(U32At(f, 34460), 11u);
  EXPECT_EQ(TextAt(f, 34464, 11), date + std::string(1, '\0'));
  EXPECT_EQ(f[34475], 0);
  EXPECT_EQ(TextAt(f, 34476, 4), "ISFT");
  EXPECT_EQ(U32At(f, 34480), 29u);
  EXPECT_EQ(TextAt(f, 34484, 29), std::string("Created by Ruvo's Melodrixon") + '\0');
  EXPECT_EQ(f[34513], 0);
}

PAudio DataOf(const std::vector<uint8_t>& file) {
  return SamplesAt(file, 44, 17200);
}

// --- The file, field by field ---

struct LayoutCase {
  const char* name;
  Tone tone;
  int32_t startPhase;
};

class SavedFile : public SaveFixture, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(SavedFile, HoldsTheRenderedBlockInTheFixedLayout) {
  const LayoutCase& c = GetParam();
  Apply(synth, c.tone);
  synth.DelayFactor = c.startPhase;
  const std::vector<uint8_t> file = Save();
  ExpectLayout(file, "2024-05-06");
  EXPECT_EQ(DataOf(file), synth.WaveBuf1);
  EXPECT_EQ(DataOf(file), RenderBlocks(c.tone, c.startPhase, 1));
  EXPECT_TRUE(host.warnings.empty());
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
  EXPECT_EQ(std::vector<int>({f[44 + 86], f[44 + 87]}), std::vector<int>({0xFF, 0x3F}));
  EXPECT_EQ(std::vector<int>({f[44 + 258], f[44 + 259]}), std::vector<int>({0x01, 0xC0}));
}

TEST_F(SaveFixture, SilenceIsAllZeroBytes) {
  Apply(synth, kSilence);
  const std::vector<uint8_t> f = Save();
  ASSERT_EQ(f.size(), 34514u);
  EXPECT_TRUE(
      std::all_of(f.begin() + 44, f.begin() + 44 + 34400, [](uint8_t b) { return b == 0; }));
}

// --- Two saves in a row ---

struct RowCase {
  const char* name;
  Tone tone;
  bool sameData;
  int32_t phaseAfterTwo;
};

class TwoSaves : public SaveFixture, public ::testing::WithParamInterface<RowCase> {};

TEST_P(TwoSaves, SecondBlockContinuesTheFirst) {
  const RowCase& c = GetParam();
  Apply(synth, c.tone);
  const PAudio first = DataOf(Save("first.wav"));
  const PAudio second = DataOf(Save("second.wav"));
  PAudio both = first;
  both.insert(both.end(), second.begin(), second.end());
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
  const char* zone;
  std::chrono::system_clock::time_point when;
  const char* expected;
};

class DateText : public SaveFixture, public ::testing::WithParamInterface<DateCase> {};

TEST_P(DateText, IsTheLocalDateOfTheClock) {
  const DateCase& c = GetParam();
  TimeZone local(c.zone);
  SaveCommand atFixedTime(synth, host, [&] { return c.when; });
  host.answer = (folder.Path() / "dated.wav").string();
  atFixedTime.SaveBtnClick();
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

// --- Order of the steps, and the cancel ---

struct OrderCase {
  const char* name;
  bool playing;
  bool confirm;
  std::vector<std::string> calls;
};

class Order : public SaveFixture, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(Order, StopsBeforeTheDialogAndRendersOnlyOnceANameIsConfirmed) {
  const OrderCase& c = GetParam();
  Apply(synth, kHighTone);
  synth.DelayFactor = 5;
  std::fill(synth.WaveBuf1.begin(), synth.WaveBuf1.end(), int16_t{0x1234});
  const PAudio untouched = synth.WaveBuf1;
  host.playing = c.playing;
  if (c.confirm) host.answer = (folder.Path() / "tone.wav").string();

  command.SaveBtnClick();

  EXPECT_EQ(host.calls, c.calls);
  EXPECT_FALSE(host.playing);
  ASSERT_EQ(host.dialogs.size(), 1u);
  EXPECT_EQ(host.dialogs[0].filterDescription, "wavfiles (*.wav)");
  EXPECT_EQ(host.dialogs[0].filterPattern, "*.wav");
  EXPECT_EQ(host.dialogs[0].defaultSuffix, "wav");
  EXPECT_FALSE(host.dialogs[0].confirmOverwrite);
  EXPECT_TRUE(host.warnings.empty());
  if (c.confirm) {
    EXPECT_EQ(synth.DelayFactor, 1);  // (5 + 17200) mod 34
    EXPECT_EQ(synth.WaveBuf1, RenderBlocks(kHighTone, 5, 1));
    EXPECT_EQ(ReadFile(folder.Path() / "tone.wav").size(), 34514u);
  } else {
    EXPECT_EQ(synth.DelayFactor, 5);
    EXPECT_EQ(synth.WaveBuf1, untouched);
    EXPECT_TRUE(folder.Snapshot().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, Order,
    ::testing::Values(
        OrderCase{"IdleCancel", false, false, {"IsPlaying", "RunSaveDialog"}},
        OrderCase{"PlayingCancel", true, false, {"IsPlaying", "StopSound", "RunSaveDialog"}},
        OrderCase{"IdleSave", false, true, {"IsPlaying", "RunSaveDialog"}},
        OrderCase{"PlayingSave", true, true, {"IsPlaying", "StopSound", "RunSaveDialog"}}),
    [](const auto& row) { return std::string(row.param.name); });

// --- The name chosen, and a file already there ---

struct NameCase {
  const char* name;
  const char* chosen;
  std::optional<std::string> existing;  // a file of the written name before the save
  unsigned existingMode;
  const char* written;
};

class ChosenName : public SaveFixture, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ChosenName, WritesOneWholeFileAndNothingElse) {
  const NameCase& c = GetParam();
  Apply(synth, kDefaultTone);
  const fs::path target = folder.Path() / c.written;
  if (c.existing) {
    WriteFile(target, *c.existing);
    fs::permissions(target, fs::perms(c.existingMode));
  }
  host.answer = (folder.Path() / c.chosen).string();
  command.SaveBtnClick();

  const auto entries = folder.Snapshot();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries.begin()->first, c.written);
  const std::vector<uint8_t> f = ReadFile(target);
  ExpectLayout(f, "2024-05-06");
  EXPECT_EQ(DataOf(f), synth.WaveBuf1);
  const mode_t umaskNow = ::umask(0);
  ::umask(umaskNow);
  const unsigned mode = c.existing ? c.existingMode : 0666 & ~umaskNow;
  EXPECT_EQ(static_cast<unsigned>(fs::status(target).permissions()), mode);
  EXPECT_TRUE(host.warnings.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Names, ChosenName,
    ::testing::Values(NameCase{"NewFile", "tone.wav", std::nullopt, 0, "tone.wav"},
                      NameCase{"NoExtensionGetsWav", "tone", std::nullopt, 0, "tone.wav"},
                      NameCase{"OtherExtensionKept", "tone.raw", std::nullopt, 0, "tone.raw"},
                      // Replaced without a question, whole, keeping its permissions.
                      NameCase{"LongerFileReplaced", "tone.wav", std::string(100000, 'x'), 0640,
                               "tone.wav"},
                      NameCase{"ShorterFileReplaced", "tone", "RIFF", 0600, "tone.wav"}),
    [](const auto& row) { return std::string(row.param.name); });

struct SuffixCase {
  const char* name;
  const char* entered;
  const char* saved;
};

class DefaultSuffix : public ::testing::TestWithParam<SuffixCase> {};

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
