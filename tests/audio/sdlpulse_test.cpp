// The SDL2 backend through a PulseAudio null sink recorded from its monitor (run under
// tests/support/with-pulse, a PulseAudio daemon, and tests/support/with-pipewire, PipeWire's
// PulseAudio service): the tone sample for sample, the driver SDL is asked for, and a sound server
// that goes away while it plays.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/messagequeue.h"
#include "desktop/programdevice.h"
#include "desktop/sdlwaveout.h"
#include "support/eventloop.h"
#include "support/recorder.h"
#include "support/soundcheck.h"
#include "support/testloop.h"
#include "support/tone.h"

using namespace testsupport;
using namespace std::chrono_literals;

#include "sdltest.h"

using namespace sdltest;

namespace {

// Under with-pulse or with-pipewire: a private server with a null sink.
class SdlPulse : public ::testing::Test {
 protected:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER") || qEnvironmentVariableIsEmpty("TEST_SINK")) {
      GTEST_SKIP() << "needs tests/support/with-pulse or tests/support/with-pipewire";
    }
    ASSERT_TRUE(dir_.isValid());
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    // One name for the client and its stream, by which the server's underruns are counted.
    setenv("SDL_AUDIO_DEVICE_APP_NAME", kStreamName, 1);
    setenv("SDL_AUDIO_DEVICE_STREAM_NAME", kStreamName, 1);
    // The server buffer the program asks for itself, not one of the test's own.
    unsetenv("PULSE_LATENCY_MSEC");
  }

  void TearDown() override {
    if (recorder_ && recorder_->state() != QProcess::NotRunning) {
      recorder_->kill();
      recorder_->waitForFinished(5000);
    }
  }

  // Records the sink's monitor into a file until StopRecording.
  void StartRecording() {
    recorded_ = dir_.filePath(QStringLiteral("monitor.raw"));
    recorder_ = std::make_unique<QProcess>();
    recorder_->setStandardOutputFile(recorded_);
    recorder_->start(QStringLiteral("parec"),
                     {QStringLiteral("-d"), qEnvironmentVariable("TEST_SINK") + ".monitor",
                      QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"),
                      QStringLiteral("--channels=1"), QStringLiteral("--raw"),
                      QStringLiteral("--latency-msec=20"),
                      QStringLiteral("--client-name=%1").arg(QLatin1String(kRecorderName)),
                      QStringLiteral("--stream-name=%1").arg(QLatin1String(kRecorderName))});
    ASSERT_TRUE(recorder_->waitForStarted(5000));
    // The monitor delivers silence from the start; wait until some has arrived.
    RunEventLoop(10000, [&] { return QFile(recorded_).size() > 8820; });
    ASSERT_GT(QFile(recorded_).size(), 8820) << "parec records nothing";
  }

  std::vector<int16_t> StopRecording() {
    recorder_->terminate();
    EXPECT_TRUE(recorder_->waitForFinished(5000));
    return ReadSamples(recorded_);
  }

  static constexpr const char* kStreamName = "sdlwaveout-test";
  static constexpr const char* kRecorderName = "sdlwaveout-recorder";
  QTemporaryDir dir_;
  QString recorded_;
  std::unique_ptr<QProcess> recorder_;
};

TEST_F(SdlPulse, TwoSecondsMatchTheTableSampleForSampleAndStopEndsTheStream) {
  // The one difference that may come from the machine rather than from this program is a cycle
  // that PipeWire's graph could not finish in time, for this stream and the recorder's alike:
  // its sound is lost after the stream, however much the stream holds. Only a difference at
  // such a cycle, with no underrun of the stream and no block missing in a callback, is tried
  // again, at most twice; any other fails at once.
  SoundMatch match;
  int underruns = -1;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    const long mark = ServerLogMark();
    const long graphMark = GraphLogMark();
    StartRecording();
    SdlRig r;
    SetTone(r.session);
    const std::vector<int16_t> expected = RenderAhead(r.synth, 12);
    r.session.PlayBtnClick();
    // Five blocks back, about two seconds played; the bound is for a machine that stalls.
    RunEventLoop(30'000, [&] { return r.Notices(MM_WOM_DONE) >= 5; });
    const std::size_t dones = r.Notices(MM_WOM_DONE);
    EXPECT_GE(dones, 5u);
    r.session.PlayBtnClick();
    // The stop went the normal way: both headers came back, then the close notification.
    EXPECT_EQ(r.Notices(MM_WOM_DONE) - dones, 2u);
    EXPECT_EQ(r.Notices(MM_WOM_CLOSE), 1u);
    EXPECT_EQ(r.engine.FWaveOut(), 0);
    EXPECT_FALSE(r.engine.Playing());
    EXPECT_EQ(r.sdl.StarvedCallbacks(), 0u);
    EXPECT_TRUE(r.view.warnings.empty());
    RunEventLoop(800);  // what the server still holds reaches the monitor, then silence
    match = MatchRecording(StopRecording(), expected, false);
    underruns = ServerUnderruns(QString::fromLatin1(kStreamName), mark);
    std::printf("attempt %d: the server counted %d underruns of the stream\n", attempt, underruns);
    if (match.ok || HasFailure() || attempt == 3) break;
    const GraphVerdict graph =
        GraphLoss(QString::fromLatin1(kStreamName), QString::fromLatin1(kRecorderName), graphMark,
                  static_cast<double>(match.differenceAt) / kSamplingRate);
    std::printf("attempt %d: %s; %s\n", attempt, match.why.c_str(), graph.what.c_str());
    if (!graph.lost || underruns != 0 || r.sdl.StarvedCallbacks() != 0) break;
    std::printf("attempt %d: the graph lost the sound, not the program: recording again\n",
                attempt);
  }
  EXPECT_GE(underruns, 0) << "no count of the server's underruns";
  EXPECT_TRUE(match.ok) << match.why << "; the server counted " << underruns
                        << " underruns of the stream";
  // Most of the two seconds arrived, across several block seams.
  EXPECT_GT(match.toneSamples, 44100u);
}

// Opens the device as the program does and checks which of SDL's drivers it went through.
void ExpectOpenThrough(const char* driver) {
  MessageQueue queue{testsupport::TestLoop()};
  const std::unique_ptr<WaveOut> device = MakeProgramDevice(queue);
  Recorder target;
  const tWAVEFORMATEX format = Format();
  HWAVEOUT handle = 0;
  ASSERT_EQ(device->waveOutOpen(&handle, 0, &format, &target, 0, CALLBACK_WINDOW), 0u);
  ASSERT_NE(SDL_GetCurrentAudioDriver(), nullptr);
  EXPECT_STREQ(SDL_GetCurrentAudioDriver(), driver);
  EXPECT_EQ(device->waveOutClose(handle), 0u);
}

// With no driver chosen, the program asks SDL for PulseAudio first, which PipeWire serves too,
// rather than leaving the choice to SDL's own order.
TEST_F(SdlPulse, WithNoDriverChosenOpensThroughPulseAudio) {
  const ScopedEnv unchosen("SDL_AUDIODRIVER", nullptr);
  ExpectOpenThrough("pulseaudio");
}

// Without a PulseAudio service, PipeWire's own driver comes next, before ALSA (which SDL 2.26
// would try first, and which finds no device on a PipeWire desktop without its ALSA plugin).
TEST_F(SdlPulse, WithNoDriverChosenAndNoPulseAudioServiceOpensThroughPipeWire) {
  if (qEnvironmentVariable("TEST_SOUND_SERVER") != QStringLiteral("pipewire")) {
    GTEST_SKIP() << "needs tests/support/with-pipewire";
  }
  const ScopedEnv unchosen("SDL_AUDIODRIVER", nullptr);
  const QByteArray nowhere = "unix:" + dir_.filePath(QStringLiteral("none")).toLocal8Bit();
  const ScopedEnv noPulseAudio("PULSE_SERVER", nowhere.constData());
  ExpectOpenThrough("pipewire");
}

bool ProcessGone(pid_t pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray line = stat.readAll();
  const qsizetype paren = line.lastIndexOf(')');
  return paren >= 0 && paren + 2 < line.size() && line[paren + 2] == 'Z';
}

// SDL's open devices that are playing (SDL numbers them from 1 and holds at most 16). Read from
// SDL's own state, not through the Qt event loop, so that asking delivers no notification.
std::vector<SDL_AudioDeviceID> PlayingSdlDevices() {
  std::vector<SDL_AudioDeviceID> playing;
  for (SDL_AudioDeviceID id = 1; id <= 16; ++id) {
    if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING) playing.push_back(id);
  }
  return playing;
}

// Waits without running the Qt event loop, so that the engine hears nothing meanwhile.
bool WaitOutsideEventLoop(std::chrono::milliseconds bound, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// The server goes away while the tone plays. SDL notices at once, but the engine learns of it
// only when it next writes a block, at the next block boundary (a block lasts 390 ms). Each case
// fixes which comes first, the user's stop or that write, rather than leave it to timing.
struct ServerLoss {
  const char* name;
  bool engineWritesFirst;
  std::vector<SessionView::Warning::Kind> warnedAfterStart;  // after the start with no server
};

class SdlPulseServerLoss : public SdlPulse, public ::testing::WithParamInterface<ServerLoss> {};

TEST_P(SdlPulseServerLoss, LeavesTheEngineStoppableAndStartable) {
  using Kind = SessionView::Warning::Kind;
  const QString pidFile = qEnvironmentVariable("WITH_PULSE_PIDFILE");
  const QString restart = qEnvironmentVariable("WITH_PULSE_RESTART");
  ASSERT_FALSE(pidFile.isEmpty());
  SdlRig r;
  r.session.PlayBtnClick();
  RunEventLoop(5000, [&] { return r.Notices(MM_WOM_DONE) >= 1; });
  ASSERT_GE(r.Notices(MM_WOM_DONE), 1u);
  const std::vector<SDL_AudioDeviceID> playing = PlayingSdlDevices();
  ASSERT_EQ(playing.size(), 1u);

  QFile file(pidFile);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const auto pid = static_cast<pid_t>(file.readAll().trimmed().toInt());
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  // Until SDL has lost the device, with the engine's notifications held back meanwhile.
  ASSERT_TRUE(WaitOutsideEventLoop(10s, [&] {
    return ProcessGone(pid) && SDL_GetAudioDeviceStatus(playing[0]) == SDL_AUDIO_STOPPED;
  })) << "SDL did not notice that the server went away";
  ASSERT_TRUE(r.engine.Playing());

  if (GetParam().engineWritesFirst) {
    // SDL still asks for sound from a lost device, so the next block comes back; its write is
    // refused, and the engine stops and says the device was lost.
    RunEventLoop(5000, [&] { return !r.view.warnings.empty(); });
    EXPECT_EQ(r.view.WarningKinds(), std::vector<Kind>{Kind::kDeviceLost});
  } else {
    // The user's stop comes first, and ends as a stop must.
    r.session.PlayBtnClick();
    EXPECT_TRUE(r.view.warnings.empty());
  }
  EXPECT_FALSE(r.engine.Playing());
  EXPECT_TRUE(r.engine.ShutOff());
  EXPECT_TRUE(r.engine.Closed());
  EXPECT_EQ(r.engine.FWaveOut(), 0);
  EXPECT_EQ(r.view.Caption(), RecordingView::Button::kStart);

  // With no server the open fails and says so.
  r.session.PlayBtnClick();
  EXPECT_EQ(r.view.WarningKinds(), GetParam().warnedAfterStart);
  EXPECT_FALSE(r.engine.Playing());

  // The server comes back: the next start plays again.
  ASSERT_EQ(QProcess::execute(restart, {}), 0);
  const std::size_t before = r.Notices(MM_WOM_DONE);
  r.session.PlayBtnClick();
  EXPECT_TRUE(r.engine.Playing());
  RunEventLoop(5000, [&] { return r.Notices(MM_WOM_DONE) > before; });
  EXPECT_GT(r.Notices(MM_WOM_DONE), before);
  r.session.PlayBtnClick();
  EXPECT_EQ(r.engine.FWaveOut(), 0);
  EXPECT_EQ(r.view.WarningKinds(), GetParam().warnedAfterStart);
}

INSTANTIATE_TEST_SUITE_P(WhileStreaming, SdlPulseServerLoss,
                         ::testing::Values(ServerLoss{"StopBeforeTheNextBlock",
                                                      false,
                                                      {SessionView::Warning::Kind::kDeviceOpen}},
                                           ServerLoss{"NextBlockRefused",
                                                      true,
                                                      {SessionView::Warning::Kind::kDeviceLost,
                                                       SessionView::Warning::Kind::kDeviceOpen}}),
                         [](const ::testing::TestParamInfo<ServerLoss>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
