// The engine against the fake device when the device fails: at the open, at a prepare, at a
// write, and mid-stream (lost, refusing, stalled), as tables of cases; and the progress checks.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "enginesteps.h"
#include "support/pollloop.h"

using namespace enginesteps;

namespace {

// The failure table: what is shown and what follows.
struct FailureCase {
  std::string name;
  std::function<void(FakeSessionRig&)> inject;
  std::function<void(FakeSessionRig&)> check;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class Failures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Failures, Row) {
  const FailureCase& c = GetParam();
  FakeSessionRig r;
  r.engine.SetStopBound(std::chrono::milliseconds(50));
  c.inject(r);
  c.check(r);
}

const FailureCase kFailures[] = {
    {"OpenFailsThenNextClickTriesAgain", [](FakeSessionRig& r) { r.device.FailOpen = true; },
     [](FakeSessionRig& r) {
       r.session.PlayBtnClick();
       EXPECT_EQ(r.view.WarningKinds(), Kinds{Kind::kDeviceOpen});
       EXPECT_EQ(r.view.Caption(), kStart);
       EXPECT_FALSE(r.engine.Playing());
       EXPECT_TRUE(r.device.OpenHandles().empty());
       r.device.FailOpen = false;
       r.session.PlayBtnClick();
       r.queue.DeliverPending();
       EXPECT_EQ(r.device.CountOf(Op::Open), 2u);
       EXPECT_TRUE(r.engine.Playing());
       EXPECT_EQ(r.device.HeldBy(r.engine.FWaveOut()), 2u);
     }},
    {"FirstPrepareFailsWarnsAndGoesOn", [](FakeSessionRig& r) { r.device.FailPrepareOf = 1; },
     [](FakeSessionRig& r) {
       Streaming(r);
       ASSERT_EQ(r.view.WarningKinds(), Kinds{Kind::kPrepareHeader});
       // Shown after the failed prepare, before the first header is written all the same.
       const std::size_t at = r.view.warningAtCall[0];
       EXPECT_EQ(r.device.Calls[at - 1].op, Op::Prepare);
       EXPECT_NE(r.device.Calls[at - 1].result, MMSYSERR_NOERROR);
       EXPECT_EQ(r.device.Calls[at].op, Op::Write);
       EXPECT_EQ(r.device.Calls[at].header, r.engine.FWaveHdr1());
       EXPECT_EQ(WrittenHeaders(r, 0),
                 (std::vector<PWaveHdr>{r.engine.FWaveHdr1(), r.engine.FWaveHdr2()}));
       EXPECT_TRUE(r.engine.Playing());
       // The unprepared header stays out; the other one circulates alone.
       const std::size_t from = r.device.Calls.size();
       PlayBlocks(r, 3);
       EXPECT_EQ(WrittenHeaders(r, from), std::vector<PWaveHdr>(3, r.engine.FWaveHdr2()));
       EXPECT_EQ(r.view.Caption(), kStop);
     }},
    {"SecondPrepareFailsSilently", [](FakeSessionRig& r) { r.device.FailPrepareOf = 2; },
     [](FakeSessionRig& r) {
       Streaming(r);
       EXPECT_TRUE(r.view.warnings.empty());
       EXPECT_EQ(WrittenHeaders(r, 0),
                 (std::vector<PWaveHdr>{r.engine.FWaveHdr1(), r.engine.FWaveHdr2()}));
       const std::size_t from = r.device.Calls.size();
       PlayBlocks(r, 3);
       EXPECT_EQ(WrittenHeaders(r, from), std::vector<PWaveHdr>(3, r.engine.FWaveHdr1()));
       const HWAVEOUT handle = r.engine.FWaveOut();
       r.session.PlayBtnClick();
       ExpectIdleAfterStop(r, handle);
     }},
    {"RefusedFirstBlockStopsPlaybackAndWarns",
     [](FakeSessionRig& r) { r.device.RefuseWrites = true; },
     [](FakeSessionRig& r) {
       Streaming(r);
       // Stopped after the first refused block; the second header was never written.
       EXPECT_EQ(r.device.CountOf(Op::Write), 1u);
       EXPECT_EQ(r.view.WarningKinds(), Kinds{Kind::kDeviceLost});
       EXPECT_EQ(r.view.warnings[0].deviceResult, MMSYSERR_NODRIVER);
       EXPECT_EQ(r.view.calls,
                 (std::vector<std::string>{"ShowPlaying", "ShowPlaying", "ShowWarning"}));
       EXPECT_EQ(r.view.captions, (std::vector<Button>{kStop, kStart}));
       ExpectIdleAfterStop(r, r.device.Calls[0].handle);
     }},
    {"RefusedResetAndCloseAreIgnoredAndTheStopStillEnds",
     [](FakeSessionRig& r) { r.device.KeepHeaders = true; },
     [](FakeSessionRig& r) {
       Streaming(r);
       const HWAVEOUT handle = r.engine.FWaveOut();
       r.session.PlayBtnClick();
       EXPECT_FALSE(r.engine.Playing());
       EXPECT_TRUE(r.engine.ShutOff());
       EXPECT_TRUE(r.engine.Closed());
       EXPECT_EQ(r.engine.FWaveOut(), HWAVEOUT{});
       EXPECT_EQ(r.view.Caption(), kStart);
       EXPECT_TRUE(r.view.warnings.empty());
       // The device refused the close; the engine gave it up.
       EXPECT_EQ(r.device.Calls.back().op, Op::Unprepare);
       EXPECT_TRUE(r.device.IsOpen(handle));
     }},
};

INSTANTIATE_TEST_SUITE_P(PlaybackEngine, Failures, ::testing::ValuesIn(kFailures),
                         [](const auto& param) { return param.param.name; });

// The device fails while the tone streams. Whatever the way, the engine ends where a Stop ends
// (the device closed or given up, headers unprepared, the button offering Start), says why once,
// and the next Start plays again once the device is back.
struct MidStreamCase {
  std::string name;
  std::function<void(FakeSessionRig&)> fail;
  Kind warning;
  MMRESULT result;
};

void PrintTo(const MidStreamCase& c, std::ostream* os) {
  *os << c.name;
}

class MidStreamFailures : public ::testing::TestWithParam<MidStreamCase> {};

TEST_P(MidStreamFailures, StopLikeAStopThenStartAgain) {
  const MidStreamCase& c = GetParam();
  FakeSessionRig r;
  r.engine.SetStopBound(std::chrono::milliseconds(20));
  Streaming(r);
  PlayBlocks(r, 2);
  const HWAVEOUT handle = r.engine.FWaveOut();
  const std::size_t calls = r.device.Calls.size();
  c.fail(r);
  EXPECT_FALSE(r.engine.Playing());
  EXPECT_TRUE(r.engine.ShutOff());
  EXPECT_TRUE(r.engine.Closed());
  EXPECT_EQ(r.engine.FWaveOut(), HWAVEOUT{});
  EXPECT_EQ(r.view.captions, (std::vector<Button>{kStop, kStart}));
  ASSERT_EQ(r.view.WarningKinds(), Kinds{c.warning});
  EXPECT_EQ(r.view.warnings[0].deviceResult, c.result);
  // The button says Start before the warning is shown.
  EXPECT_EQ(r.view.calls.back(), "ShowWarning");
  // Both headers were unprepared, as a stop does.
  std::vector<PWaveHdr> unprepared;
  for (const auto& call : CallsSince(r, calls)) {
    if (call.op == Op::Unprepare) unprepared.push_back(call.header);
  }
  EXPECT_EQ(unprepared, (std::vector<PWaveHdr>{r.engine.FWaveHdr1(), r.engine.FWaveHdr2()}));
  if (!r.device.KeepHeaders) {
    EXPECT_FALSE(r.device.IsOpen(handle));
  }
  // Nothing more happens on its own.
  CheckProgressTimes(r, PlaybackEngine::kStallChecks);
  r.queue.DeliverPending();
  EXPECT_EQ(r.view.warnings.size(), 1u);

  // No device yet: the open warning, as ever.
  r.device.FailOpen = true;
  r.session.PlayBtnClick();
  EXPECT_EQ(r.view.WarningKinds(), (Kinds{c.warning, Kind::kDeviceOpen}));
  // The device is back: Start plays.
  r.device.FailOpen = false;
  r.device.KeepHeaders = false;
  r.device.RefuseWrites = false;
  Streaming(r);
  PlayBlocks(r, 3);
  EXPECT_TRUE(r.engine.Playing());
  EXPECT_EQ(r.device.HeldBy(r.engine.FWaveOut()), 2u);
  EXPECT_EQ(r.view.Caption(), kStop);
}

const MidStreamCase kMidStream[] = {
    {"DeviceLost",
     [](FakeSessionRig& r) {
       ASSERT_TRUE(r.device.Lose());
       r.queue.DeliverPending();
     },
     Kind::kDeviceLost, MMSYSERR_NODRIVER},
    {"BlockRefused",
     [](FakeSessionRig& r) {
       r.device.RefuseWrites = true;
       PlayBlocks(r, 1);
     },
     Kind::kDeviceLost, MMSYSERR_NODRIVER},
    {"DeviceStalls",
     [](FakeSessionRig& r) {
       r.device.KeepHeaders = true;
       CheckProgressTimes(r, PlaybackEngine::kStallChecks - 1);
       ASSERT_TRUE(r.engine.Playing()) << "stopped before the last look";
       ASSERT_TRUE(r.view.warnings.empty());
       r.engine.CheckProgress();
     },
     Kind::kDeviceStalled, MMSYSERR_NOERROR},
    {"StalledDeviceGivesBlocksBackDuringTheStop",
     [](FakeSessionRig& r) {
       // Its headers come back only once the engine resets it: the stop closes it normally.
       r.device.KeepHeaders = true;
       CheckProgressTimes(r, PlaybackEngine::kStallChecks - 1);
       r.device.KeepHeaders = false;
       r.engine.CheckProgress();
     },
     Kind::kDeviceStalled, MMSYSERR_NOERROR},
};

INSTANTIATE_TEST_SUITE_P(PlaybackEngine, MidStreamFailures, ::testing::ValuesIn(kMidStream),
                         [](const auto& param) { return param.param.name; });

TEST(PlaybackEngineProgress, BlocksComingBackKeepItPlaying) {
  FakeSessionRig r;
  Streaming(r);
  for (int i = 0; i < 5; ++i) {
    CheckProgressTimes(r, PlaybackEngine::kStallChecks - 1);
    PlayBlocks(r, 1);
  }
  EXPECT_TRUE(r.engine.Playing());
  EXPECT_TRUE(r.view.warnings.empty());
  // Looks while nothing plays change nothing.
  r.session.PlayBtnClick();
  const std::size_t calls = r.device.Calls.size();
  CheckProgressTimes(r, PlaybackEngine::kStallChecks * 2);
  EXPECT_EQ(r.device.Calls.size(), calls);
  EXPECT_TRUE(r.view.warnings.empty());
}

TEST(PlaybackEngineProgress, TheFirstBlockMayTakeLonger) {
  FakeSessionRig r;
  r.engine.SetStopBound(std::chrono::milliseconds(20));
  Streaming(r);
  r.device.KeepHeaders = true;  // nothing has come back yet
  CheckProgressTimes(r, PlaybackEngine::kFirstBlockChecks - 1);
  EXPECT_TRUE(r.engine.Playing());
  EXPECT_TRUE(r.view.warnings.empty());
  r.engine.CheckProgress();
  EXPECT_FALSE(r.engine.Playing());
  EXPECT_EQ(r.view.WarningKinds(), Kinds{Kind::kDeviceStalled});
}

TEST(PlaybackEngineProgress, TheEventLoopStopsAStalledDeviceOnItsOwn) {
  FakeSessionRig r;
  r.engine.SetStopBound(std::chrono::milliseconds(20));
  Streaming(r);
  PlayBlocks(r, 1);
  r.device.KeepHeaders = true;
  testsupport::Loop().RunFor(std::chrono::milliseconds(10'000),
                             [&r] { return !r.engine.Playing(); });
  EXPECT_FALSE(r.engine.Playing());
  EXPECT_EQ(r.view.WarningKinds(), Kinds{Kind::kDeviceStalled});
  EXPECT_EQ(r.view.Caption(), kStart);
}

}  // namespace
