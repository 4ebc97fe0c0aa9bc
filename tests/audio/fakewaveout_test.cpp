// What only the fake device has: the record of calls, playing when told, and failure switches that
// do what the engine's tests assume. The contract it shares with the real device is checked in
// waveout_contract_test.cpp.
#include "support/fakewaveout.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/recorder.h"

using testsupport::Recorder;

namespace {

using Op = FakeWaveOut::Op;

tWAVEFORMATEX Format() {
  return kToneFormat;
}

struct Rig {
  Rig() {
    for (auto* h : {&h1, &h2}) {
      h->lpData = reinterpret_cast<char*>(samples.data());
      h->dwBufferLength = 64;
    }
  }
  HWAVEOUT Open() {
    HWAVEOUT handle = 0;
    const tWAVEFORMATEX format = Format();
    EXPECT_EQ(device.waveOutOpen(&handle, 0, &format, &target, 0, CALLBACK_WINDOW), 0u);
    return handle;
  }
  MessageQueue queue;
  FakeWaveOut device{queue};
  Recorder target;
  std::vector<int16_t> samples = std::vector<int16_t>(32, 5);
  wavehdr_tag h1{};
  wavehdr_tag h2{};
};

TEST(FakeWaveOut, StreamsInOrderAndNotifiesOnlyLater) {
  Rig r;
  const HWAVEOUT handle = r.Open();
  ASSERT_NE(handle, 0);
  EXPECT_TRUE(r.target.log.empty());
  for (auto* h : {&r.h1, &r.h2}) {
    EXPECT_EQ(r.device.waveOutPrepareHeader(handle, h, kWaveHdrSize), 0u);
    EXPECT_EQ(r.device.waveOutWrite(handle, h, kWaveHdrSize), 0u);
  }
  EXPECT_TRUE(r.device.PlayOldest());
  EXPECT_EQ(r.device.waveOutReset(handle), 0u);
  EXPECT_EQ(r.device.waveOutClose(handle), 0u);
  EXPECT_TRUE(r.target.log.empty());
  r.queue.DeliverPending();
  ASSERT_EQ(r.target.log.size(), 4u);
  EXPECT_EQ(r.target.log[0].Msg, MM_WOM_OPEN);
  EXPECT_EQ(r.target.log[1].LParam, reinterpret_cast<intptr_t>(&r.h1));
  EXPECT_EQ(r.target.log[2].LParam, reinterpret_cast<intptr_t>(&r.h2));
  EXPECT_EQ(r.target.log[3].Msg, MM_WOM_CLOSE);
  for (const TMessage& m : r.target.log) EXPECT_EQ(m.WParam, static_cast<uintptr_t>(handle));
  EXPECT_EQ(r.device.Calls.size(), 7u);
  EXPECT_EQ(r.device.Calls[4].dataHash, FakeWaveOut::HashOf(r.h2.lpData, 64));
}

TEST(FakeWaveOut, FailureSwitches) {
  struct Case {
    const char* name;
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
  for (const Case& c : cases) {
    Rig r;
    c.set(r.device);
    const HWAVEOUT handle = r.Open();
    std::vector<MMRESULT> prepares;
    std::vector<MMRESULT> writes;
    for (auto* h : {&r.h1, &r.h2})
      prepares.push_back(r.device.waveOutPrepareHeader(handle, h, kWaveHdrSize));
    for (auto* h : {&r.h1, &r.h2}) writes.push_back(r.device.waveOutWrite(handle, h, kWaveHdrSize));
    EXPECT_EQ(prepares, c.prepares) << c.name;
    EXPECT_EQ(writes, c.writes) << c.name;
    r.device.waveOutReset(handle);
    EXPECT_EQ(r.device.HeldBy(handle), c.heldAfterReset) << c.name;
    EXPECT_EQ(r.device.PlayOldest(), false) << c.name;
  }
  Rig r;
  r.device.FailOpen = true;
  HWAVEOUT handle = 0;
  const tWAVEFORMATEX format = Format();
  EXPECT_EQ(r.device.waveOutOpen(&handle, 0, &format, &r.target, 0, CALLBACK_WINDOW),
            MMSYSERR_NODRIVER);
  EXPECT_EQ(handle, 0);
  EXPECT_FALSE(r.queue.HasPending());
}

}  // namespace
