// The engine against the fake device: every transition from every state, as a table of cases.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "enginesteps.h"

using namespace enginesteps;

namespace {

// Drives the playback engine through a fake session rig, one table row per transition, and checks
// the device calls, captions, warnings and engine state that result. A row brings a new rig into
// its starting state, performs one action and compares the outcome with a snapshot taken between
// the two. Calls and captions made while arranging are thus kept apart from those the action
// causes. Rows about the middle of a stop read the rig's trace of handled notifications, because
// the whole stop has run by the time the click returns.
struct TransitionCase {
  std::string name;
  // Runs before the snapshot, so whatever it does belongs to the starting state. An empty function
  // means a rig as constructed, which has never played.
  std::function<void(FakeSessionRig&)> arrange;
  std::function<void(FakeSessionRig&)> act;
  std::function<void(FakeSessionRig&, const Before&)> check;
};

// GoogleTest finds this overload by argument-dependent lookup when it describes a parameter.
// Without it, a failing row would be shown as raw bytes, since the struct has no stream operator.
void PrintTo(const TransitionCase& c, std::ostream* os) {
  *os << c.name;
}

class Transitions : public ::testing::TestWithParam<TransitionCase> {};

// The rig is built here and not in the fixture, so no row sees another row's device calls,
// captions or synth position.
TEST_P(Transitions, Row) {
  const TransitionCase& c = GetParam();
  FakeSessionRig r;
  c.arrange(r);
  // Must come after arrange and before act. The sizes mark where the action's own entries begin,
  // and the two hashes are of the next block the synth will render and the one after it. Taking
  // them must not move the synth on, because later checks expect the engine to render exactly
  // these blocks.
  const Before before{
      r.device.Calls.size(), r.view.captions.size(), r.trace.size(),           r.State(),
      r.engine.FWaveOut(),   NextBlockHash(r.synth), NextBlockHash(r.synth, 1)};
  c.act(r);
  c.check(r, before);
}

const TransitionCase kTransitions[] = {
    {"IdleClickOpenSucceeds", [](FakeSessionRig&) {},
     [](FakeSessionRig& r) { r.session.PlayBtnClick(); },
     [](FakeSessionRig& r, const Before&) {
       EXPECT_EQ(r.view.captions, std::vector<Button>{kStop});
       // ASSERT leaves the lambda at once on failure, so the indexing below cannot run past the
       // end of the list.
       ASSERT_EQ(r.device.Calls.size(), 1u);
       const FakeWaveOut::Call& open = r.device.Calls[0];
       EXPECT_EQ(open.op, Op::Open);
       EXPECT_EQ(open.deviceId, 0u);
       EXPECT_EQ(std::memcmp(&open.format, &r.synth.FWaveFmt, sizeof(tWAVEFORMATEX)), 0);
       // The engine itself must receive the notifications. The cast gives the address of its
       // MessageTarget base, which is what the device is handed.
       EXPECT_EQ(open.target, static_cast<MessageTarget*>(&r.engine));
       EXPECT_EQ(open.instance, 0u);
       EXPECT_EQ(open.flags, CALLBACK_WINDOW);
       EXPECT_EQ(r.engine.FWaveOut(), open.handle);
       // Needed beside the previous check, which would also pass if both handles were zero.
       EXPECT_NE(r.engine.FWaveOut(), HWAVEOUT{});
       EXPECT_TRUE(r.engine.Playing());
       EXPECT_FALSE(r.engine.ShutOff());
       // Opening: nothing written yet, the open notification waits.
       EXPECT_TRUE(r.queue.HasPending());
       EXPECT_TRUE(r.trace.empty());
     }},
    // After a stop (ShutOff set), an open that fails leaves the flags as they were.
    {"IdleClickOpenFails",
     [](FakeSessionRig& r) {
       // Starts from a stopped engine rather than a new one, so that ShutOff is already true and a
       // failed open that cleared it would show.
       IdleAfterStop(r);
       r.device.FailOpen = true;
     },
     [](FakeSessionRig& r) { r.session.PlayBtnClick(); },
     [](FakeSessionRig& r, const Before& before) {
       // Only the captions added by the click: it switches to Stop before trying the device, then
       // back to Start when the open is refused.
       EXPECT_EQ(std::vector<Button>(
                     r.view.captions.begin() + static_cast<std::ptrdiff_t>(before.captions),
                     r.view.captions.end()),
                 (std::vector<Button>{kStop, kStart}));
       EXPECT_EQ(r.view.WarningKinds(), Kinds{Kind::kDeviceOpen});
       EXPECT_EQ(r.State(), before.state);  // unchanged: stopped, shut off, closed
       EXPECT_TRUE(r.engine.ShutOff());
       const auto calls = CallsSince(r, before.calls);
       ASSERT_EQ(calls.size(), 1u);
       EXPECT_EQ(calls[0].op, Op::Open);
       EXPECT_NE(calls[0].result, MMSYSERR_NOERROR);
       // A refused open leaves no open notification behind that could later start the writing.
       EXPECT_FALSE(r.queue.HasPending());
     }},
    {"OpeningOpenNotification", Opening, [](FakeSessionRig& r) { r.queue.DeliverPending(); },
     [](FakeSessionRig& r, const Before& before) {
       for (PWaveHdr h : {r.engine.FWaveHdr1(), r.engine.FWaveHdr2()}) {
         // 34400 bytes are 17200 two-byte samples, about 390 ms at 44100 samples a second.
         EXPECT_EQ(h->dwBufferLength, 34400u);
         EXPECT_EQ(h->dwBytesRecorded, 0u);
         EXPECT_EQ(h->dwUser, 0u);
         EXPECT_EQ(h->dwLoops, 0u);
         EXPECT_EQ(h->lpNext, nullptr);
         EXPECT_EQ(h->reserved, 0u);
       }
       // The headers point straight into the synth's two buffers, so rendering into a buffer
       // changes what its header offers the device.
       EXPECT_EQ(r.engine.FWaveHdr1()->lpData, reinterpret_cast<char*>(r.synth.WaveBuf1.data()));
       EXPECT_EQ(r.engine.FWaveHdr2()->lpData, reinterpret_cast<char*>(r.synth.WaveBuf2.data()));
       const auto calls = CallsSince(r, before.calls);
       ASSERT_EQ(calls.size(), 4u);
       // Each header is prepared before it is written, and the first is queued before the second
       // is prepared.
       const Op ops[] = {Op::Prepare, Op::Write, Op::Prepare, Op::Write};
       const PWaveHdr headers[] = {r.engine.FWaveHdr1(), r.engine.FWaveHdr1(), r.engine.FWaveHdr2(),
                                   r.engine.FWaveHdr2()};
       for (std::size_t i = 0; i < 4; ++i) {
         EXPECT_EQ(calls[i].op, ops[i]) << i;
         EXPECT_EQ(calls[i].header, headers[i]) << i;
         EXPECT_EQ(calls[i].size, kWaveHdrSize) << i;
         EXPECT_EQ(calls[i].handle, before.handle) << i;
         EXPECT_EQ(calls[i].result, MMSYSERR_NOERROR) << i;
       }
       // Each buffer holds its block, complete, when the device receives it.
       EXPECT_EQ(calls[1].dataHash, before.nextBlock);
       // The second write carries the block after the first, which shows that the synth moved on
       // exactly one block between the writes.
       EXPECT_EQ(calls[3].dataHash, before.blockAfter);
       EXPECT_EQ(r.device.QueueOf(before.handle),
                 (std::vector<PWaveHdr>{r.engine.FWaveHdr1(), r.engine.FWaveHdr2()}));
       EXPECT_TRUE(r.engine.Playing());
     }},
    {"StreamingDoneRefills",
     [](FakeSessionRig& r) {
       Streaming(r);
       // Finishes the header at the front of the queue and leaves its done notification pending,
       // for the action to deliver.
       r.device.PlayOldest();
     },
     [](FakeSessionRig& r) { r.queue.DeliverPending(); },
     [](FakeSessionRig& r, const Before& before) {
       const auto calls = CallsSince(r, before.calls);
       // A refill is a single write: the header stays prepared from the open and is not prepared
       // again.
       ASSERT_EQ(calls.size(), 1u);
       EXPECT_EQ(calls[0].op, Op::Write);
       EXPECT_EQ(calls[0].header, r.engine.FWaveHdr1());
       EXPECT_EQ(calls[0].dataHash, before.nextBlock);
       // The refilled header goes behind the one still waiting, so the order changes from 1, 2 to
       // 2, 1 and the device has a block to play meanwhile.
       EXPECT_EQ(r.device.QueueOf(before.handle),
                 (std::vector<PWaveHdr>{r.engine.FWaveHdr2(), r.engine.FWaveHdr1()}));
       EXPECT_EQ(r.State(), before.state);
     }},
    {"StreamingClickStops", Streaming, [](FakeSessionRig& r) { r.session.PlayBtnClick(); },
     [](FakeSessionRig& r, const Before& before) {
       ExpectStopSequence(r, before);
       // The old handle comes from the snapshot, since the engine's own is zero once the stop is
       // complete.
       ExpectIdleAfterStop(r, before.handle);
       EXPECT_EQ(r.device.CountOf(Op::Open), 1u);  // not restarted
     }},
    {"StreamingRebuildStops", Streaming,
     [](FakeSessionRig& r) {
       r.synth.Amp[3] = 80;
       r.session.Rebuild();
     },
     [](FakeSessionRig& r, const Before& before) {
       ExpectStopSequence(r, before);
       ExpectIdleAfterStop(r, before.handle);
     }},
    {"StreamingSaveStops", Streaming, [](FakeSessionRig& r) { r.Save(); },
     [](FakeSessionRig& r, const Before& before) {
       ExpectStopSequence(r, before);
       ExpectIdleAfterStop(r, before.handle);
       // The saved block continues from where the last written block ended.
       EXPECT_EQ(FakeWaveOut::HashOf(reinterpret_cast<const char*>(r.synth.WaveBuf1.data()), 34400),
                 before.nextBlock);
     }},
    {"StreamingWindowClosedStops", Streaming, [](FakeSessionRig& r) { r.session.FormClose(); },
     [](FakeSessionRig& r, const Before& before) {
       ExpectStopSequence(r, before);
       ExpectIdleAfterStop(r, before.handle);
     }},
    {"StoppingFirstDoneResetsAndCloses", Streaming,
     [](FakeSessionRig& r) { r.session.PlayBtnClick(); },
     [](FakeSessionRig& r, const Before& before) {
       // In a stop from streaming the trace holds three entries: the done of one header, the done
       // of the other, then the close notification. This row looks at the first, the next two rows
       // at the others.
       const auto handled = HandledSince(r, before.trace);
       ASSERT_GE(handled.size(), 1u);
       const FakeSessionRig::Handled& first = handled[0];
       // firstCall and endCall bound a half-open range of indexes into the device's calls, so
       // their difference is the number of calls made while handling that one notification.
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
    {"ClosingFurtherDoneIsRefused", Streaming, [](FakeSessionRig& r) { r.session.PlayBtnClick(); },
     [](FakeSessionRig& r, const Before& before) {
       const auto handled = HandledSince(r, before.trace);
       ASSERT_GE(handled.size(), 2u);
       const FakeSessionRig::Handled& second = handled[1];
       // The engine answers every done during a stop with the same reset and close. The first pair
       // has closed the device, so this pair is refused, and the refusal must leave the state
       // alone.
       ASSERT_EQ(second.endCall - second.firstCall, 2u);
       EXPECT_EQ(r.device.Calls[second.firstCall].op, Op::Reset);
       EXPECT_EQ(r.device.Calls[second.firstCall].result, MMSYSERR_INVALHANDLE);
       EXPECT_EQ(r.device.Calls[second.firstCall + 1].op, Op::Close);
       EXPECT_EQ(r.device.Calls[second.firstCall + 1].result, MMSYSERR_INVALHANDLE);
       EXPECT_EQ(second.after, second.before);
     }},
    {"ClosingCloseNotificationEndsStop", Streaming,
     [](FakeSessionRig& r) { r.session.PlayBtnClick(); },
     [](FakeSessionRig& r, const Before& before) {
       const auto handled = HandledSince(r, before.trace);
       // Exactly three here, where the earlier rows accept more: nothing may be handled after the
       // close notification.
       ASSERT_EQ(handled.size(), 3u);
       const FakeSessionRig::Handled& close = handled[2];
       ASSERT_EQ(close.endCall - close.firstCall, 2u);
       for (std::size_t i = 0; i < 2; ++i) {
         const FakeWaveOut::Call& call = r.device.Calls[close.firstCall + i];
         EXPECT_EQ(call.op, Op::Unprepare);
         EXPECT_EQ(call.header, i == 0 ? r.engine.FWaveHdr1() : r.engine.FWaveHdr2());
         EXPECT_EQ(call.result, MMSYSERR_INVALHANDLE);  // the device is closed already
       }
       // Only now does closed become true and the handle zero, which completes the stop.
       EXPECT_EQ(close.after, (EngineState{false, true, true, 0}));
     }},
    {"IdleRebuildDoesNothing", IdleAfterStop,
     [](FakeSessionRig& r) {
       // Gives the rebuild a real change to take in, so that the lack of device calls comes from
       // the engine being idle.
       r.synth.BaseFreq = 441;
       r.session.Rebuild();
     },
     [](FakeSessionRig& r, const Before& before) {
       EXPECT_EQ(r.device.Calls.size(), before.calls);
       EXPECT_EQ(r.view.captions.size(), before.captions);
       EXPECT_EQ(r.State(), before.state);
     }},
    {"IdleSaveDoesNothing", IdleAfterStop, [](FakeSessionRig& r) { r.Save(); },
     [](FakeSessionRig& r, const Before& before) {
       EXPECT_EQ(r.device.Calls.size(), before.calls);
       EXPECT_EQ(r.view.captions.size(), before.captions);
       EXPECT_EQ(r.State(), before.state);
     }},
    {"IdleLateDoneIsRefused", IdleAfterStop,
     [](FakeSessionRig& r) {
       // Taken from the recorded open, because the engine no longer holds this handle.
       const HWAVEOUT old = r.device.Calls[0].handle;
       r.queue.Post(&r.engine, MM_WOM_DONE, HandleParam(old),
                    reinterpret_cast<intptr_t>(r.engine.FWaveHdr1()));
       r.queue.DeliverPending();
     },
     [](FakeSessionRig& r, const Before& before) {
       const auto calls = CallsSince(r, before.calls);
       ASSERT_EQ(calls.size(), 2u);
       EXPECT_EQ(calls[0].op, Op::Reset);
       EXPECT_EQ(calls[1].op, Op::Close);
       for (const auto& call : calls) {
         // The calls carry the engine's current handle, zero after the stop, and not the old one
         // named in the message.
         EXPECT_EQ(call.handle, HWAVEOUT{});
         EXPECT_EQ(call.result, MMSYSERR_INVALHANDLE);
       }
       EXPECT_EQ(r.State(), before.state);
     }},
    {"IdleWindowClosed", [](FakeSessionRig&) {}, [](FakeSessionRig& r) { r.session.FormClose(); },
     [](FakeSessionRig& r, const Before& before) {
       EXPECT_EQ(r.device.Calls.size(), before.calls);
       EXPECT_TRUE(r.view.captions.empty());
       // Closing the window sets the shut-off flag even when nothing has ever played.
       EXPECT_TRUE(r.engine.ShutOff());
       EXPECT_FALSE(r.engine.Playing());
     }},
    {"IdleWindowDestroyed", IdleAfterStop, [](FakeSessionRig& r) { r.session.FormDestroy(); },
     [](FakeSessionRig& r, const Before& before) {
       const auto calls = CallsSince(r, before.calls);
       // Destruction resets and closes without asking whether a device is open; when idle, both
       // calls are simply refused.
       ASSERT_EQ(calls.size(), 2u);
       EXPECT_EQ(calls[0].op, Op::Reset);
       EXPECT_EQ(calls[1].op, Op::Close);
       EXPECT_EQ(calls[0].result, MMSYSERR_INVALHANDLE);
       EXPECT_EQ(calls[1].result, MMSYSERR_INVALHANDLE);
       EXPECT_EQ(r.engine.FWaveHdr1(), nullptr);
       EXPECT_EQ(r.engine.FWaveHdr2(), nullptr);
     }},
    {"StreamingWindowDestroyed", Streaming, [](FakeSessionRig& r) { r.session.FormDestroy(); },
     [](FakeSessionRig& r, const Before& before) {
       const auto calls = CallsSince(r, before.calls);
       // Here the device is closed directly, with no unprepare calls, and the headers are gone
       // when FormDestroy returns.
       ASSERT_EQ(calls.size(), 2u);
       EXPECT_EQ(calls[0].op, Op::Reset);
       EXPECT_EQ(calls[1].op, Op::Close);
       EXPECT_EQ(calls[1].result, MMSYSERR_NOERROR);
       EXPECT_FALSE(r.device.IsOpen(before.handle));
       EXPECT_EQ(r.engine.FWaveHdr1(), nullptr);
       // What the device sends after the destruction finds nothing to act on.
       r.queue.DeliverPending();
       EXPECT_EQ(r.device.Calls.size(), before.calls + 2);
     }},
};

// The row's name becomes the end of the test's name, as in
// PlaybackEngine/Transitions.Row/IdleClickOpenFails. GoogleTest therefore needs each name to be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(PlaybackEngine, Transitions, ::testing::ValuesIn(kTransitions),
                         [](const auto& param) { return param.param.name; });

}  // namespace
