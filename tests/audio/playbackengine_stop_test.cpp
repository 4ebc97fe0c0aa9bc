// The engine against the fake device around a stop: the situations the tables do not reach.
#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <vector>

#include "enginesteps.h"
#include "support/cputime.h"
#include "support/pollloop.h"

using testsupport::CpuSeconds;

using namespace enginesteps;

namespace {

// An engine's observer that notes nothing.
struct SilentObserver : PlaybackObserver {
  void PlayingChanged(bool) override {}
  void PlaybackFailed(Failure, MMRESULT) override {}
};

TEST(PlaybackEngineStop, StartWhilePlayingStopsThenOpensAgain) {
  FakeSessionRig r;
  Streaming(r);
  const HWAVEOUT first = r.engine.FWaveOut();
  r.engine.StartSound();
  EXPECT_FALSE(r.device.IsOpen(first));
  ASSERT_EQ(r.device.CountOf(Op::Open), 2u);
  // The second open comes after the first device's close notification was handled.
  EXPECT_EQ(r.trace.back().msg, MM_WOM_CLOSE);
  EXPECT_EQ(r.device.Calls.back().op, Op::Open);
  EXPECT_EQ(r.view.captions, (std::vector<Button>{kStop, kStart, kStop}));
  EXPECT_TRUE(r.engine.Playing());
  EXPECT_NE(r.engine.FWaveOut(), first);
}

TEST(PlaybackEngineStop, StopWhenNothingPlaysTouchesNothing) {
  FakeSessionRig r;
  r.engine.StopSound();
  IdleAfterStop(r);
  const std::size_t calls = r.device.Calls.size();
  const std::size_t captions = r.view.captions.size();
  const EngineState state = r.State();
  r.engine.StopSound();
  EXPECT_EQ(r.device.Calls.size(), calls);
  EXPECT_EQ(r.view.captions.size(), captions);
  EXPECT_EQ(r.State(), state);
}

TEST(PlaybackEngineStop, BothHeadersInCirculationGiveTwoDonesAndOneClose) {
  // Whichever way the headers stand: both with the device, or one done already waiting.
  for (const int waiting : {0, 1, 2}) {
    FakeSessionRig r;
    Streaming(r);
    PlayBlocks(r, 5);
    for (int i = 0; i < waiting; ++i) r.device.PlayOldest();
    const std::size_t from = r.trace.size();
    r.session.PlayBtnClick();
    EXPECT_EQ(r.CountHandled(MM_WOM_DONE, from), 2u) << waiting;
    EXPECT_EQ(r.CountHandled(MM_WOM_CLOSE, from), 1u) << waiting;
    EXPECT_EQ(r.trace.back().msg, MM_WOM_CLOSE) << waiting;
  }
}

TEST(PlaybackEngineStop, WaitingDoneClosesTheDeviceAndIsNotRefilled) {
  FakeSessionRig r;
  Streaming(r);
  r.device.PlayOldest();  // header 1 came back; its done waits
  const std::size_t calls = r.device.Calls.size();
  const std::size_t from = r.trace.size();
  const HWAVEOUT handle = r.engine.FWaveOut();
  r.session.PlayBtnClick();
  const FakeSessionRig::Handled& first = r.trace[from];
  EXPECT_EQ(first.lParam, reinterpret_cast<intptr_t>(r.engine.FWaveHdr1()));
  EXPECT_EQ(r.device.Calls[first.firstCall].op, Op::Reset);
  EXPECT_EQ(r.device.Calls[first.firstCall + 1].op, Op::Close);
  EXPECT_EQ(r.device.Calls[first.firstCall + 1].result, MMSYSERR_NOERROR);
  EXPECT_TRUE(WrittenHeaders(r, calls).empty());
  ExpectIdleAfterStop(r, handle);
}

TEST(PlaybackEngineStop, StartStopStartReusesHeadersAndBuffers) {
  FakeSessionRig r;
  const PWaveHdr h1 = r.engine.FWaveHdr1();
  const PWaveHdr h2 = r.engine.FWaveHdr2();
  const int16_t* b1 = r.synth.WaveBuf1.data();
  const int16_t* b2 = r.synth.WaveBuf2.data();
  IdleAfterStop(r);
  // Whatever the headers hold now, the next open notification sets every field again.
  h1->dwUser = 77;
  h1->dwLoops = 3;
  h2->dwBytesRecorded = 9;
  h2->lpNext = h1;
  const uint64_t expected = NextBlockHash(r.synth);
  const std::size_t calls = r.device.Calls.size();
  Streaming(r);
  EXPECT_EQ(r.engine.FWaveHdr1(), h1);
  EXPECT_EQ(r.engine.FWaveHdr2(), h2);
  EXPECT_EQ(r.synth.WaveBuf1.data(), b1);
  EXPECT_EQ(r.synth.WaveBuf2.data(), b2);
  EXPECT_EQ(h1->lpData, reinterpret_cast<const char*>(b1));
  EXPECT_EQ(h2->lpData, reinterpret_cast<const char*>(b2));
  EXPECT_EQ(h1->dwUser, 0u);
  EXPECT_EQ(h1->dwLoops, 0u);
  EXPECT_EQ(h2->dwBytesRecorded, 0u);
  EXPECT_EQ(h2->lpNext, nullptr);
  // The new stream goes on from the phase where the last rendered block ended.
  const auto written = WrittenHeaders(r, calls);
  ASSERT_EQ(written.size(), 2u);
  for (std::size_t i = calls; i < r.device.Calls.size(); ++i) {
    if (r.device.Calls[i].op == Op::Write) {
      EXPECT_EQ(r.device.Calls[i].dataHash, expected);
      break;
    }
  }
  // Right after the open notification the device holds two blocks: 2 × 17200 samples.
  std::size_t samples = 0;
  for (PWaveHdr h : r.device.QueueOf(r.engine.FWaveOut())) samples += h->dwBufferLength / 2;
  EXPECT_EQ(samples, 34400u);
}

TEST(PlaybackEngineStop, NeverReturningDeviceEndsWithinTheBoundAndTheWaitSleeps) {
  FakeSessionRig r;
  EXPECT_EQ(r.engine.StopBound(), std::chrono::milliseconds(1000));
  Streaming(r);
  r.device.KeepHeaders = true;
  const HWAVEOUT handle = r.engine.FWaveOut();
  const double cpu = CpuSeconds();
  const auto started = std::chrono::steady_clock::now();
  r.session.PlayBtnClick();
  const double waited =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const double used = CpuSeconds() - cpu;
  EXPECT_FALSE(r.engine.Playing());
  EXPECT_TRUE(r.engine.ShutOff());
  EXPECT_TRUE(r.engine.Closed());
  EXPECT_EQ(r.engine.FWaveOut(), HWAVEOUT{});
  EXPECT_EQ(r.view.Caption(), kStart);
  // It waited for the device (it could not know better) and slept meanwhile: a spinning wait
  // would use the whole second of processor time.
  EXPECT_GE(waited, 0.9);
  EXPECT_LT(used, 0.5 * waited);
  // Afterwards the next start opens a new device.
  r.device.KeepHeaders = false;
  Streaming(r);
  EXPECT_NE(r.engine.FWaveOut(), handle);
  EXPECT_EQ(r.device.HeldBy(r.engine.FWaveOut()), 2u);
}

TEST(PlaybackEngineStop, LateNotificationsOfAGivenUpDeviceAreIgnored) {
  FakeSessionRig r;
  r.engine.SetStopBound(std::chrono::milliseconds(0));
  Streaming(r);
  r.device.KeepHeaders = true;
  const HWAVEOUT old = r.engine.FWaveOut();
  r.session.PlayBtnClick();
  r.device.KeepHeaders = false;
  Streaming(r);
  const HWAVEOUT current = r.engine.FWaveOut();
  ASSERT_NE(current, old);
  const std::size_t calls = r.device.Calls.size();
  // The old device wakes up and gives its headers back; then a stray close of it arrives.
  ASSERT_TRUE(r.device.ReturnHeld(old));
  r.queue.Post(&r.engine, MM_WOM_CLOSE, HandleParam(old), 0);
  r.queue.DeliverPending();
  EXPECT_EQ(r.device.Calls.size(), calls);
  EXPECT_EQ(r.engine.FWaveOut(), current);
  EXPECT_TRUE(r.engine.Playing());
  EXPECT_EQ(r.device.HeldBy(current), 2u);
  // The current stream goes on normally.
  r.device.PlayOldest();
  r.queue.DeliverPending();
  EXPECT_EQ(r.device.HeldBy(current), 2u);
}

TEST(PlaybackEngineStop, DeviceFailingWhileStreamingLeavesTheEngineStoppableAndRestartable) {
  FakeSessionRig r;
  r.engine.SetStopBound(std::chrono::milliseconds(20));
  Streaming(r);
  PlayBlocks(r, 2);
  // The sound server goes away: nothing plays, nothing comes back, nothing opens.
  r.device.KeepHeaders = true;
  r.device.RefuseWrites = true;
  r.device.FailOpen = true;
  r.session.PlayBtnClick();
  EXPECT_FALSE(r.engine.Playing());
  EXPECT_EQ(r.engine.FWaveOut(), HWAVEOUT{});
  EXPECT_TRUE(r.engine.Closed());
  r.session.PlayBtnClick();
  EXPECT_EQ(r.view.WarningKinds(), Kinds{Kind::kDeviceOpen});
  EXPECT_FALSE(r.engine.Playing());
  // It comes back: the next start plays again.
  r.device.KeepHeaders = false;
  r.device.RefuseWrites = false;
  r.device.FailOpen = false;
  Streaming(r);
  EXPECT_TRUE(r.engine.Playing());
  EXPECT_EQ(r.device.HeldBy(r.engine.FWaveOut()), 2u);
}

TEST(PlaybackEngineStop, DestroyingTheEngineReleasesAnOpenDevice) {
  MessageQueue queue(testsupport::Loop());
  FakeWaveOut device(queue);
  Synthesizer synth;
  synth.BuildSynthTab();
  SilentObserver observer;
  HWAVEOUT handle = 0;
  {
    PlaybackEngine engine(synth, device, queue, observer);
    engine.StartSound();
    queue.DeliverPending();
    handle = engine.FWaveOut();
    ASSERT_TRUE(device.IsOpen(handle));
  }
  EXPECT_FALSE(device.IsOpen(handle));
  EXPECT_FALSE(queue.HasPending());  // nothing left addressed to the engine that went away
}

}  // namespace
