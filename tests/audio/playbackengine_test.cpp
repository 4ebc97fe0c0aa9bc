// The engine against the fake device: every transition and every failure, as tables of cases,
// then the situations around a stop that the tables do not reach.
#include <gtest/gtest.h>
#include <time.h>

#include <QCoreApplication>
#include <QObject>
#include <chrono>
#include <functional>
#include <string>

#include "support/eventloop.h"
#include "support/sessionrig.h"

using testsupport::CpuSeconds;

namespace {

using Op = FakeWaveOut::Op;
using Button = RecordingView::Button;
using Kind = SessionView::Warning::Kind;
constexpr Button kStart = Button::kStart;
constexpr Button kStop = Button::kStop;
using Kinds = std::vector<Kind>;

// An engine's observer that notes nothing.
struct SilentObserver : PlaybackObserver {
  void PlayingChanged(bool) override {}
  void PlaybackFailed(Failure, MMRESULT) override {}
};

// Where a case starts; each step drives the engine the way the event loop would.
void Opening(SessionRig& r) {
  r.session.PlayBtnClick();
}
void Streaming(SessionRig& r) {
  Opening(r);
  r.queue.DeliverPending();
}
void IdleAfterStop(SessionRig& r) {
  Streaming(r);
  r.session.PlayBtnClick();
}

// What a test remembers from before the event.
struct Before {
  std::size_t calls;
  std::size_t captions;
  std::size_t trace;
  EngineState state;
  HWAVEOUT handle;
  uint64_t nextBlock;
  uint64_t blockAfter;
};

std::vector<FakeWaveOut::Call> CallsSince(const SessionRig& r, std::size_t from) {
  return {r.device.Calls.begin() + static_cast<std::ptrdiff_t>(from), r.device.Calls.end()};
}

// The handlers run during the stop that the act began, in order.
std::vector<SessionRig::Handled> HandledSince(const SessionRig& r, std::size_t from) {
  return {r.trace.begin() + static_cast<std::ptrdiff_t>(from), r.trace.end()};
}

void ExpectIdleAfterStop(const SessionRig& r, HWAVEOUT handle) {
  EXPECT_FALSE(r.engine.Playing);
  EXPECT_TRUE(r.engine.ShutOff);
  EXPECT_TRUE(r.engine.Closed);
  EXPECT_EQ(r.engine.FWaveOut, 0);
  EXPECT_EQ(r.view.Caption(), kStart);
  EXPECT_FALSE(r.device.IsOpen(handle));
  EXPECT_FALSE(r.queue.HasPending());
}

// The stop that began with the act, seen from its notifications: reset first; the first done
// closes; later dones reset and close a closed handle; the close notification ends it.
void ExpectStopSequence(const SessionRig& r, const Before& before) {
  const auto calls = CallsSince(r, before.calls);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].op, Op::Reset);
  EXPECT_EQ(calls[0].handle, before.handle);
  EXPECT_EQ(r.view.captions.back(), kStart);
  const auto handled = HandledSince(r, before.trace);
  ASSERT_EQ(handled.size(), 3u);
  // Flags are set after the reset call; its notifications are handled only in the wait.
  EXPECT_EQ(handled[0].before, (EngineState{false, true, false, before.handle}));
  EXPECT_EQ(handled[0].msg, MM_WOM_DONE);
  EXPECT_EQ(handled[1].msg, MM_WOM_DONE);
  EXPECT_EQ(handled[2].msg, MM_WOM_CLOSE);
}

struct TransitionCase {
  std::string name;
  std::function<void(SessionRig&)> arrange;
  std::function<void(SessionRig&)> act;
  std::function<void(SessionRig&, const Before&)> check;
};

void PrintTo(const TransitionCase& c, std::ostream* os) {
  *os << c.name;
}

class Transitions : public ::testing::TestWithParam<TransitionCase> {};

TEST_P(Transitions, Row) {
  const TransitionCase& c = GetParam();
  SessionRig r;
  c.arrange(r);
  const Before before{
      r.device.Calls.size(), r.view.captions.size(), r.trace.size(),           r.State(),
      r.engine.FWaveOut,     NextBlockHash(r.synth), NextBlockHash(r.synth, 1)};
  c.act(r);
  c.check(r, before);
}

const TransitionCase kTransitions[] = {
    {"IdleClickOpenSucceeds", [](SessionRig&) {}, [](SessionRig& r) { r.session.PlayBtnClick(); },
     [](SessionRig& r, const Before&) {
       EXPECT_EQ(r.view.captions, std::vector<Button>{kStop});
       ASSERT_EQ(r.device.Calls.size(), 1u);
       const FakeWaveOut::Call& open = r.device.Calls[0];
       EXPECT_EQ(open.op, Op::Open);
       EXPECT_EQ(open.deviceId, 0u);
       EXPECT_EQ(std::memcmp(&open.format, &r.synth.FWaveFmt, sizeof(tWAVEFORMATEX)), 0);
       EXPECT_EQ(open.target, static_cast<MessageTarget*>(&r.engine));
       EXPECT_EQ(open.instance, 0u);
       EXPECT_EQ(open.flags, CALLBACK_WINDOW);
       EXPECT_EQ(r.engine.FWaveOut, open.handle);
       EXPECT_NE(r.engine.FWaveOut, 0);
       EXPECT_TRUE(r.engine.Playing);
       EXPECT_FALSE(r.engine.ShutOff);
       // Opening: nothing written yet, the open notification waits.
       EXPECT_TRUE(r.queue.HasPending());
       EXPECT_TRUE(r.trace.empty());
     }},
    {"IdleClickOpenFails",
     [](SessionRig& r) {
       r.device.FailOpen = true;
       r.engine.ShutOff = true;
     },
     [](SessionRig& r) { r.session.PlayBtnClick(); },
     [](SessionRig& r, const Before&) {
       EXPECT_EQ(r.view.captions, (std::vector<Button>{kStop, kStart}));
       EXPECT_EQ(r.view.WarningKinds(), Kinds{Kind::kDeviceOpen});
       EXPECT_FALSE(r.engine.Playing);
       EXPECT_TRUE(r.engine.ShutOff);  // unchanged
       EXPECT_EQ(r.engine.FWaveOut, 0);
       ASSERT_EQ(r.device.Calls.size(), 1u);
       EXPECT_NE(r.device.Calls[0].result, MMSYSERR_NOERROR);
       EXPECT_FALSE(r.queue.HasPending());
     }},
    {"OpeningOpenNotification", Opening, [](SessionRig& r) { r.queue.DeliverPending(); },
     [](SessionRig& r, const Before& before) {
       for (PWaveHdr h : {r.engine.FWaveHdr1, r.engine.FWaveHdr2}) {
         EXPECT_EQ(h->dwBufferLength, 34400u);
         EXPECT_EQ(h->dwBytesRecorded, 0u);
         EXPECT_EQ(h->dwUser, 0u);
         EXPECT_EQ(h->dwLoops, 0u);
         EXPECT_EQ(h->lpNext, nullptr);
         EXPECT_EQ(h->reserved, 0u);
       }
       EXPECT_EQ(r.engine.FWaveHdr1->lpData, reinterpret_cast<char*>(r.synth.WaveBuf1.data()));
       EXPECT_EQ(r.engine.FWaveHdr2->lpData, reinterpret_cast<char*>(r.synth.WaveBuf2.data()));
       const auto calls = CallsSince(r, before.calls);
       ASSERT_EQ(calls.size(), 4u);
       const Op ops[] = {Op::Prepare, Op::Write, Op::Prepare, Op::Write};
       const PWaveHdr headers[] = {r.engine.FWaveHdr1, r.engine.FWaveHdr1, r.engine.FWaveHdr2,
                                   r.engine.FWaveHdr2};
       for (std::size_t i = 0; i < 4; ++i) {
         EXPECT_EQ(calls[i].op, ops[i]) << i;
         EXPECT_EQ(calls[i].header, headers[i]) << i;
         EXPECT_EQ(calls[i].size, kWaveHdrSize) << i;
         EXPECT_EQ(calls[i].handle, before.handle) << i;
         EXPECT_EQ(calls[i].result, MMSYSERR_NOERROR) << i;
       }
       // Each buffer holds its block, complete, when the device receives it.
       EXPECT_EQ(calls[1].dataHash, before.nextBlock);
       EXPECT_EQ(calls[3].dataHash, before.blockAfter);
       EXPECT_EQ(r.device.QueueOf(before.handle),
                 (std::vector<PWaveHdr>{r.engine.FWaveHdr1, r.engine.FWaveHdr2}));
       EXPECT_TRUE(r.engine.Playing);
     }},
    {"StreamingDoneRefills",
     [](SessionRig& r) {
       Streaming(r);
       r.device.PlayOldest();
     },
     [](SessionRig& r) { r.queue.DeliverPending(); },
     [](SessionRig& r, const Before& before) {
       const auto calls = CallsSince(r, before.calls);
       ASSERT_EQ(calls.size(), 1u);
       EXPECT_EQ(calls[0].op, Op::Write);
       EXPECT_EQ(calls[0].header, r.engine.FWaveHdr1);
       EXPECT_EQ(calls[0].dataHash, before.nextBlock);
       EXPECT_EQ(r.device.QueueOf(before.handle),
                 (std::vector<PWaveHdr>{r.engine.FWaveHdr2, r.engine.FWaveHdr1}));
       EXPECT_EQ(r.State(), before.state);
     }},
    {"StreamingClickStops", Streaming, [](SessionRig& r) { r.session.PlayBtnClick(); },
     [](SessionRig& r, const Before& before) {
       ExpectStopSequence(r, before);
       ExpectIdleAfterStop(r, before.handle);
       EXPECT_EQ(r.device.CountOf(Op::Open), 1u);  // not restarted
     }},
    {"StreamingRebuildStops", Streaming,
     [](SessionRig& r) {
       r.synth.Amp[3] = 80;
       r.session.Rebuild();
     },
     [](SessionRig& r, const Before& before) {
       ExpectStopSequence(r, before);
       ExpectIdleAfterStop(r, before.handle);
     }},
    {"StreamingSaveStops", Streaming, [](SessionRig& r) { r.Save(); },
     [](SessionRig& r, const Before& before) {
       ExpectStopSequence(r, before);
       ExpectIdleAfterStop(r, before.handle);
       // The saved block continues from where the last written block ended.
       EXPECT_EQ(FakeWaveOut::HashOf(reinterpret_cast<const char*>(r.synth.WaveBuf1.data()), 34400),
                 before.nextBlock);
     }},
    {"StreamingWindowClosedStops", Streaming, [](SessionRig& r) { r.session.FormClose(); },
     [](SessionRig& r, const Before& before) {
       ExpectStopSequence(r, before);
       ExpectIdleAfterStop(r, before.handle);
     }},
    {"StoppingFirstDoneResetsAndCloses", Streaming, [](SessionRig& r) { r.session.PlayBtnClick(); },
     [](SessionRig& r, const Before& before) {
       const auto handled = HandledSince(r, before.trace);
       ASSERT_GE(handled.size(), 1u);
       const SessionRig::Handled& first = handled[0];
       ASSERT_EQ(first.endCall - first.firstCall, 2u);
       const FakeWaveOut::Call& reset = r.device.Calls[first.firstCall];
       const FakeWaveOut::Call& close = r.device.Calls[first.firstCall + 1];
       EXPECT_EQ(reset.op, Op::Reset);
       EXPECT_EQ(close.op, Op::Close);
       EXPECT_EQ(close.handle, before.handle);
       EXPECT_EQ(close.result, MMSYSERR_NOERROR);
       // Closing: the handle stays until the close notification.
       EXPECT_EQ(first.after, (EngineState{false, true, false, before.handle}));
     }},
    {"ClosingFurtherDoneIsRefused", Streaming, [](SessionRig& r) { r.session.PlayBtnClick(); },
     [](SessionRig& r, const Before& before) {
       const auto handled = HandledSince(r, before.trace);
       ASSERT_GE(handled.size(), 2u);
       const SessionRig::Handled& second = handled[1];
       ASSERT_EQ(second.endCall - second.firstCall, 2u);
       EXPECT_EQ(r.device.Calls[second.firstCall].op, Op::Reset);
       EXPECT_EQ(r.device.Calls[second.firstCall].result, MMSYSERR_INVALHANDLE);
       EXPECT_EQ(r.device.Calls[second.firstCall + 1].op, Op::Close);
       EXPECT_EQ(r.device.Calls[second.firstCall + 1].result, MMSYSERR_INVALHANDLE);
       EXPECT_EQ(second.after, second.before);
     }},
    {"ClosingCloseNotificationEndsStop", Streaming, [](SessionRig& r) { r.session.PlayBtnClick(); },
     [](SessionRig& r, const Before& before) {
       const auto handled = HandledSince(r, before.trace);
       ASSERT_EQ(handled.size(), 3u);
       const SessionRig::Handled& close = handled[2];
       ASSERT_EQ(close.endCall - close.firstCall, 2u);
       for (std::size_t i = 0; i < 2; ++i) {
         const FakeWaveOut::Call& call = r.device.Calls[close.firstCall + i];
         EXPECT_EQ(call.op, Op::Unprepare);
         EXPECT_EQ(call.header, i == 0 ? r.engine.FWaveHdr1 : r.engine.FWaveHdr2);
         EXPECT_EQ(call.result, MMSYSERR_INVALHANDLE);  // the device is closed already
       }
       EXPECT_EQ(close.after, (EngineState{false, true, true, 0}));
     }},
    {"IdleRebuildDoesNothing", IdleAfterStop,
     [](SessionRig& r) {
       r.synth.BaseFreq = 441;
       r.session.Rebuild();
     },
     [](SessionRig& r, const Before& before) {
       EXPECT_EQ(r.device.Calls.size(), before.calls);
       EXPECT_EQ(r.view.captions.size(), before.captions);
       EXPECT_EQ(r.State(), before.state);
     }},
    {"IdleSaveDoesNothing", IdleAfterStop, [](SessionRig& r) { r.Save(); },
     [](SessionRig& r, const Before& before) {
       EXPECT_EQ(r.device.Calls.size(), before.calls);
       EXPECT_EQ(r.view.captions.size(), before.captions);
       EXPECT_EQ(r.State(), before.state);
     }},
    {"IdleLateDoneIsRefused", IdleAfterStop,
     [](SessionRig& r) {
       const HWAVEOUT old = r.device.Calls[0].handle;
       r.queue.Post(&r.engine, MM_WOM_DONE, static_cast<uintptr_t>(old),
                    reinterpret_cast<intptr_t>(r.engine.FWaveHdr1));
       r.queue.DeliverPending();
     },
     [](SessionRig& r, const Before& before) {
       const auto calls = CallsSince(r, before.calls);
       ASSERT_EQ(calls.size(), 2u);
       EXPECT_EQ(calls[0].op, Op::Reset);
       EXPECT_EQ(calls[1].op, Op::Close);
       for (const auto& call : calls) {
         EXPECT_EQ(call.handle, 0);
         EXPECT_EQ(call.result, MMSYSERR_INVALHANDLE);
       }
       EXPECT_EQ(r.State(), before.state);
     }},
    {"IdleWindowClosed", [](SessionRig&) {}, [](SessionRig& r) { r.session.FormClose(); },
     [](SessionRig& r, const Before& before) {
       EXPECT_EQ(r.device.Calls.size(), before.calls);
       EXPECT_TRUE(r.view.captions.empty());
       EXPECT_TRUE(r.engine.ShutOff);
       EXPECT_FALSE(r.engine.Playing);
     }},
    {"IdleWindowDestroyed", IdleAfterStop, [](SessionRig& r) { r.session.FormDestroy(); },
     [](SessionRig& r, const Before& before) {
       const auto calls = CallsSince(r, before.calls);
       ASSERT_EQ(calls.size(), 2u);
       EXPECT_EQ(calls[0].op, Op::Reset);
       EXPECT_EQ(calls[1].op, Op::Close);
       EXPECT_EQ(calls[0].result, MMSYSERR_INVALHANDLE);
       EXPECT_EQ(calls[1].result, MMSYSERR_INVALHANDLE);
       EXPECT_EQ(r.engine.FWaveHdr1, nullptr);
       EXPECT_EQ(r.engine.FWaveHdr2, nullptr);
     }},
    {"StreamingWindowDestroyed", Streaming, [](SessionRig& r) { r.session.FormDestroy(); },
     [](SessionRig& r, const Before& before) {
       const auto calls = CallsSince(r, before.calls);
       ASSERT_EQ(calls.size(), 2u);
       EXPECT_EQ(calls[0].op, Op::Reset);
       EXPECT_EQ(calls[1].op, Op::Close);
       EXPECT_EQ(calls[1].result, MMSYSERR_NOERROR);
       EXPECT_FALSE(r.device.IsOpen(before.handle));
       EXPECT_EQ(r.engine.FWaveHdr1, nullptr);
       // What the device sends after the destruction finds nothing to act on.
       r.queue.DeliverPending();
       EXPECT_EQ(r.device.Calls.size(), before.calls + 2);
     }},
};

INSTANTIATE_TEST_SUITE_P(PlaybackEngine, Transitions, ::testing::ValuesIn(kTransitions),
                         [](const auto& param) { return param.param.name; });

// The failure table: what is shown and what follows.
struct FailureCase {
  std::string name;
  std::function<void(SessionRig&)> inject;
  std::function<void(SessionRig&)> check;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class Failures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Failures, Row) {
  const FailureCase& c = GetParam();
  SessionRig r;
  r.engine.SetStopBound(std::chrono::milliseconds(50));
  c.inject(r);
  c.check(r);
}

// Plays n blocks to their end, handling each done notification.
void PlayBlocks(SessionRig& r, int n) {
  for (int i = 0; i < n; ++i) {
    r.device.PlayOldest();
    r.queue.DeliverPending();
  }
}

std::vector<PWaveHdr> WrittenHeaders(const SessionRig& r, std::size_t from) {
  std::vector<PWaveHdr> written;
  for (std::size_t i = from; i < r.device.Calls.size(); ++i) {
    if (r.device.Calls[i].op == Op::Write) written.push_back(r.device.Calls[i].header);
  }
  return written;
}

const FailureCase kFailures[] = {
    {"OpenFailsThenNextClickTriesAgain", [](SessionRig& r) { r.device.FailOpen = true; },
     [](SessionRig& r) {
       r.session.PlayBtnClick();
       EXPECT_EQ(r.view.WarningKinds(), Kinds{Kind::kDeviceOpen});
       EXPECT_EQ(r.view.Caption(), kStart);
       EXPECT_FALSE(r.engine.Playing);
       EXPECT_TRUE(r.device.OpenHandles().empty());
       r.device.FailOpen = false;
       r.session.PlayBtnClick();
       r.queue.DeliverPending();
       EXPECT_EQ(r.device.CountOf(Op::Open), 2u);
       EXPECT_TRUE(r.engine.Playing);
       EXPECT_EQ(r.device.HeldBy(r.engine.FWaveOut), 2u);
     }},
    {"FirstPrepareFailsWarnsAndGoesOn", [](SessionRig& r) { r.device.FailPrepareOf = 1; },
     [](SessionRig& r) {
       Streaming(r);
       ASSERT_EQ(r.view.WarningKinds(), Kinds{Kind::kPrepareHeader});
       // Shown after the failed prepare, before the first header is written all the same.
       const std::size_t at = r.view.warningAtCall[0];
       EXPECT_EQ(r.device.Calls[at - 1].op, Op::Prepare);
       EXPECT_NE(r.device.Calls[at - 1].result, MMSYSERR_NOERROR);
       EXPECT_EQ(r.device.Calls[at].op, Op::Write);
       EXPECT_EQ(r.device.Calls[at].header, r.engine.FWaveHdr1);
       EXPECT_EQ(WrittenHeaders(r, 0),
                 (std::vector<PWaveHdr>{r.engine.FWaveHdr1, r.engine.FWaveHdr2}));
       EXPECT_TRUE(r.engine.Playing);
       // The unprepared header stays out; the other one circulates alone.
       const std::size_t from = r.device.Calls.size();
       PlayBlocks(r, 3);
       EXPECT_EQ(WrittenHeaders(r, from), std::vector<PWaveHdr>(3, r.engine.FWaveHdr2));
       EXPECT_EQ(r.view.Caption(), kStop);
     }},
    {"SecondPrepareFailsSilently", [](SessionRig& r) { r.device.FailPrepareOf = 2; },
     [](SessionRig& r) {
       Streaming(r);
       EXPECT_TRUE(r.view.warnings.empty());
       EXPECT_EQ(WrittenHeaders(r, 0),
                 (std::vector<PWaveHdr>{r.engine.FWaveHdr1, r.engine.FWaveHdr2}));
       const std::size_t from = r.device.Calls.size();
       PlayBlocks(r, 3);
       EXPECT_EQ(WrittenHeaders(r, from), std::vector<PWaveHdr>(3, r.engine.FWaveHdr1));
       const HWAVEOUT handle = r.engine.FWaveOut;
       r.session.PlayBtnClick();
       ExpectIdleAfterStop(r, handle);
     }},
    {"RefusedFirstBlockStopsPlaybackAndWarns", [](SessionRig& r) { r.device.RefuseWrites = true; },
     [](SessionRig& r) {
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
     [](SessionRig& r) { r.device.KeepHeaders = true; },
     [](SessionRig& r) {
       Streaming(r);
       const HWAVEOUT handle = r.engine.FWaveOut;
       r.session.PlayBtnClick();
       EXPECT_FALSE(r.engine.Playing);
       EXPECT_TRUE(r.engine.ShutOff);
       EXPECT_TRUE(r.engine.Closed);
       EXPECT_EQ(r.engine.FWaveOut, 0);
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
  std::function<void(SessionRig&)> fail;
  Kind warning;
  MMRESULT result;
};

void PrintTo(const MidStreamCase& c, std::ostream* os) {
  *os << c.name;
}

class MidStreamFailures : public ::testing::TestWithParam<MidStreamCase> {};

void CheckProgressTimes(SessionRig& r, int n) {
  for (int i = 0; i < n; ++i) r.engine.CheckProgress();
}

TEST_P(MidStreamFailures, StopLikeAStopThenStartAgain) {
  const MidStreamCase& c = GetParam();
  SessionRig r;
  r.engine.SetStopBound(std::chrono::milliseconds(20));
  Streaming(r);
  PlayBlocks(r, 2);
  const HWAVEOUT handle = r.engine.FWaveOut;
  const std::size_t calls = r.device.Calls.size();
  c.fail(r);
  EXPECT_FALSE(r.engine.Playing);
  EXPECT_TRUE(r.engine.ShutOff);
  EXPECT_TRUE(r.engine.Closed);
  EXPECT_EQ(r.engine.FWaveOut, 0);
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
  EXPECT_EQ(unprepared, (std::vector<PWaveHdr>{r.engine.FWaveHdr1, r.engine.FWaveHdr2}));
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
  EXPECT_TRUE(r.engine.Playing);
  EXPECT_EQ(r.device.HeldBy(r.engine.FWaveOut), 2u);
  EXPECT_EQ(r.view.Caption(), kStop);
}

const MidStreamCase kMidStream[] = {
    {"DeviceLost",
     [](SessionRig& r) {
       ASSERT_TRUE(r.device.Lose());
       r.queue.DeliverPending();
     },
     Kind::kDeviceLost, MMSYSERR_NODRIVER},
    {"BlockRefused",
     [](SessionRig& r) {
       r.device.RefuseWrites = true;
       PlayBlocks(r, 1);
     },
     Kind::kDeviceLost, MMSYSERR_NODRIVER},
    {"DeviceStalls",
     [](SessionRig& r) {
       r.device.KeepHeaders = true;
       CheckProgressTimes(r, PlaybackEngine::kStallChecks - 1);
       ASSERT_TRUE(r.engine.Playing) << "stopped before the last look";
       ASSERT_TRUE(r.view.warnings.empty());
       r.engine.CheckProgress();
     },
     Kind::kDeviceStalled, MMSYSERR_NOERROR},
    {"StalledDeviceGivesBlocksBackDuringTheStop",
     [](SessionRig& r) {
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
  SessionRig r;
  Streaming(r);
  for (int i = 0; i < 5; ++i) {
    CheckProgressTimes(r, PlaybackEngine::kStallChecks - 1);
    PlayBlocks(r, 1);
  }
  EXPECT_TRUE(r.engine.Playing);
  EXPECT_TRUE(r.view.warnings.empty());
  // Looks while nothing plays change nothing.
  r.session.PlayBtnClick();
  const std::size_t calls = r.device.Calls.size();
  CheckProgressTimes(r, PlaybackEngine::kStallChecks * 2);
  EXPECT_EQ(r.device.Calls.size(), calls);
  EXPECT_TRUE(r.view.warnings.empty());
}

TEST(PlaybackEngineProgress, TheFirstBlockMayTakeLonger) {
  SessionRig r;
  r.engine.SetStopBound(std::chrono::milliseconds(20));
  Streaming(r);
  r.device.KeepHeaders = true;  // nothing has come back yet
  CheckProgressTimes(r, PlaybackEngine::kFirstBlockChecks - 1);
  EXPECT_TRUE(r.engine.Playing);
  EXPECT_TRUE(r.view.warnings.empty());
  r.engine.CheckProgress();
  EXPECT_FALSE(r.engine.Playing);
  EXPECT_EQ(r.view.WarningKinds(), Kinds{Kind::kDeviceStalled});
}

TEST(PlaybackEngineProgress, TheEventLoopStopsAStalledDeviceOnItsOwn) {
  SessionRig r;
  r.engine.SetStopBound(std::chrono::milliseconds(20));
  Streaming(r);
  PlayBlocks(r, 1);
  r.device.KeepHeaders = true;
  testsupport::RunEventLoop(10'000, [&r] { return !r.engine.Playing; });
  EXPECT_FALSE(r.engine.Playing);
  EXPECT_EQ(r.view.WarningKinds(), Kinds{Kind::kDeviceStalled});
  EXPECT_EQ(r.view.Caption(), kStart);
}

TEST(PlaybackEngineStop, StartWhilePlayingStopsThenOpensAgain) {
  SessionRig r;
  Streaming(r);
  const HWAVEOUT first = r.engine.FWaveOut;
  r.engine.StartSound();
  EXPECT_FALSE(r.device.IsOpen(first));
  ASSERT_EQ(r.device.CountOf(Op::Open), 2u);
  // The second open comes after the first device's close notification was handled.
  EXPECT_EQ(r.trace.back().msg, MM_WOM_CLOSE);
  EXPECT_EQ(r.device.Calls.back().op, Op::Open);
  EXPECT_EQ(r.view.captions, (std::vector<Button>{kStop, kStart, kStop}));
  EXPECT_TRUE(r.engine.Playing);
  EXPECT_NE(r.engine.FWaveOut, first);
}

TEST(PlaybackEngineStop, StopWhenNothingPlaysTouchesNothing) {
  SessionRig r;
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
    SessionRig r;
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
  SessionRig r;
  Streaming(r);
  r.device.PlayOldest();  // header 1 came back; its done waits
  const std::size_t calls = r.device.Calls.size();
  const std::size_t from = r.trace.size();
  const HWAVEOUT handle = r.engine.FWaveOut;
  r.session.PlayBtnClick();
  const SessionRig::Handled& first = r.trace[from];
  EXPECT_EQ(first.lParam, reinterpret_cast<intptr_t>(r.engine.FWaveHdr1));
  EXPECT_EQ(r.device.Calls[first.firstCall].op, Op::Reset);
  EXPECT_EQ(r.device.Calls[first.firstCall + 1].op, Op::Close);
  EXPECT_EQ(r.device.Calls[first.firstCall + 1].result, MMSYSERR_NOERROR);
  EXPECT_TRUE(WrittenHeaders(r, calls).empty());
  ExpectIdleAfterStop(r, handle);
}

TEST(PlaybackEngineStop, StartStopStartReusesHeadersAndBuffers) {
  SessionRig r;
  const PWaveHdr h1 = r.engine.FWaveHdr1;
  const PWaveHdr h2 = r.engine.FWaveHdr2;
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
  EXPECT_EQ(r.engine.FWaveHdr1, h1);
  EXPECT_EQ(r.engine.FWaveHdr2, h2);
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
  for (PWaveHdr h : r.device.QueueOf(r.engine.FWaveOut)) samples += h->dwBufferLength / 2;
  EXPECT_EQ(samples, 34400u);
}

TEST(PlaybackEngineStop, NeverReturningDeviceEndsWithinTheBoundAndTheWaitSleeps) {
  SessionRig r;
  EXPECT_EQ(r.engine.StopBound(), std::chrono::milliseconds(1000));
  Streaming(r);
  r.device.KeepHeaders = true;
  const HWAVEOUT handle = r.engine.FWaveOut;
  const double cpu = CpuSeconds();
  const auto started = std::chrono::steady_clock::now();
  r.session.PlayBtnClick();
  const double waited =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const double used = CpuSeconds() - cpu;
  EXPECT_FALSE(r.engine.Playing);
  EXPECT_TRUE(r.engine.ShutOff);
  EXPECT_TRUE(r.engine.Closed);
  EXPECT_EQ(r.engine.FWaveOut, 0);
  EXPECT_EQ(r.view.Caption(), kStart);
  // It waited for the device (it could not know better) and slept meanwhile: a spinning wait
  // would use the whole second of processor time.
  EXPECT_GE(waited, 0.9);
  EXPECT_LT(used, 0.5 * waited);
  // Afterwards the next start opens a new device.
  r.device.KeepHeaders = false;
  Streaming(r);
  EXPECT_NE(r.engine.FWaveOut, handle);
  EXPECT_EQ(r.device.HeldBy(r.engine.FWaveOut), 2u);
}

// Stands for a widget: a key press is a click on the play button.
class PlayButtonStandIn : public QObject {
 public:
  explicit PlayButtonStandIn(SessionRig& r) : r_(r) {}
  bool event(QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return QObject::event(e);
    seen.push_back(
        EngineState{r_.engine.Playing, r_.engine.ShutOff, r_.engine.Closed, r_.engine.FWaveOut});
    r_.session.PlayBtnClick();
    return true;
  }
  std::vector<EngineState> seen;

 private:
  SessionRig& r_;
};

TEST(PlaybackEngineStop, InputDuringTheWaitIsHeldBackThenHandledInOrder) {
  SessionRig r;
  r.engine.SetStopBound(std::chrono::milliseconds(200));
  Streaming(r);
  r.device.KeepHeaders = true;  // the wait lasts until the bound
  PlayButtonStandIn button(r);
  // Two clicks that arrive while the stop waits.
  QCoreApplication::postEvent(&button, new QEvent(QEvent::KeyPress));
  QCoreApplication::postEvent(&button, new QEvent(QEvent::KeyPress));
  const HWAVEOUT first = r.engine.FWaveOut;
  r.session.PlayBtnClick();
  EXPECT_TRUE(button.seen.empty());
  EXPECT_EQ(r.engine.FWaveOut, 0);
  r.device.KeepHeaders = false;
  QCoreApplication::processEvents();
  ASSERT_EQ(button.seen.size(), 2u);
  // The first click found the stop complete and started; its open notification went ahead of
  // the second click, which found the stream running and stopped it.
  EXPECT_EQ(button.seen[0], (EngineState{false, true, true, 0}));
  EXPECT_TRUE(button.seen[1].playing);
  EXPECT_NE(button.seen[1].waveOut, first);
  EXPECT_EQ(r.device.CountOf(Op::Open), 2u);
  EXPECT_FALSE(r.engine.Playing);
  EXPECT_EQ(r.engine.FWaveOut, 0);
}

TEST(PlaybackEngineStop, LateNotificationsOfAGivenUpDeviceAreIgnored) {
  SessionRig r;
  r.engine.SetStopBound(std::chrono::milliseconds(0));
  Streaming(r);
  r.device.KeepHeaders = true;
  const HWAVEOUT old = r.engine.FWaveOut;
  r.session.PlayBtnClick();
  r.device.KeepHeaders = false;
  Streaming(r);
  const HWAVEOUT current = r.engine.FWaveOut;
  ASSERT_NE(current, old);
  const std::size_t calls = r.device.Calls.size();
  // The old device wakes up and gives its headers back; then a stray close of it arrives.
  ASSERT_TRUE(r.device.ReturnHeld(old));
  r.queue.Post(&r.engine, MM_WOM_CLOSE, static_cast<uintptr_t>(old), 0);
  r.queue.DeliverPending();
  EXPECT_EQ(r.device.Calls.size(), calls);
  EXPECT_EQ(r.engine.FWaveOut, current);
  EXPECT_TRUE(r.engine.Playing);
  EXPECT_EQ(r.device.HeldBy(current), 2u);
  // The current stream goes on normally.
  r.device.PlayOldest();
  r.queue.DeliverPending();
  EXPECT_EQ(r.device.HeldBy(current), 2u);
}

TEST(PlaybackEngineStop, DeviceFailingWhileStreamingLeavesTheEngineStoppableAndRestartable) {
  SessionRig r;
  r.engine.SetStopBound(std::chrono::milliseconds(20));
  Streaming(r);
  PlayBlocks(r, 2);
  // The sound server goes away: nothing plays, nothing comes back, nothing opens.
  r.device.KeepHeaders = true;
  r.device.RefuseWrites = true;
  r.device.FailOpen = true;
  r.session.PlayBtnClick();
  EXPECT_FALSE(r.engine.Playing);
  EXPECT_EQ(r.engine.FWaveOut, 0);
  EXPECT_TRUE(r.engine.Closed);
  r.session.PlayBtnClick();
  EXPECT_EQ(r.view.WarningKinds(), Kinds{Kind::kDeviceOpen});
  EXPECT_FALSE(r.engine.Playing);
  // It comes back: the next start plays again.
  r.device.KeepHeaders = false;
  r.device.RefuseWrites = false;
  r.device.FailOpen = false;
  Streaming(r);
  EXPECT_TRUE(r.engine.Playing);
  EXPECT_EQ(r.device.HeldBy(r.engine.FWaveOut), 2u);
}

TEST(PlaybackEngineStop, DestroyingTheEngineReleasesAnOpenDevice) {
  MessageQueue queue;
  FakeWaveOut device(queue);
  Synthesizer synth;
  synth.BuildSynthTab();
  SilentObserver observer;
  HWAVEOUT handle = 0;
  {
    PlaybackEngine engine(synth, device, queue, observer);
    engine.StartSound();
    queue.DeliverPending();
    handle = engine.FWaveOut;
    ASSERT_TRUE(device.IsOpen(handle));
  }
  EXPECT_FALSE(device.IsOpen(handle));
  EXPECT_FALSE(queue.HasPending());  // nothing left addressed to the engine that went away
}

}  // namespace
