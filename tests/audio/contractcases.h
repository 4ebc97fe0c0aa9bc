#pragma once
// The device contract of audio/waveout.h as one table of cases, run against every device: the fake
// the engine's tests use and the SDL2 backend on SDL's disk driver (waveout_contract_test.cpp), and
// Windows' winmm under Wine (tests/windows/suite/winmmwaveout_test.cpp). Each program says how its
// kinds of device are made and driven.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/messagequeue.h"
#include "audio/waveout.h"
#include "support/fakewaveout.h"
#include "support/recorder.h"
#include "support/testloop.h"

namespace contractcases {

using testsupport::Recorder;

// A kind of device and how it is driven: the fake plays only when told, the others on their own.
struct DeviceKind {
  std::string name;
  // broken: a device whose open fails as one without a driver or sound server does.
  std::function<std::unique_ptr<WaveOut>(MessageQueue&, bool broken)> make;
  // Lets the device play until done() holds (or, for a real device, ten seconds have passed).
  std::function<void(WaveOut&, MessageQueue&, const std::function<bool()>& done)> play;
  // Lets the notifications the calls so far have caused reach the queue, and delivers them. Unset:
  // the device posts them to the queue itself, inside its calls or from its thread.
  std::function<void(WaveOut&, MessageQueue&)> settle;
};

inline const DeviceKind& Fake() {
  static const DeviceKind kind{
      "Fake",
      [](MessageQueue& queue, bool broken) -> std::unique_ptr<WaveOut> {
        auto device = std::make_unique<FakeWaveOut>(queue);
        device->FailOpen = broken;
        return device;
      },
      [](WaveOut& device, MessageQueue& queue, const std::function<bool()>& done) {
        auto& fake = static_cast<FakeWaveOut&>(device);
        while (!done() && fake.PlayOldest()) queue.DeliverPending();
        queue.DeliverPending();
      },
      nullptr};
  return kind;
}

// One device of a kind, a target, and headers over a buffer of samples.
class Rig {
 public:
  explicit Rig(const DeviceKind& kind, bool broken = false)
      : kind_(kind), device(kind.make(queue, broken)) {
    for (std::size_t i = 0; i < 3; ++i) {
      headers[i].lpData = reinterpret_cast<char*>(samples.data() + i * kHeaderSamples);
      headers[i].dwBufferLength = kHeaderSamples * 2;
    }
  }

  HWAVEOUT Open() {
    HWAVEOUT handle{};
    EXPECT_EQ(device->waveOutOpen(&handle, 0, &kToneFormat, &target, 0, CALLBACK_WINDOW),
              MMSYSERR_NOERROR);
    EXPECT_NE(handle, HWAVEOUT{});
    return handle;
  }
  // Prepares and writes every header, in order; false (with the failure reported) if one was
  // refused.
  bool WriteAll(HWAVEOUT handle) {
    for (wavehdr_tag& h : headers) {
      const MMRESULT prepared = device->waveOutPrepareHeader(handle, &h, kWaveHdrSize);
      EXPECT_EQ(prepared, MMSYSERR_NOERROR);
      const MMRESULT written = device->waveOutWrite(handle, &h, kWaveHdrSize);
      EXPECT_EQ(written, MMSYSERR_NOERROR);
      if (prepared != MMSYSERR_NOERROR || written != MMSYSERR_NOERROR) return false;
    }
    return true;
  }
  void PlayUntil(const std::function<bool()>& done) { kind_.play(*device, queue, done); }
  // Delivers what the calls so far have caused.
  void Settle() {
    if (kind_.settle) {
      kind_.settle(*device, queue);
    } else {
      queue.DeliverPending();
    }
  }
  std::size_t Dones() const {
    std::size_t n = 0;
    for (const TMessage& m : target.log) n += m.Msg == MM_WOM_DONE ? 1 : 0;
    return n;
  }

  static constexpr std::size_t kHeaderSamples = 4410;  // 100 ms each
  MessageQueue queue{testsupport::TestLoop()};
  Recorder target;
  std::vector<int16_t> samples = std::vector<int16_t>(3 * kHeaderSamples, 100);
  wavehdr_tag headers[3]{};

 private:
  const DeviceKind& kind_;

 public:
  std::unique_ptr<WaveOut> device;
};

struct ContractCase {
  std::string name;
  std::function<void(Rig&)> run;
};

inline const std::vector<ContractCase>& Cases() {
  static const std::vector<ContractCase> cases = {
      {"OpenRefusesWhatItCannotPlay",
       [](Rig& r) {
         tWAVEFORMATEX stereo = kToneFormat;
         stereo.nChannels = 2;
         stereo.nBlockAlign = 4;
         stereo.nAvgBytesPerSec *= 2;
         tWAVEFORMATEX fast = kToneFormat;
         fast.nSamplesPerSec = 48000;
         tWAVEFORMATEX eightBit = kToneFormat;
         eightBit.wBitsPerSample = 8;
         const tWAVEFORMATEX* tone = &kToneFormat;
         HWAVEOUT handle{};
         const struct {
           const char* what;
           HWAVEOUT* phwo;
           uint32_t deviceId;
           const tWAVEFORMATEX* format;
           MessageTarget* target;
           uint32_t flags;
           MMRESULT result;
         } refused[] = {
             {"no handle", nullptr, 0, tone, &r.target, CALLBACK_WINDOW, MMSYSERR_INVALPARAM},
             {"no format", &handle, 0, nullptr, &r.target, CALLBACK_WINDOW, MMSYSERR_INVALPARAM},
             {"no target", &handle, 0, tone, nullptr, CALLBACK_WINDOW, MMSYSERR_INVALPARAM},
             {"no callback flag", &handle, 0, tone, &r.target, 0, MMSYSERR_INVALFLAG},
             {"device 1", &handle, 1, tone, &r.target, CALLBACK_WINDOW, MMSYSERR_BADDEVICEID},
             {"stereo", &handle, 0, &stereo, &r.target, CALLBACK_WINDOW, WAVERR_BADFORMAT},
             {"48000 Hz", &handle, 0, &fast, &r.target, CALLBACK_WINDOW, WAVERR_BADFORMAT},
             {"8 bits", &handle, 0, &eightBit, &r.target, CALLBACK_WINDOW, WAVERR_BADFORMAT},
         };
         for (const auto& c : refused) {
           EXPECT_EQ(r.device->waveOutOpen(c.phwo, c.deviceId, c.format, c.target, 0, c.flags),
                     c.result)
               << c.what;
           EXPECT_EQ(handle, HWAVEOUT{}) << c.what;
         }
         EXPECT_FALSE(r.queue.HasPending());
       }},
      {"OpenNotifiesOnlyLater",
       [](Rig& r) {
         const HWAVEOUT handle = r.Open();
         EXPECT_TRUE(r.target.log.empty());
         r.Settle();
         ASSERT_EQ(r.target.msgs, std::vector<uint32_t>{MM_WOM_OPEN});
         EXPECT_EQ(r.target.log[0].WParam, HandleParam(handle));
         EXPECT_EQ(r.device->waveOutClose(handle), MMSYSERR_NOERROR);
       }},
      {"HeaderStates",
       [](Rig& r) {
         const HWAVEOUT handle = r.Open();
         wavehdr_tag& h = r.headers[0];
         EXPECT_EQ(r.device->waveOutWrite(handle, &h, kWaveHdrSize), WAVERR_UNPREPARED);
         EXPECT_EQ(r.device->waveOutPrepareHeader(handle, &h, 4), MMSYSERR_INVALPARAM);
         EXPECT_EQ(r.device->waveOutPrepareHeader(handle, nullptr, kWaveHdrSize),
                   MMSYSERR_INVALPARAM);
         EXPECT_EQ(h.dwFlags, 0u);
         ASSERT_EQ(r.device->waveOutPrepareHeader(handle, &h, kWaveHdrSize), MMSYSERR_NOERROR);
         EXPECT_EQ(h.dwFlags, WHDR_PREPARED);
         wavehdr_tag noData = h;
         noData.lpData = nullptr;
         EXPECT_EQ(r.device->waveOutWrite(handle, &noData, kWaveHdrSize), MMSYSERR_INVALPARAM);
         wavehdr_tag oddLength = h;
         oddLength.dwBufferLength = 7;
         EXPECT_EQ(r.device->waveOutWrite(handle, &oddLength, kWaveHdrSize), MMSYSERR_INVALPARAM);
         ASSERT_EQ(r.device->waveOutWrite(handle, &h, kWaveHdrSize), MMSYSERR_NOERROR);
         EXPECT_EQ(h.dwFlags & (WHDR_PREPARED | WHDR_INQUEUE | WHDR_DONE),
                   WHDR_PREPARED | WHDR_INQUEUE);
         EXPECT_EQ(r.device->waveOutWrite(handle, &h, kWaveHdrSize), WAVERR_STILLPLAYING);
         // Prepared already: nothing changes, and that is no error.
         EXPECT_EQ(r.device->waveOutPrepareHeader(handle, &h, kWaveHdrSize), MMSYSERR_NOERROR);
         EXPECT_EQ(h.dwFlags & (WHDR_PREPARED | WHDR_INQUEUE), WHDR_PREPARED | WHDR_INQUEUE);
         EXPECT_EQ(r.device->waveOutUnprepareHeader(handle, &h, kWaveHdrSize), WAVERR_STILLPLAYING);
         EXPECT_EQ(r.device->waveOutClose(handle), WAVERR_STILLPLAYING);
         EXPECT_EQ(r.device->waveOutReset(handle), MMSYSERR_NOERROR);
         EXPECT_EQ(h.dwFlags & (WHDR_PREPARED | WHDR_INQUEUE | WHDR_DONE),
                   WHDR_PREPARED | WHDR_DONE);
         EXPECT_EQ(r.device->waveOutUnprepareHeader(handle, &h, kWaveHdrSize), MMSYSERR_NOERROR);
         EXPECT_EQ(h.dwFlags & WHDR_PREPARED, 0u);
         EXPECT_EQ(r.device->waveOutClose(handle), MMSYSERR_NOERROR);
         // Nothing was delivered inside any call; all of it comes from the queue, in order.
         EXPECT_TRUE(r.target.log.empty());
         r.Settle();
         EXPECT_EQ(r.target.msgs, (std::vector<uint32_t>{MM_WOM_OPEN, MM_WOM_DONE, MM_WOM_CLOSE}));
         EXPECT_EQ(r.target.log[1].LParam, reinterpret_cast<intptr_t>(&h));
       }},
      {"PlaysHeadersInTheOrderWritten",
       [](Rig& r) {
         const HWAVEOUT handle = r.Open();
         ASSERT_TRUE(r.WriteAll(handle));
         r.PlayUntil([&] { return r.Dones() == 3; });
         ASSERT_EQ(r.target.msgs,
                   (std::vector<uint32_t>{MM_WOM_OPEN, MM_WOM_DONE, MM_WOM_DONE, MM_WOM_DONE}));
         for (std::size_t i = 0; i < 3; ++i) {
           EXPECT_EQ(r.target.log[i + 1].LParam, reinterpret_cast<intptr_t>(&r.headers[i])) << i;
           EXPECT_EQ(r.target.log[i + 1].WParam, HandleParam(handle)) << i;
           EXPECT_EQ(r.headers[i].dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE) << i;
         }
         EXPECT_EQ(r.device->waveOutClose(handle), MMSYSERR_NOERROR);
         r.Settle();
         EXPECT_EQ(r.target.msgs.back(), MM_WOM_CLOSE);
       }},
      {"ResetGivesBackEveryHeaderInOrder",
       [](Rig& r) {
         const HWAVEOUT handle = r.Open();
         ASSERT_TRUE(r.WriteAll(handle));
         EXPECT_EQ(r.device->waveOutReset(handle), MMSYSERR_NOERROR);
         for (const wavehdr_tag& h : r.headers) {
           EXPECT_EQ(h.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
         }
         EXPECT_EQ(r.device->waveOutClose(handle), MMSYSERR_NOERROR);
         r.Settle();
         EXPECT_EQ(r.target.msgs, (std::vector<uint32_t>{MM_WOM_OPEN, MM_WOM_DONE, MM_WOM_DONE,
                                                         MM_WOM_DONE, MM_WOM_CLOSE}));
         for (std::size_t i = 0; i < 3 && i + 1 < r.target.log.size(); ++i) {
           EXPECT_EQ(r.target.log[i + 1].LParam, reinterpret_cast<intptr_t>(&r.headers[i])) << i;
         }
       }},
      {"ResetPartWayGivesBackThePlayedAndTheRestInOrder",
       [](Rig& r) {
         const HWAVEOUT handle = r.Open();
         ASSERT_TRUE(r.WriteAll(handle));
         // One header played out, the others being played or waiting when the reset comes.
         r.PlayUntil([&] { return r.Dones() >= 1; });
         ASSERT_GE(r.Dones(), 1u);
         EXPECT_EQ(r.device->waveOutReset(handle), MMSYSERR_NOERROR);
         EXPECT_EQ(r.device->waveOutClose(handle), MMSYSERR_NOERROR);
         r.Settle();
         EXPECT_EQ(r.target.msgs, (std::vector<uint32_t>{MM_WOM_OPEN, MM_WOM_DONE, MM_WOM_DONE,
                                                         MM_WOM_DONE, MM_WOM_CLOSE}));
         for (std::size_t i = 0; i < 3 && i + 1 < r.target.log.size(); ++i) {
           EXPECT_EQ(r.target.log[i + 1].LParam, reinterpret_cast<intptr_t>(&r.headers[i])) << i;
           EXPECT_EQ(r.headers[i].dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE) << i;
         }
       }},
      {"ClosedAndZeroHandlesAreRefusedAndHandlesAreNeverReused",
       [](Rig& r) {
         const HWAVEOUT handle = r.Open();
         ASSERT_EQ(r.device->waveOutClose(handle), MMSYSERR_NOERROR);
         wavehdr_tag& h = r.headers[0];
         for (HWAVEOUT bad : {handle, HWAVEOUT{}}) {
           EXPECT_EQ(r.device->waveOutPrepareHeader(bad, &h, kWaveHdrSize), MMSYSERR_INVALHANDLE);
           EXPECT_EQ(r.device->waveOutUnprepareHeader(bad, &h, kWaveHdrSize), MMSYSERR_INVALHANDLE);
           EXPECT_EQ(r.device->waveOutWrite(bad, &h, kWaveHdrSize), MMSYSERR_INVALHANDLE);
           EXPECT_EQ(r.device->waveOutReset(bad), MMSYSERR_INVALHANDLE);
           EXPECT_EQ(r.device->waveOutClose(bad), MMSYSERR_INVALHANDLE);
         }
         EXPECT_EQ(h.dwFlags, 0u);
         const HWAVEOUT second = r.Open();
         EXPECT_NE(second, handle);
         EXPECT_EQ(r.device->waveOutClose(second), MMSYSERR_NOERROR);
         r.Settle();
         EXPECT_EQ(r.target.msgs,
                   (std::vector<uint32_t>{MM_WOM_OPEN, MM_WOM_CLOSE, MM_WOM_OPEN, MM_WOM_CLOSE}));
       }},
  };
  return cases;
}

// The cases as GoogleTest's parameters take them.
inline std::vector<const ContractCase*> AllCases() {
  std::vector<const ContractCase*> cases;
  for (const ContractCase& c : Cases()) cases.push_back(&c);
  return cases;
}

// A device that cannot be opened says so with one code, and nothing else happens.
inline void AnswersNoDriver(Rig& r) {
  HWAVEOUT handle{};
  EXPECT_EQ(r.device->waveOutOpen(&handle, 0, &kToneFormat, &r.target, 0, CALLBACK_WINDOW),
            MMSYSERR_NODRIVER);
  EXPECT_EQ(handle, HWAVEOUT{});
  EXPECT_FALSE(r.queue.HasPending());
}

}  // namespace contractcases
