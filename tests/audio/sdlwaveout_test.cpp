// The SDL2 backend on real sound output (its contract is checked in waveout_contract_test.cpp),
// through SDL's disk driver: the blocks back to back, a write that does not wait for SDL's lock,
// the engine's seamless tone, and a failed open's reason.
#include "desktop/sdlwaveout.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "desktop/qteventloop.h"
#include "support/eventloop.h"
#include "support/logcapture.h"
#include "support/recorder.h"
#include "support/soundcheck.h"
#include "support/testloop.h"
#include "support/tone.h"

using namespace testsupport;
using namespace std::chrono_literals;

#include "sdltest.h"

using namespace sdltest;

namespace {

class SdlDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    file_ = dir_.filePath(QStringLiteral("out.raw"));
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file_.toLocal8Bit().constData(), 1);
    unsetenv("SDL_DISKAUDIODELAY");  // paced like a sound card
  }
  QTemporaryDir dir_;
  QString file_;
};

TEST_F(SdlDisk, PlaysHeadersBackToBackAndCountsStarvedCallbacks) {
  MessageQueue queue{testsupport::TestLoop()};
  auto owned = std::make_unique<SdlWaveOut>(queue);
  SdlWaveOut& device = *owned;
  Recorder target;
  const tWAVEFORMATEX format = Format();
  HWAVEOUT handle = 0;
  ASSERT_EQ(device.waveOutOpen(&handle, 0, &format, &target, 0, CALLBACK_WINDOW), 0u);
  // Three short headers: a ramp split at odd places, so the seams fall inside callbacks.
  std::vector<int16_t> ramp(3000);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i + 1);
  wavehdr_tag headers[3]{};
  const std::size_t cuts[] = {0, 700, 2100, 3000};
  for (std::size_t i = 0; i < 3; ++i) {
    headers[i].lpData = reinterpret_cast<char*>(ramp.data() + cuts[i]);
    headers[i].dwBufferLength = static_cast<uint32_t>((cuts[i + 1] - cuts[i]) * 2);
    ASSERT_EQ(device.waveOutPrepareHeader(handle, &headers[i], kWaveHdrSize), 0u);
  }
  EXPECT_EQ(device.StarvedCallbacks(), 0u);  // paused until the first write
  for (auto& header : headers) ASSERT_EQ(device.waveOutWrite(handle, &header, kWaveHdrSize), 0u);
  RunEventLoop(5000, [&] { return target.log.size() == 4; });
  ASSERT_EQ(target.log.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(target.log[i + 1].Msg, MM_WOM_DONE);
    EXPECT_EQ(target.log[i + 1].LParam, reinterpret_cast<intptr_t>(&headers[i]));
  }
  // The stream ran dry after the last header and the device kept asking.
  RunEventLoop(5000, [&] { return device.StarvedCallbacks() > 0; });
  EXPECT_GT(device.StarvedCallbacks(), 0u);
  // A reset pauses the stream: no callback, so nothing more counts.
  EXPECT_EQ(device.waveOutReset(handle), 0u);
  const uint64_t starved = device.StarvedCallbacks();
  RunEventLoop(100);
  EXPECT_EQ(device.StarvedCallbacks(), starved);
  EXPECT_EQ(device.waveOutClose(handle), 0u);
  owned.reset();  // SDL has closed the file when the layer is gone

  std::vector<int16_t> expected(ramp);
  const SoundMatch match = MatchRecording(ReadSamples(file_), expected, true);
  EXPECT_TRUE(match.ok) << match.why;
  EXPECT_EQ(match.toneSamples, ramp.size());
}

// SDL holds its device lock around every callback. A write that took it could be stalled by a
// callback, and a GUI thread preempted while holding it would stall the audio thread: the write
// must hand its header over without it.
TEST_F(SdlDisk, AWriteDoesNotWaitForSdlsDeviceLock) {
  MessageQueue queue{testsupport::TestLoop()};
  SdlWaveOut device(queue);
  Recorder target;
  const tWAVEFORMATEX format = Format();
  HWAVEOUT handle = 0;
  ASSERT_EQ(device.waveOutOpen(&handle, 0, &format, &target, 0, CALLBACK_WINDOW), 0u);
  std::vector<int16_t> samples(2 * 4410, 100);
  wavehdr_tag headers[2]{};
  for (std::size_t i = 0; i < 2; ++i) {
    headers[i].lpData = reinterpret_cast<char*>(samples.data() + i * 4410);
    headers[i].dwBufferLength = 4410 * 2;
    ASSERT_EQ(device.waveOutPrepareHeader(handle, &headers[i], kWaveHdrSize), 0u);
  }
  ASSERT_EQ(device.waveOutWrite(handle, &headers[0], kWaveHdrSize), 0u);  // starts the device
  // The layer's device is the one SDL device playing (the test shares the backend's SDL).
  SDL_AudioDeviceID id = 0;
  for (SDL_AudioDeviceID candidate = 1; candidate < 64 && id == 0; ++candidate) {
    if (SDL_GetAudioDeviceStatus(candidate) == SDL_AUDIO_PLAYING) id = candidate;
  }
  ASSERT_NE(id, 0u);

  // Another thread holds the lock, as a long callback would, for up to ten seconds.
  std::atomic<bool> locked{false};
  std::atomic<bool> release{false};
  std::atomic<bool> released{false};
  std::thread holder([&] {
    SDL_LockAudioDevice(id);
    locked = true;
    for (int i = 0; i < 1000 && !release; ++i) std::this_thread::sleep_for(10ms);
    released = true;
    SDL_UnlockAudioDevice(id);
  });
  while (!locked) std::this_thread::yield();
  EXPECT_EQ(device.waveOutWrite(handle, &headers[1], kWaveHdrSize), 0u);
  const bool returnedWhileLocked = !released;
  release = true;
  holder.join();
  EXPECT_TRUE(returnedWhileLocked) << "the write waited for SDL's device lock";

  // Both headers still play and come back in order.
  RunEventLoop(5000, [&] { return target.log.size() == 3; });
  ASSERT_EQ(target.log.size(), 3u);
  EXPECT_EQ(target.log[1].LParam, reinterpret_cast<intptr_t>(&headers[0]));
  EXPECT_EQ(target.log[2].LParam, reinterpret_cast<intptr_t>(&headers[1]));
  EXPECT_EQ(device.waveOutReset(handle), 0u);
  EXPECT_EQ(device.waveOutClose(handle), 0u);
}

TEST_F(SdlDisk, EnginePlaysTheTableSeamlesslyAndStops) {
  std::vector<int16_t> expected;
  {
    SdlRig r;
    SetTone(r.session);
    expected = RenderAhead(r.synth, 12);
    r.session.PlayBtnClick();
    // Two blocks back: at least one seam has played. The bound is for a machine that stalls.
    RunEventLoop(30'000, [&] { return r.Notices(MM_WOM_DONE) >= 2; });
    const std::size_t dones = r.Notices(MM_WOM_DONE);
    EXPECT_GE(dones, 2u);
    r.session.PlayBtnClick();
    EXPECT_EQ(r.Notices(MM_WOM_DONE) - dones, 2u);  // both headers were in circulation
    EXPECT_EQ(r.Notices(MM_WOM_CLOSE), 1u);
    EXPECT_EQ(r.engine.FWaveOut(), 0);
    EXPECT_TRUE(r.engine.Closed());
    EXPECT_EQ(r.view.Caption(), RecordingView::Button::kStart);
    EXPECT_EQ(r.sdl.StarvedCallbacks(), 0u);
  }  // SDL has closed the file when the session is gone
  const SoundMatch match = MatchRecording(ReadSamples(file_), expected, true);
  EXPECT_TRUE(match.ok) << match.why;
  EXPECT_GT(match.toneSamples, 17200u);  // more than one block, so at least one seam
}

TEST_F(SdlDisk, AFailedOpenLogsSdlsReason) {
  // Warnings are on unless the user turns them off (as QT_LOGGING_RULES would); debug detail is
  // off.
  if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) {
    EXPECT_TRUE(lcAudio().isWarningEnabled());
    EXPECT_FALSE(lcAudio().isDebugEnabled());
  }
  LogCapture log(QStringLiteral("synthsound.audio=true"));
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  MessageQueue queue{testsupport::TestLoop()};
  SdlWaveOut device(queue);
  Recorder target;
  HWAVEOUT handle = 0;
  EXPECT_EQ(device.waveOutOpen(&handle, 0, &kToneFormat, &target, 0, CALLBACK_WINDOW),
            MMSYSERR_NODRIVER);
  const std::vector<QString> said = log.In("synthsound.audio");
  ASSERT_EQ(said.size(), 1u);
  // SDL's own words name the driver it could not find.
  EXPECT_TRUE(said[0].contains(QStringLiteral("no-such-driver"))) << said[0].toStdString();
}

}  // namespace
