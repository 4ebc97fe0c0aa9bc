// What only the fake device has: the record of calls, playing when told, and failure switches that
// do what the engine's tests assume. The contract it shares with the real device is checked in
// waveout_contract_test.cpp. Also the counting relay that the session rig puts in front of a
// device.
#include "support/fakewaveout.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/countingwaveout.h"
#include "support/pollloop.h"
#include "support/recorder.h"

using testsupport::Recorder;

namespace {

using Op = FakeWaveOut::Op;

// Returned by value, so callers store it in a local first: waveOutOpen takes the format by
// address, and a temporary has none to give.
tWAVEFORMATEX Format() {
  return kToneFormat;
}

// The queue is declared before the device because the device is built on it. The headers point
// into this rig's own samples, so a copied rig would still refer to the first one's buffer.
struct Rig {
  Rig() {
    for (auto* h : {&h1, &h2}) {
      h->lpData = reinterpret_cast<char*>(samples.data());
      // The length is in bytes: 32 samples of 2 bytes each make 64.
      h->dwBufferLength = 64;
    }
  }
  // A failed open is recorded without ending the test, and the handle is then returned as the open
  // left it. On success the open notification is still waiting in the queue when this returns.
  HWAVEOUT Open() {
    HWAVEOUT handle = 0;
    const tWAVEFORMATEX format = Format();
    EXPECT_EQ(device.waveOutOpen(&handle, 0, &format, &target, 0, CALLBACK_WINDOW), 0u);
    return handle;
  }
  MessageQueue queue{testsupport::Loop()};
  FakeWaveOut device{queue};
  Recorder target;
  // Parentheses matter here: braces with 32 and 5 would make a vector of two samples, not 32
  // samples of value 5.
  std::vector<int16_t> samples = std::vector<int16_t>(32, 5);
  wavehdr_tag h1{};
  wavehdr_tag h2{};
};

TEST(FakeWaveOut, StreamsInOrderAndNotifiesOnlyLater) {
  Rig r;
  const HWAVEOUT handle = r.Open();
  ASSERT_NE(handle, HWAVEOUT{});
  EXPECT_TRUE(r.target.log.empty());
  for (auto* h : {&r.h1, &r.h2}) {
    EXPECT_EQ(r.device.waveOutPrepareHeader(handle, h, kWaveHdrSize), 0u);
    EXPECT_EQ(r.device.waveOutWrite(handle, h, kWaveHdrSize), 0u);
  }
  // This finishes h1, the first block written, and leaves h2 for the reset below to hand back. The
  // two done notifications therefore arrive by different routes but still in write order.
  EXPECT_TRUE(r.device.PlayOldest());
  EXPECT_EQ(r.device.waveOutReset(handle), 0u);
  EXPECT_EQ(r.device.waveOutClose(handle), 0u);
  EXPECT_TRUE(r.target.log.empty());
  r.queue.DeliverPending();
  // One open, two dones and one close. The check is fatal because the lines below index the log.
  ASSERT_EQ(r.target.log.size(), 4u);
  EXPECT_EQ(r.target.log[0].Msg, MM_WOM_OPEN);
  EXPECT_EQ(r.target.log[1].LParam, reinterpret_cast<intptr_t>(&r.h1));
  EXPECT_EQ(r.target.log[2].LParam, reinterpret_cast<intptr_t>(&r.h2));
  EXPECT_EQ(r.target.log[3].Msg, MM_WOM_CLOSE);
  for (const TMessage& m : r.target.log) EXPECT_EQ(m.WParam, HandleParam(handle));
  // The open, two prepare and write pairs, the reset and the close make 7; PlayOldest is not
  // recorded as a call. Index 4 is thus the write of h2.
  EXPECT_EQ(r.device.Calls.size(), 7u);
  EXPECT_EQ(r.device.Calls[4].dataHash, FakeWaveOut::HashOf(r.h2.lpData, 64));
}

TEST(FakeWaveOut, FailureSwitches) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*set)(FakeWaveOut&);
    std::vector<MMRESULT> prepares;  // results for h1, h2
    std::vector<MMRESULT> writes;
    std::size_t heldAfterReset;
  };
  const Case cases[] = {
      {"none", [](FakeWaveOut&) {}, {0, 0}, {0, 0}, 0},
      {"first prepare",
       [](FakeWaveOut& d) { d.FailPrepareOf = 1; },
       {MMSYSERR_NOMEM, 0},
       {WAVERR_UNPREPARED, 0},
       0},
      {"second prepare",
       [](FakeWaveOut& d) { d.FailPrepareOf = 2; },
       {0, MMSYSERR_NOMEM},
       {0, WAVERR_UNPREPARED},
       0},
      {"refuse writes",
       [](FakeWaveOut& d) { d.RefuseWrites = true; },
       {0, 0},
       {MMSYSERR_NODRIVER, MMSYSERR_NODRIVER},
       0},
      {"keep headers", [](FakeWaveOut& d) { d.KeepHeaders = true; }, {0, 0}, {0, 0}, 2},
  };
  // Each case gets a new rig, so neither a switch nor the count of prepares carries over.
  // FailPrepareOf counts from 1 and fails that one prepare only: with 1, h1 is refused and h2
  // still succeeds.
  for (const Case& c : cases) {
    Rig r;
    c.set(r.device);
    const HWAVEOUT handle = r.Open();
    std::vector<MMRESULT> prepares;
    std::vector<MMRESULT> writes;
    for (auto* h : {&r.h1, &r.h2})
      prepares.push_back(r.device.waveOutPrepareHeader(handle, h, kWaveHdrSize));
    // Writes come after both prepares, so a header whose prepare failed shows up here as
    // WAVERR_UNPREPARED while the other one still goes through.
    for (auto* h : {&r.h1, &r.h2}) writes.push_back(r.device.waveOutWrite(handle, h, kWaveHdrSize));
    EXPECT_EQ(prepares, c.prepares) << c.name;
    EXPECT_EQ(writes, c.writes) << c.name;
    r.device.waveOutReset(handle);
    EXPECT_EQ(r.device.HeldBy(handle), c.heldAfterReset) << c.name;
    // Nothing is left to play after a reset, even with KeepHeaders, where the device still holds 2
    // headers.
    EXPECT_EQ(r.device.PlayOldest(), false) << c.name;
  }
  Rig r;
  r.device.FailOpen = true;
  HWAVEOUT handle = 0;
  const tWAVEFORMATEX format = Format();
  EXPECT_EQ(r.device.waveOutOpen(&handle, 0, &format, &r.target, 0, CALLBACK_WINDOW),
            MMSYSERR_NODRIVER);
  EXPECT_EQ(handle, HWAVEOUT{});
  EXPECT_FALSE(r.queue.HasPending());
}

// Two devices open through the relay, each with its own target: each notification reaches its own
// target unchanged, in order, and is counted by its number.
TEST(CountingWaveOut, PassesEachNotificationOnUnchangedAndCountsIt) {
  MessageQueue queue{testsupport::Loop()};
  auto owned = std::make_unique<FakeWaveOut>(queue);
  // The reference is taken before the move, which leaves the pointer empty. The relay then owns
  // the fake, so the reference stays valid as long as the relay lives.
  FakeWaveOut& fake = *owned;
  CountingWaveOut relay(queue, std::move(owned));
  EXPECT_EQ(&relay.Inner(), &fake);
  const tWAVEFORMATEX format = Format();
  Recorder first;
  Recorder second;
  HWAVEOUT a = 0;
  HWAVEOUT b = 0;
  // The instance value 7 is there to be recognised in the fake's record, showing that the relay
  // hands it through.
  ASSERT_EQ(relay.waveOutOpen(&a, 0, &format, &first, 7, CALLBACK_WINDOW), 0u);
  ASSERT_EQ(relay.waveOutOpen(&b, 0, &format, &second, 0, CALLBACK_WINDOW), 0u);
  ASSERT_EQ(fake.Calls.size(), 2u);
  EXPECT_NE(fake.Calls[0].target, &first);  // the relay is the device's target
  EXPECT_EQ(fake.Calls[0].instance, 7u);
  std::vector<int16_t> samples(32, 5);
  wavehdr_tag header{};
  header.lpData = reinterpret_cast<char*>(samples.data());
  header.dwBufferLength = 64;
  EXPECT_EQ(relay.waveOutPrepareHeader(b, &header, kWaveHdrSize), 0u);
  EXPECT_EQ(relay.waveOutWrite(b, &header, kWaveHdrSize), 0u);
  EXPECT_EQ(fake.HeldBy(b), 1u);
  EXPECT_TRUE(fake.PlayOldest());
  EXPECT_EQ(relay.waveOutUnprepareHeader(b, &header, kWaveHdrSize), 0u);
  // No block was written to a, so this reset adds no done notification and the count of dones
  // stays at 1, from b.
  EXPECT_EQ(relay.waveOutReset(a), 0u);
  EXPECT_EQ(relay.waveOutClose(a), 0u);
  EXPECT_EQ(relay.waveOutClose(b), 0u);
  EXPECT_EQ(relay.Count(MM_WOM_OPEN), 0u);  // nothing is delivered inside a call
  // Five notifications are waiting, mixed between the targets: both opens, the done for b, then
  // the two closes. The relay has to sort them into 2 for the first target and 3 for the second.
  queue.DeliverPending();

  ASSERT_EQ(first.log.size(), 2u);
  EXPECT_EQ(first.msgs, (std::vector<uint32_t>{MM_WOM_OPEN, MM_WOM_CLOSE}));
  for (const TMessage& m : first.log) EXPECT_EQ(m.WParam, HandleParam(a));
  ASSERT_EQ(second.log.size(), 3u);
  EXPECT_EQ(second.msgs, (std::vector<uint32_t>{MM_WOM_OPEN, MM_WOM_DONE, MM_WOM_CLOSE}));
  for (const TMessage& m : second.log) EXPECT_EQ(m.WParam, HandleParam(b));
  EXPECT_EQ(second.log[1].LParam, reinterpret_cast<intptr_t>(&header));
  EXPECT_EQ(relay.Count(MM_WOM_OPEN), 2u);
  EXPECT_EQ(relay.Count(MM_WOM_DONE), 1u);
  EXPECT_EQ(relay.Count(MM_WOM_CLOSE), 2u);

  // A refused open leaves nothing to count or pass on.
  fake.FailOpen = true;
  HWAVEOUT refused = 0;
  EXPECT_EQ(relay.waveOutOpen(&refused, 0, &format, &first, 0, CALLBACK_WINDOW), MMSYSERR_NODRIVER);
  EXPECT_EQ(refused, HWAVEOUT{});
  // The delivery above emptied the queue, so anything pending here could only come from the
  // refused open.
  EXPECT_FALSE(queue.HasPending());
}

}  // namespace
