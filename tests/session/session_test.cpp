// The program's own wiring: what each user action does with the synthesizer, the playback and the
// save, seen through a recording view. The playback's transitions are in tests/audio, driven
// through the same session.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "session/sessiontexts.h"
#include "session/synthsession.h"
#include "support/bytes.h"
#include "support/pollloop.h"
#include "support/sessionrig.h"
#include "support/timezone.h"
#include "support/tone.h"
#include "support/wavlayout.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

using Kind = SessionView::Warning::Kind;

const Tone kDefaultTone{256, {{1, 50}}};
const Tone kHighTone{1280, {{1, 50}, {2, 30}, {-1, 70}}};  // 34 entries; 17200 = 505 × 34 + 30

// 2024-05-06 12:00 in the zone the test sets, far from a change of date.
const auto kNoon = Utc(2024, 5, 6, 12, 0, 0);

struct SessionFixture : ::testing::Test {
  TimeZone zone{"UTC0"};
  FakeSessionRig r{[] { return kNoon; }};

  void StartStreaming() {
    r.session.PlayBtnClick();
    r.queue.DeliverPending();
    ASSERT_EQ(r.device.HeldBy(r.engine.FWaveOut()), 2u);
  }
};

// --- A change of the tone ---

TEST_F(SessionFixture, StartsWithTheDefaultTableAndItsTrace) {
  EXPECT_EQ(r.synth.CycleCount, 172);
  ASSERT_EQ(r.session.Trace().Points.size(), 256u);
  // The trace area is 128 high: +0.5 on row 32, -0.5 on row 96.
  EXPECT_EQ(r.session.Trace().Points[43].Y, 32);
  EXPECT_EQ(r.session.Trace().Points[129].Y, 96);
  EXPECT_TRUE(r.view.calls.empty());
}

TEST_F(SessionFixture, RebuildStopsARunningToneOnceTheTraceIsComplete) {
  StartStreaming();
  r.session.SetLevel(1, 0);
  r.session.SetLevel(-1, 100);  // the arch: +0.5 at entry 86
  r.synth.DelayFactor = 99;
  std::vector<int> rowsWhenStopped;
  r.view.onCall = [&](const std::string& call) {
    if (call == "ShowPlaying") rowsWhenStopped.push_back(r.session.Trace().Points[86].Y);
  };
  r.session.Rebuild();
  EXPECT_EQ(rowsWhenStopped, std::vector<int>{32});
  EXPECT_FALSE(r.engine.Playing());
  EXPECT_EQ(r.engine.FWaveOut(), HWAVEOUT{});
  EXPECT_EQ(r.view.Caption(), RecordingView::Button::kStart);
  // A rebuild leaves the phase where playback left it.
  EXPECT_EQ(r.synth.DelayFactor, 99);
}

// The sliders' values reach the synthesizer through the session, within their ranges; the table
// follows at the rebuild.
TEST_F(SessionFixture, LevelsAndBaseFrequencyAreKeptWithinTheirRanges) {
  const struct {
    int index;
    int32_t level, kept;
  } levels[] = {{-1, 0, 0}, {0, 100, 100}, {3, 37, 37}, {8, -1, 0}, {1, 101, 100}};
  for (auto c : levels) {
    r.session.SetLevel(c.index, c.level);
    EXPECT_EQ(r.synth.Amp[c.index], c.kept) << c.index << " set to " << c.level;
  }
  const std::pair<int32_t, int32_t> freqs[] = {{256, 256}, {441, 441},   {255, 256},
                                               {0, 256},   {1281, 1280}, {1280, 1280}};
  for (auto [hz, kept] : freqs) {
    r.session.SetBaseFreq(hz);
    EXPECT_EQ(r.synth.BaseFreq, kept) << hz;
  }
  EXPECT_EQ(r.synth.CycleCount, 172);  // not rebuilt yet
  r.session.Rebuild();
  EXPECT_EQ(r.synth.CycleCount, 34);
}

TEST_F(SessionFixture, TraceFollowsANewAreaSize) {
  r.session.TraceAreaResized(384, 240);
  ASSERT_EQ(r.session.Trace().Points.size(), 384u);
  EXPECT_EQ(r.session.Trace().Points[43].Y, 60);
  EXPECT_EQ(r.session.Trace().Points[383].X, 383);
}

// --- The save: order of the steps, and the cancel ---

struct OrderCase {
  const char* name;
  bool playing;
  bool confirm;
  std::vector<std::string> calls;
};

class SaveOrder : public SessionFixture, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(SaveOrder, StopsBeforeTheDialogAndRendersOnlyOnceANameIsConfirmed) {
  const OrderCase& c = GetParam();
  Apply(r.synth, kHighTone);
  if (c.playing) StartStreaming();
  r.synth.DelayFactor = 5;
  std::fill(r.synth.WaveBuf1.begin(), r.synth.WaveBuf1.end(), int16_t{0x1234});
  const PAudio untouched = r.synth.WaveBuf1;
  if (!c.confirm) r.view.answer.reset();
  r.view.calls.clear();
  bool playingDuringDialog = true;
  bool deviceOpenDuringDialog = true;
  r.view.onCall = [&](const std::string& call) {
    if (call != "RunSaveDialog") return;
    playingDuringDialog = r.engine.Playing();
    deviceOpenDuringDialog = !r.device.OpenHandles().empty();
  };

  r.session.SaveBtnClick();

  EXPECT_EQ(r.view.calls, c.calls);
  EXPECT_FALSE(playingDuringDialog);
  EXPECT_FALSE(deviceOpenDuringDialog);
  ASSERT_EQ(r.view.dialogs.size(), 1u);
  EXPECT_EQ(r.view.dialogs[0].defaultSuffix, "wav");
  EXPECT_FALSE(r.view.dialogs[0].confirmOverwrite);
  EXPECT_TRUE(r.view.warnings.empty());
  if (c.confirm) {
    EXPECT_EQ(r.synth.DelayFactor, 1);  // (5 + 17200) mod 34
    EXPECT_EQ(r.synth.WaveBuf1, RenderBlocks(kHighTone, 5, 1));
    EXPECT_EQ(ReadFile(r.folder.Path() / "tone.wav").size(), 34514u);
  } else {
    EXPECT_EQ(r.synth.DelayFactor, 5);
    EXPECT_EQ(r.synth.WaveBuf1, untouched);
    EXPECT_TRUE(r.folder.Snapshot().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, SaveOrder,
    ::testing::Values(OrderCase{"IdleCancel", false, false, {"RunSaveDialog"}},
                      OrderCase{"PlayingCancel", true, false, {"ShowPlaying", "RunSaveDialog"}},
                      OrderCase{"IdleSave", false, true, {"RunSaveDialog"}},
                      OrderCase{"PlayingSave", true, true, {"ShowPlaying", "RunSaveDialog"}}),
    [](const auto& row) { return std::string(row.param.name); });

// --- The name chosen, and a file already there ---

struct NameCase {
  const char* name;
  const char* chosen;
  std::optional<std::string> existing;  // a file of the written name before the save
  unsigned existingMode;
  const char* written;
};

class ChosenName : public SessionFixture, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ChosenName, WritesOneWholeFileAndNothingElse) {
  const NameCase& c = GetParam();
  Apply(r.synth, kDefaultTone);
  const fs::path target = r.folder.Path() / c.written;
  if (c.existing) {
    WriteFile(target, *c.existing);
    fs::permissions(target, fs::perms(c.existingMode));
  }
  r.view.answer = (r.folder.Path() / c.chosen).string();
  r.session.SaveBtnClick();

  const auto entries = r.folder.Snapshot();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries.begin()->first, c.written);
  const std::vector<uint8_t> f = ReadFile(target);
  ExpectWavLayout(f, "2024-05-06");
  EXPECT_EQ(WavData(f), r.synth.WaveBuf1);
#ifdef _WIN32
  // Windows keeps no permission bits, only whether a file is read-only: the file stays writable.
  EXPECT_NE(fs::status(target).permissions() & fs::perms::owner_write, fs::perms::none);
#else
  const mode_t umaskNow = ::umask(0);
  ::umask(umaskNow);
  const unsigned mode = c.existing ? c.existingMode : 0666 & ~umaskNow;
  EXPECT_EQ(static_cast<unsigned>(fs::status(target).permissions()), mode);
#endif
  EXPECT_TRUE(r.view.warnings.empty());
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

// --- A save that fails ---

TEST_F(SessionFixture, FailedSaveIsShownWithThePathAndTheReasonEveryTime) {
  r.view.answer = (r.folder.Path() / "missing" / "tone").string();
  const std::string written = (r.folder.Path() / "missing" / "tone.wav").string();
  for (std::size_t click = 1; click <= 2; ++click) {
    r.session.SaveBtnClick();
    ASSERT_EQ(r.view.warnings.size(), click);
    const SessionView::Warning& warning = r.view.warnings.back();
    EXPECT_EQ(warning.kind, Kind::kSave);
    EXPECT_EQ(warning.path, written);
    // Windows' own code (ERROR_PATH_NOT_FOUND) there, which means the same.
    EXPECT_EQ(warning.error, std::errc::no_such_file_or_directory) << warning.error.message();
  }
  EXPECT_EQ(r.view.calls, (std::vector<std::string>{"RunSaveDialog", "ShowWarning", "RunSaveDialog",
                                                    "ShowWarning"}));
  EXPECT_TRUE(r.folder.Snapshot().empty());
}

TEST_F(SessionFixture, FailedSaveIsLogged) {
  PollLoop& loop = testsupport::Loop();
  loop.warnings.clear();
  r.view.answer = (r.folder.Path() / "missing" / "tone.wav").string();
  r.session.SaveBtnClick();
  ASSERT_EQ(loop.warnings.size(), 1u);
  const PollLoop::Warning& said = loop.warnings[0];
  EXPECT_EQ(said.category, LogCategory::kSave);
  EXPECT_NE(said.text.find(*r.view.answer), std::string::npos) << said.text;
#ifdef _WIN32
  // Windows' reason for a file in a missing folder (ERROR_PATH_NOT_FOUND), in its words.
  const std::string reason = std::system_category().message(3);
#else
  const std::string reason = std::generic_category().message(ENOENT);
#endif
  EXPECT_NE(said.text.find(reason), std::string::npos) << said.text;
}

TEST_F(SessionFixture, AFrontEndThatWritesTheFileItselfGetsTheSameBytesAndReportsAFailure) {
  // Two sessions at the same moment and phase: one saves to a file, the other hands the bytes over.
  FakeSessionRig other{[] { return kNoon; }};
  r.Save();
  const std::vector<uint8_t> written = ReadFile(r.folder.Path() / "tone.wav");
  EXPECT_EQ(other.session.RenderSaveFile(), written);
  // The next render continues the phase, as the next save does.
  r.Save();
  EXPECT_EQ(other.session.RenderSaveFile(), ReadFile(r.folder.Path() / "tone.wav"));

  PollLoop& loop = testsupport::Loop();
  loop.warnings.clear();
  other.session.SaveFailed("合成音.wav", "The user denied permission.");
  ASSERT_EQ(other.view.warnings.size(), 1u);
  EXPECT_EQ(other.view.warnings[0].kind, Kind::kSave);
  EXPECT_EQ(other.view.warnings[0].path, "合成音.wav");
  EXPECT_EQ(SessionTexts::Warning(other.view.warnings[0]),
            "音のファイルを保存できませんでした。\n合成音.wav\nThe user denied permission.");
  ASSERT_EQ(loop.warnings.size(), 1u);
  EXPECT_EQ(loop.warnings[0].category, LogCategory::kSave);
  EXPECT_NE(loop.warnings[0].text.find("合成音.wav"), std::string::npos);
}

// --- Closing ---

TEST_F(SessionFixture, CloseStopsAndDestroyReleasesTheDeviceOnce) {
  StartStreaming();
  const HWAVEOUT handle = r.engine.FWaveOut();
  r.session.FormClose();
  EXPECT_FALSE(r.engine.Playing());
  EXPECT_TRUE(r.engine.ShutOff());
  EXPECT_FALSE(r.device.IsOpen(handle));
  r.session.FormDestroy();
  const std::size_t calls = r.device.Calls.size();
  r.session.FormDestroy();
  EXPECT_EQ(r.device.Calls.size(), calls);
  EXPECT_EQ(r.engine.FWaveHdr1(), nullptr);
}

}  // namespace
