// Random sequences of what the user and the device can do, from a fixed generator start so that
// every run is the same; the engine's invariants are checked after every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <random>
#include <sstream>

#include "support/sessionrig.h"

namespace {

using Op = FakeWaveOut::Op;
using Kind = SessionView::Warning::Kind;

// All sequences draw from one generator that is seeded once, so one extra or missing draw anywhere
// changes every step after it.
constexpr uint64_t kGeneratorStart = 0x2bd1'7a3c'5e90'4f11ull;
constexpr int kSequences = 2000;
constexpr int kMaxSteps = 40;

// An action is drawn only if kWeights gives it a weight; it also needs a case in Step and a word
// in NameOf.
enum class Action {
  Click,
  Rebuild,
  Save,
  CloseWindow,
  Deliver,
  DevicePlaysOne,
  DevicePlaysTwo,
  ToggleKeepHeaders,
  ToggleRefuseWrites,
  ToggleFailOpen,
  SetFailPrepare,
  GivenUpDeviceWakes,
  DeviceLost,
  ProgressCheck,
};

// The words make up the history printed on a failure. They leave out the values drawn inside a
// step, such as a new frequency, so repeating a failure takes a run from the same generator start.
const char* NameOf(Action action) {
  switch (action) {
    case Action::Click:
      return "click";
    case Action::Rebuild:
      return "rebuild";
    case Action::Save:
      return "save";
    case Action::CloseWindow:
      return "close";
    case Action::Deliver:
      return "deliver";
    case Action::DevicePlaysOne:
      return "play1";
    case Action::DevicePlaysTwo:
      return "play2";
    case Action::ToggleKeepHeaders:
      return "keep";
    case Action::ToggleRefuseWrites:
      return "refuse";
    case Action::ToggleFailOpen:
      return "failopen";
    case Action::SetFailPrepare:
      return "failprepare";
    case Action::GivenUpDeviceWakes:
      return "stale";
    case Action::DeviceLost:
      return "lost";
    case Action::ProgressCheck:
      return "check";
  }
  return "?";
}

// Weights: the user and the device act often, the failure switches now and then.
const std::pair<Action, int> kWeights[] = {
    {Action::Click, 5},          {Action::Rebuild, 2},           {Action::Save, 2},
    {Action::CloseWindow, 1},    {Action::Deliver, 4},           {Action::DevicePlaysOne, 6},
    {Action::DevicePlaysTwo, 2}, {Action::ToggleKeepHeaders, 1}, {Action::ToggleRefuseWrites, 1},
    {Action::ToggleFailOpen, 1}, {Action::SetFailPrepare, 1},    {Action::GivenUpDeviceWakes, 1},
    {Action::DeviceLost, 1},     {Action::ProgressCheck, 3},
};

// Runs one sequence on a fresh rig and predicts what the engine must do. Step performs an action,
// then Track reads the new device calls and handled notifications into the model's own counts, and
// the two checks compare the engine with them. A second synthesizer renders the same tone beside
// the engine's, one block for each block written or saved, so a skipped, repeated or wrongly
// rendered block shows up as a difference.
class Model {
 public:
  Model() {
    // With no waiting time, a device that keeps its headers is given up at once; otherwise the
    // many stops in these sequences would each wait out the bound.
    rig_.engine.SetStopBound(std::chrono::milliseconds(0));
    reference_.BuildSynthTab();
  }

  // Runs one step; false when the window has been destroyed and the sequence ends.
  bool Step(Action action, std::mt19937_64& rng) {
    switch (action) {
      case Action::Click:
        UserInput();
        Stopping([&] { rig_.session.PlayBtnClick(); }, /*startsIfIdle=*/true);
        break;
      case Action::Rebuild: {
        UserInput();
        // One rebuild in three changes the frequency, to 256 + 0..1024, that is 256 to 1280; the
        // others set one harmonic to a level from 0 to 100. Both synthesizers get the same value.
        if (rng() % 3 == 0) {
          const int freq = 256 + static_cast<int>(rng() % 1025);
          rig_.synth.BaseFreq = reference_.BaseFreq = freq;
        } else {
          const int index = kLowHarmonic + static_cast<int>(rng() % kHarmonicCount);
          const int level = static_cast<int>(rng() % 101);
          rig_.synth.Amp[index] = reference_.Amp[index] = level;
        }
        Stopping([&] { rig_.session.Rebuild(); }, false);
        // Rebuilt only after Stopping has tracked the device calls, so a block written before or
        // during the stop is still compared with the old table.
        reference_.BuildSynthTab();
        break;
      }
      case Action::Save:
        UserInput();
        Stopping([&] { rig_.Save(); }, false);
        // The save renders a block too, so the reference has to move on by one block here, or
        // every later written block would seem to break the tone.
        ExpectNextBlock(rig_.synth.WaveBuf1, "saved block");
        break;
      case Action::CloseWindow:
        UserInput();
        Stopping([&] { rig_.session.FormClose(); }, false);
        EXPECT_TRUE(rig_.engine.ShutOff());
        if (rng() % 4 == 0) {
          // Read before FormDestroy, to show that FormClose alone had already let go of the
          // device.
          const HWAVEOUT handle = rig_.engine.FWaveOut();
          rig_.session.FormDestroy();
          EXPECT_EQ(handle, HWAVEOUT{});  // the close stopped everything first
          EXPECT_EQ(rig_.engine.FWaveHdr1(), nullptr);
          EXPECT_EQ(rig_.engine.FWaveHdr2(), nullptr);
          // Leaves before the checks below: the headers are gone now, and CheckInvariants would
          // read through them.
          return false;
        }
        break;
      case Action::Deliver:
        rig_.queue.DeliverPending();
        break;
      case Action::DevicePlaysOne:
        // Only the device's side moves here. The done notification waits in the queue until a
        // Deliver step or the next user action.
        rig_.device.PlayOldest();
        break;
      case Action::DevicePlaysTwo:
        rig_.device.PlayOldest();
        rig_.device.PlayOldest();
        break;
      case Action::ToggleKeepHeaders:
        rig_.device.KeepHeaders = !rig_.device.KeepHeaders;
        break;
      case Action::ToggleRefuseWrites:
        rig_.device.RefuseWrites = !rig_.device.RefuseWrites;
        break;
      case Action::ToggleFailOpen:
        rig_.device.FailOpen = !rig_.device.FailOpen;
        break;
      case Action::SetFailPrepare:
        rig_.device.FailPrepareOf = static_cast<int>(rng() % 3);
        break;
      case Action::GivenUpDeviceWakes:
        // An open handle that is not the engine's belongs to a device it has let go. One such
        // device per step gives its headers back, and the late notifications must not disturb a
        // newer stream.
        for (HWAVEOUT handle : rig_.device.OpenHandles()) {
          if (handle != rig_.engine.FWaveOut()) {
            rig_.device.ReturnHeld(handle);
            break;
          }
        }
        break;
      case Action::DeviceLost:
        rig_.device.Lose();
        break;
      case Action::ProgressCheck:
        // Counted before the call, because this very look may be the one that reports the stall,
        // and CheckFailures then expects the count to include it.
        if (rig_.engine.Playing() && !rig_.engine.ShutOff() && blocksOut_) ++checksWithoutDone_;
        rig_.engine.CheckProgress();
        break;
    }
    // Track goes first, since both checks read the counts it brings up to date.
    Track();
    CheckFailures();
    CheckInvariants();
    return true;
  }

 private:
  // Waiting notifications are handled before user input.
  void UserInput() {
    // A failure found during this delivery must be checked before the action runs: a click would
    // start playback again, and the engine would no longer look stopped.
    rig_.queue.DeliverPending();
    Track();
    CheckFailures();
  }

  // Runs an action that stops a running playback (and, for a click when idle, starts one),
  // and checks how the stop went.
  template <class F>
  void Stopping(F&& act, bool startsIfIdle) {
    // Everything is noted before the action, which clears the engine's handle and adds to the
    // trace. The count of circulating headers is current because UserInput has just run Track.
    const bool wasPlaying = rig_.engine.Playing();
    const HWAVEOUT handle = rig_.engine.FWaveOut();
    const int circulating = circulation_[handle];
    const std::size_t traceFrom = rig_.trace.size();
    const std::size_t warnings = rig_.view.warnings.size();
    const bool failOpen = rig_.device.FailOpen;
    act();
    Track();
    if (wasPlaying) {
      // Whatever the device did, the stop has ended as a stop must.
      EXPECT_FALSE(rig_.engine.Playing());
      EXPECT_TRUE(rig_.engine.ShutOff());
      EXPECT_TRUE(rig_.engine.Closed());
      EXPECT_EQ(rig_.engine.FWaveOut(), HWAVEOUT{});
      EXPECT_EQ(rig_.view.Caption(), RecordingView::Button::kStart);
      // With both headers accepted by the device, circulating is 2 and the stop must show two
      // dones and one close. After a failed prepare only one header circulates, and one done is
      // right.
      std::size_t dones = 0;
      std::size_t closes = 0;
      for (std::size_t i = traceFrom; i < rig_.trace.size(); ++i) {
        if (rig_.trace[i].handle != handle) continue;
        dones += rig_.trace[i].msg == MM_WOM_DONE ? 1 : 0;
        closes += rig_.trace[i].msg == MM_WOM_CLOSE ? 1 : 0;
      }
      if (rig_.device.IsOpen(handle)) {
        // Only a device that kept its headers can stay open; the engine gave it up.
        EXPECT_TRUE(rig_.device.KeepHeaders);
        EXPECT_GT(rig_.device.HeldBy(handle), 0u);
      } else if (circulating > 0 && !rig_.device.KeepHeaders) {
        // The device closed through its notifications: one done per header in circulation.
        EXPECT_EQ(dones, static_cast<std::size_t>(circulating));
        EXPECT_EQ(closes, 1u);
      }
    } else if (startsIfIdle) {
      if (failOpen) {
        EXPECT_EQ(rig_.view.warnings.size(), warnings + 1);
        EXPECT_FALSE(rig_.engine.Playing());
      } else {
        // The engine counts as playing as soon as the open succeeds; the queue is not delivered
        // here first.
        EXPECT_TRUE(rig_.engine.Playing());
        EXPECT_FALSE(rig_.engine.ShutOff());
        EXPECT_NE(rig_.engine.FWaveOut(), HWAVEOUT{});
      }
    } else {
      // UserInput has emptied the queue, so an action on an idle engine must not cause a single
      // notification to be handled.
      EXPECT_EQ(rig_.trace.size(), traceFrom);
    }
  }

  // Follows the device calls and the handled notifications: which handle was opened last, how
  // many headers circulate, and whether each written block continues the tone.
  void Track() {
    // calls_ and trace_ remember how far the logs have been read, so Track may run several times
    // in a step and still count each entry once.
    for (; calls_ < rig_.device.Calls.size(); ++calls_) {
      const FakeWaveOut::Call& call = rig_.device.Calls[calls_];
      if (call.op == Op::Open && call.result == MMSYSERR_NOERROR) lastOpened_ = call.handle;
      if (call.op == Op::Write || call.op == Op::Prepare) {
        EXPECT_NE(call.result, WAVERR_STILLPLAYING) << "a header was handed over twice";
      }
      if (call.op == Op::Write) {
        EXPECT_EQ(call.handle, lastOpened_);
        // The reference renders a block for every write, even a refused one, because the engine
        // had already rendered the data it handed over. The hash covers 17200 samples of 2 bytes,
        // 34400 bytes.
        PAudio block(static_cast<std::size_t>(reference_.MaxWaveBufSize));
        reference_.FillWaveBuf(block);
        EXPECT_EQ(call.dataHash,
                  FakeWaveOut::HashOf(reinterpret_cast<const char*>(block.data()), 34400))
            << "written block does not continue the tone";
        if (call.result == MMSYSERR_NOERROR) ++circulation_[call.handle];
        // An unprepared header is the result of a failed prepare, after which the engine plays on
        // with the other one, so it does not count as the device refusing a block.
        if (call.result != MMSYSERR_NOERROR && call.result != WAVERR_UNPREPARED) {
          refusedWrite_ = true;
        }
      }
    }
    for (; trace_ < rig_.trace.size(); ++trace_) {
      const FakeSessionRig::Handled& handled = rig_.trace[trace_];
      if (handled.msg == MM_WOM_DONE) --circulation_[handled.handle];
      if (handled.msg == MM_WOM_DONE && handled.before.playing && !handled.before.shutOff) {
        checksWithoutDone_ = 0;
        blockBack_ = true;
      }
      // If the first block is refused, the engine has already stopped when the open notification
      // returns, and the watch does not begin.
      if (handled.msg == MM_WOM_OPEN && handled.handle == handled.before.waveOut &&
          handled.after.playing && !handled.after.shutOff) {
        // The engine watches for blocks coming back from its open notification on.
        checksWithoutDone_ = 0;
        blocksOut_ = true;
        blockBack_ = false;
      }
      if (handled.msg == MM_WOM_OPEN) headersSetUp_ = true;
    }
  }

  // A failure found while playing ends as a stop ends, and only for its cause: a block the
  // device refused, or the last of kStallChecks looks in a row without a block back
  // (kFirstBlockChecks before the first one came back).
  void CheckFailures() {
    for (std::size_t i = warningsSeen_; i < rig_.view.warnings.size(); ++i) {
      const auto kind = rig_.view.warnings[i].kind;
      // The other warnings are left out: after a failed prepare, for instance, playback goes on.
      if (kind != Kind::kDeviceLost && kind != Kind::kDeviceStalled) continue;
      EXPECT_FALSE(rig_.engine.Playing());
      EXPECT_TRUE(rig_.engine.ShutOff());
      EXPECT_TRUE(rig_.engine.Closed());
      EXPECT_EQ(rig_.engine.FWaveOut(), HWAVEOUT{});
      EXPECT_EQ(rig_.view.Caption(), RecordingView::Button::kStart);
      if (kind == Kind::kDeviceStalled) {
        // The count must match exactly, so a stall reported one look too early fails just like one
        // reported too late.
        EXPECT_EQ(checksWithoutDone_,
                  blockBack_ ? PlaybackEngine::kStallChecks : PlaybackEngine::kFirstBlockChecks);
      } else {
        EXPECT_TRUE(refusedWrite_) << "reported lost without a refused block";
        EXPECT_NE(rig_.view.warnings[i].deviceResult, MMSYSERR_NOERROR);
      }
    }
    warningsSeen_ = rig_.view.warnings.size();
    if (!rig_.engine.Playing()) {
      checksWithoutDone_ = 0;
      blocksOut_ = false;
    }
    // Cleared at each check, so a refused block can explain only a warning that appears before the
    // next one.
    refusedWrite_ = false;
  }

  void ExpectNextBlock(const PAudio& actual, const char* what) {
    PAudio block(static_cast<std::size_t>(reference_.MaxWaveBufSize));
    reference_.FillWaveBuf(block);
    // Reads as many samples from actual as the block has, so actual must be at least that long.
    EXPECT_TRUE(std::equal(block.begin(), block.end(), actual.begin())) << what;
  }

  void CheckInvariants() {
    const PlaybackEngine& e = rig_.engine;
    EXPECT_EQ(rig_.view.Caption(),
              e.Playing() ? RecordingView::Button::kStop : RecordingView::Button::kStart);
    if (e.Playing()) {
      EXPECT_FALSE(e.ShutOff());
      EXPECT_NE(e.FWaveOut(), HWAVEOUT{});
      EXPECT_TRUE(rig_.device.IsOpen(e.FWaveOut()));
    }
    if (e.FWaveOut() != 0) {
      EXPECT_EQ(e.FWaveOut(), lastOpened_);
      // Held from the open until its close notification has been handled.
      if (!rig_.device.IsOpen(e.FWaveOut())) {
        EXPECT_TRUE(rig_.queue.HasPending());
      }
      const auto held = rig_.device.QueueOf(e.FWaveOut());
      EXPECT_LE(held.size(), 2u);
      if (held.size() == 2) {
        EXPECT_NE(held[0], held[1]);
      }
      // A header circulates from its accepted write until its done is handled. When the device has
      // played one of two, it holds 1 but 2 still circulate; handling the done makes that 1, and
      // the refill 2 again.
      EXPECT_GE(circulation_[e.FWaveOut()], 0);
      EXPECT_LE(circulation_[e.FWaveOut()], 2);
    }
    // The header fields are filled in by the open notification, so they mean nothing before the
    // first one.
    if (headersSetUp_) {
      EXPECT_EQ(e.FWaveHdr1()->lpData, reinterpret_cast<char*>(rig_.synth.WaveBuf1.data()));
      EXPECT_EQ(e.FWaveHdr2()->lpData, reinterpret_cast<char*>(rig_.synth.WaveBuf2.data()));
      EXPECT_EQ(e.FWaveHdr1()->dwBufferLength, 34400u);
      EXPECT_EQ(e.FWaveHdr2()->dwBufferLength, 34400u);
    }
    EXPECT_EQ(rig_.synth.WaveBuf1.size(), 17200u);
    EXPECT_EQ(rig_.synth.WaveBuf2.size(), 17200u);
  }

  FakeSessionRig rig_;
  // Must render exactly as many blocks as the rig's synthesizer, in the same order.
  Synthesizer reference_;
  std::size_t calls_ = 0;
  std::size_t trace_ = 0;
  HWAVEOUT lastOpened_ = 0;
  bool headersSetUp_ = false;
  std::map<HWAVEOUT, int> circulation_;
  int checksWithoutDone_ = 0;
  bool refusedWrite_ = false;
  bool blocksOut_ = false;
  // Chooses which limit a stall is measured against: the longer wait for a first block, or
  // kStallChecks.
  bool blockBack_ = false;
  std::size_t warningsSeen_ = 0;
};

TEST(PlaybackEngineModel, RandomSequencesKeepTheInvariants) {
  std::mt19937_64 rng(kGeneratorStart);
  int total = 0;
  for (const auto& weight : kWeights) total += weight.second;
  int stepsRun = 0;
  for (int sequence = 0; sequence < kSequences; ++sequence) {
    Model model;
    const int steps = 1 + static_cast<int>(rng() % kMaxSteps);
    std::ostringstream history;
    for (int step = 0; step < steps; ++step) {
      // The weights add up to 31. A pick of 6 passes Click (6 - 5 = 1) and lands on Rebuild, as 1
      // is below its weight of 2.
      int pick = static_cast<int>(rng() % static_cast<uint64_t>(total));
      Action action = kWeights[0].first;
      for (const auto& weight : kWeights) {
        if (pick < weight.second) {
          action = weight.first;
          break;
        }
        pick -= weight.second;
      }
      history << NameOf(action) << ' ';
      const bool goesOn = model.Step(action, rng);
      ++stepsRun;
      // The model's expectations do not end the test themselves. Stopping at the first failing
      // step keeps the last word of the history the action that broke something.
      if (::testing::Test::HasFailure()) {
        FAIL() << "sequence " << sequence << ", after: " << history.str();
      }
      if (!goesOn) break;
    }
  }
  // Guards against sequences that end too soon to test much. Lengths of 1 to 40 average 20.5,
  // about 41000 steps in all, less those cut off by a destroyed window; at least 20001 must have
  // run.
  EXPECT_GT(stepsRun, kSequences * 10);
}

}  // namespace
