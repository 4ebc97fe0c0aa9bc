// The worklet device against the device contract's demands that are its own: everything it holds
// comes back inside a reset, in the order written; the close follows inside its call; a played
// block comes back only while its header is held; a device whose audio was lost refuses writes.
// The page's half is recorded (fakepage.h).
#include "web/workletwaveout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakepage.h"
#include "support/recorder.h"
#include "web/webeventloop.h"

namespace {

// Three headers over one sample buffer, with the device posting to a queue that the tests deliver
// by hand. That lets them tell what happens inside a device call, seen in header flags and return
// values, from what target is told later.
class WorkletDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    fakepage::Install();
    for (std::size_t i = 0; i < 3; ++i) {
      headers[i].lpData = reinterpret_cast<char*>(samples.data() + i * kHeaderSamples);
      // The length is in bytes: 441 samples of 2 bytes make 882.
      headers[i].dwBufferLength = kHeaderSamples * 2;
      for (std::size_t n = 0; n < kHeaderSamples; ++n) {
        // The blocks' values do not overlap (0 to 440, 1000 to 1440, 2000 to 2440), so a block
        // handed over in the wrong place shows up in a comparison.
        samples[i * kHeaderSamples + n] = static_cast<int16_t>(1000 * i + n);
      }
    }
  }

  // The open's message stays in the queue; target sees it only once a test delivers.
  HWAVEOUT Open() {
    HWAVEOUT handle = 0;
    EXPECT_EQ(device.waveOutOpen(&handle, 0, &kToneFormat, &target, 0, CALLBACK_WINDOW),
              MMSYSERR_NOERROR);
    return handle;
  }
  // A failed ASSERT leaves only this helper, and the calling test goes on.
  void WriteAll(HWAVEOUT handle) {
    for (wavehdr_tag& h : headers) {
      ASSERT_EQ(device.waveOutPrepareHeader(handle, &h, kWaveHdrSize), MMSYSERR_NOERROR);
      ASSERT_EQ(device.waveOutWrite(handle, &h, kWaveHdrSize), MMSYSERR_NOERROR);
    }
  }
  // Lists only what has been delivered, in order of delivery; a done message carries its header's
  // address in LParam.
  std::vector<intptr_t> DoneHeaders() const {
    std::vector<intptr_t> done;
    for (const TMessage& m : target.log) {
      if (m.Msg == MM_WOM_DONE) done.push_back(m.LParam);
    }
    return done;
  }
  intptr_t Address(std::size_t i) { return reinterpret_cast<intptr_t>(&headers[i]); }

  static constexpr std::size_t kHeaderSamples = 441;
  // The order of these members matters: the queue is built on the loop and the device on the
  // queue, and destruction runs the other way.
  WebEventLoop loop;
  MessageQueue queue{loop};
  WorkletWaveOut device{queue};
  testsupport::Recorder target;
  std::vector<int16_t> samples = std::vector<int16_t>(3 * kHeaderSamples);
  wavehdr_tag headers[3]{};
};

TEST_F(WorkletDevice, HandsTheSamplesOverAtTheWrite) {
  const HWAVEOUT handle = Open();
  WriteAll(handle);
  const std::vector<fakepage::Written> writes = fakepage::Writes();
  ASSERT_EQ(writes.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const int16_t* block = samples.data() + i * kHeaderSamples;
    EXPECT_EQ(writes[i].samples, std::vector<int16_t>(block, block + kHeaderSamples));
    EXPECT_EQ(writes[i].header, static_cast<uintptr_t>(Address(i)));
    EXPECT_EQ(writes[i].handle, handle);
  }
  // The device still holds all three headers here, so the reset has to come before the close.
  EXPECT_EQ(device.waveOutReset(handle), MMSYSERR_NOERROR);
  EXPECT_EQ(device.waveOutClose(handle), MMSYSERR_NOERROR);
}

TEST_F(WorkletDevice, PlayedBlocksComeBackInTheOrderWritten) {
  const HWAVEOUT handle = Open();
  WriteAll(handle);
  // Out of turn: the worklet plays in order, so a report for a later header is not one to act on.
  device.Played(handle, &headers[1]);
  // Now the oldest header held is reported, so it comes back, and that makes headers[1] the
  // oldest: the report ignored a moment ago counts the second time.
  device.Played(handle, &headers[0]);
  device.Played(handle, &headers[1]);
  queue.DeliverPending();
  EXPECT_EQ(DoneHeaders(), (std::vector<intptr_t>{Address(0), Address(1)}));
  // The mask leaves out other flags, such as the one for a prepared header. Equality with
  // WHDR_DONE then means done is set and in-queue is cleared; the header not yet played shows the
  // reverse.
  EXPECT_EQ(headers[0].dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
  EXPECT_EQ(headers[2].dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_INQUEUE);
  // One header is still held, which is enough to refuse the close.
  EXPECT_EQ(device.waveOutClose(handle), WAVERR_STILLPLAYING);
  EXPECT_EQ(device.waveOutReset(handle), MMSYSERR_NOERROR);
  EXPECT_EQ(device.waveOutClose(handle), MMSYSERR_NOERROR);
}

TEST_F(WorkletDevice, ResetGivesEveryHeaderBackAndCloseFollowsInsideTheCalls) {
  const HWAVEOUT handle = Open();
  queue.DeliverPending();
  WriteAll(handle);
  // One header comes back by being played and two by the reset, yet the done messages must still
  // arrive in the order written.
  device.Played(handle, &headers[0]);
  EXPECT_EQ(device.waveOutClose(handle), WAVERR_STILLPLAYING);
  EXPECT_EQ(device.waveOutReset(handle), MMSYSERR_NOERROR);
  for (const wavehdr_tag& h : headers) EXPECT_EQ(h.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
  EXPECT_EQ(device.waveOutClose(handle), MMSYSERR_NOERROR);
  // Nothing was delivered inside the calls, and everything is queued: delivering alone ends the
  // stop's wait.
  EXPECT_EQ(target.msgs, std::vector<uint32_t>{MM_WOM_OPEN});
  EXPECT_TRUE(loop.RunUntil(
      [&] {
        queue.DeliverPending();
        return !target.msgs.empty() && target.msgs.back() == MM_WOM_CLOSE;
      },
      EventLoop::Clock::now()));
  // A deadline of now leaves no time to wait, so the close message must already be in the queue,
  // behind the three done messages.
  EXPECT_EQ(target.msgs, (std::vector<uint32_t>{MM_WOM_OPEN, MM_WOM_DONE, MM_WOM_DONE, MM_WOM_DONE,
                                                MM_WOM_CLOSE}));
  EXPECT_EQ(DoneHeaders(), (std::vector<intptr_t>{Address(0), Address(1), Address(2)}));
  const std::string h = std::to_string(handle);
  EXPECT_EQ(fakepage::DeviceCalls(),
            (std::vector<std::string>{"open " + h, "write " + h, "write " + h, "write " + h,
                                      "reset " + h, "close " + h}));
  // A block reported after the reset is old news.
  device.Played(handle, &headers[1]);
  EXPECT_FALSE(queue.HasPending());
}

TEST_F(WorkletDevice, HandlesAreNeverUsedTwiceAcrossDevices) {
  const HWAVEOUT first = Open();
  // Nothing was written, so the close needs no reset first; after it the handle is no longer
  // valid.
  EXPECT_EQ(device.waveOutClose(first), MMSYSERR_NOERROR);
  EXPECT_EQ(device.waveOutClose(first), MMSYSERR_INVALHANDLE);
  WorkletWaveOut other(queue);
  HWAVEOUT second = 0;
  ASSERT_EQ(other.waveOutOpen(&second, 0, &kToneFormat, &target, 0, CALLBACK_WINDOW),
            MMSYSERR_NOERROR);
  // Greater, although it comes from another device object: the numbering is shared, so a late
  // report for an old handle cannot match a newer one.
  EXPECT_GT(second, first);
  // A handle is valid only at the device that opened it, even while it is open.
  EXPECT_EQ(device.waveOutClose(second), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(other.waveOutClose(second), MMSYSERR_NOERROR);
}

TEST_F(WorkletDevice, ABrowserWithoutAudioAnswersNoDriver) {
  fakepage::RefuseOpen("no audio device");
  HWAVEOUT handle = 0;
  EXPECT_EQ(device.waveOutOpen(&handle, 0, &kToneFormat, &target, 0, CALLBACK_WINDOW),
            MMSYSERR_NODRIVER);
  // A refused open leaves the caller's handle untouched and queues no open message.
  EXPECT_EQ(handle, 0);
  EXPECT_FALSE(queue.HasPending());
}

TEST_F(WorkletDevice, LostAudioGivesBackWhatItHoldsAndRefusesWrites) {
  const HWAVEOUT handle = Open();
  WriteAll(handle);
  device.Lost(handle, "the worklet did not load");
  // The flags change inside Lost itself, while the messages wait for delivery.
  EXPECT_EQ(headers[2].dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
  // The handle stays open after the loss: writes are refused, but reset and close still succeed,
  // so the usual way of stopping works.
  EXPECT_EQ(device.waveOutWrite(handle, &headers[0], kWaveHdrSize), MMSYSERR_NODRIVER);
  EXPECT_EQ(device.waveOutReset(handle), MMSYSERR_NOERROR);
  EXPECT_EQ(device.waveOutClose(handle), MMSYSERR_NOERROR);
  queue.DeliverPending();
  // Each header is reported once; neither the refused write nor the later reset adds another
  // message.
  EXPECT_EQ(DoneHeaders(), (std::vector<intptr_t>{Address(0), Address(1), Address(2)}));
}

}  // namespace
