// The SDL2 backend on real sound output (its contract is checked in waveout_contract_test.cpp): its
// sound through SDL's disk driver, and its sound through a PulseAudio null sink recorded from the
// sink's monitor (run under tests/support/with-pulse, a PulseAudio daemon, and
// tests/support/with-pipewire, PipeWire's PulseAudio service), including a sound server that goes
// away while it plays.
#include "audio/sdlwaveout.h"

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/audiolog.h"
#include "audio/playbackengine.h"
#include "audio/playbackobserver.h"
#include "support/eventloop.h"
#include "support/logcapture.h"
#include "support/recorder.h"
#include "support/soundcheck.h"
#include "support/tone.h"

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

// Notes what the engine reports.
struct View : PlaybackObserver {
  void PlayingChanged(bool now) override { playing = now; }
  void PlaybackFailed(Failure failure, MMRESULT) override { failures.push_back(failure); }
  bool playing = false;
  std::vector<Failure> failures;
};

// Counts the notifications the engine handles.
class CountingEngine : public PlaybackEngine {
 public:
  using PlaybackEngine::PlaybackEngine;
  void Dispatch(TMessage& message) override {
    if (message.Msg == MM_WOM_DONE) ++dones;
    if (message.Msg == MM_WOM_CLOSE) ++closes;
    PlaybackEngine::Dispatch(message);
  }
  int dones = 0;
  int closes = 0;
};

// Sets (or, given nullptr, removes) an environment variable until the end of the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

tWAVEFORMATEX Format() {
  return kToneFormat;
}

// A tone whose blocks do not hold whole periods (147 samples a period, the phase moves on by
// one per block), so a repeated or lost block shows.
void SetTone(Synthesizer& synth) {
  synth.BaseFreq = 300;
  synth.Amp[1] = 50;
  synth.Amp[3] = 80;
  synth.BuildSynthTab();
}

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
  MessageQueue queue;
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
  MessageQueue queue;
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
  MessageQueue queue;
  Synthesizer synth;
  SetTone(synth);
  View view;
  std::vector<int16_t> expected;
  {
    SdlWaveOut device(queue);
    CountingEngine engine(synth, device, queue, view);
    expected = RenderAhead(synth, 12);
    engine.PlayBtnClick();
    // Two blocks back: at least one seam has played. The bound is for a machine that stalls.
    RunEventLoop(30'000, [&] { return engine.dones >= 2; });
    const int dones = engine.dones;
    EXPECT_GE(dones, 2);
    engine.PlayBtnClick();
    EXPECT_EQ(engine.dones - dones, 2);  // both headers were in circulation
    EXPECT_EQ(engine.closes, 1);
    EXPECT_EQ(engine.FWaveOut(), 0);
    EXPECT_TRUE(engine.Closed());
    EXPECT_FALSE(view.playing);
    EXPECT_EQ(device.StarvedCallbacks(), 0u);
  }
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
  MessageQueue queue;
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

// Reads a pipe at the pace a sound card plays the tone (44100 two-byte samples a second), from the
// first byte written until the writer closes it. A pipe's writer blocks while the pipe is full, so
// a writer feeding it is paced as by a card. A late writer is read at once, so it delays the
// recording rather than leaves a gap in it: what shows as a gap is silence the writer wrote.
class PacedPipeReader {
 public:
  explicit PacedPipeReader(std::string path)
      : path_(std::move(path)), thread_([this] { Run(path_); }) {}
  ~PacedPipeReader() {
    if (thread_.joinable()) Finish();
  }
  PacedPipeReader(const PacedPipeReader&) = delete;
  PacedPipeReader& operator=(const PacedPipeReader&) = delete;

  // Once the writer has closed the pipe (or never opened it: then there are none).
  std::vector<int16_t> Samples() {
    Finish();
    std::vector<int16_t> samples(bytes_.size() / 2);
    std::memcpy(samples.data(), bytes_.data(), samples.size() * 2);
    return samples;
  }

 private:
  void Run(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);  // until a writer opens it
    if (fd < 0) return;
    // The smallest pipe (one page, 23 ms of the tone) keeps the writer close to the pace.
    ::fcntl(fd, F_SETPIPE_SZ, 4096);
    std::optional<std::chrono::steady_clock::time_point> start;
    std::vector<char> chunk(4096);
    for (;;) {
      std::size_t want = chunk.size();
      if (start) {
        const std::chrono::duration<double> since = std::chrono::steady_clock::now() - *start;
        const auto due = static_cast<std::size_t>(since.count() * 88200.0);
        if (due <= bytes_.size()) {
          std::this_thread::sleep_for(2ms);
          continue;
        }
        want = std::min(want, due - bytes_.size());
      }
      const ssize_t got = ::read(fd, chunk.data(), start ? want : 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      if (!start) start = std::chrono::steady_clock::now();
      bytes_.insert(bytes_.end(), chunk.data(), chunk.data() + got);
    }
    ::close(fd);
  }

  void Finish() {
    // A reader still waiting for a writer is let go: it reads the end at once.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    thread_.join();
  }

  std::string path_;
  std::vector<char> bytes_;
  std::thread thread_;
};

// No sound server, as on a system without one: SDL's ALSA driver, whose default device is given
// by a configuration read after the system's (it overrides a default that names a server). The
// servers' clients are pointed where there is none.
class SdlAlsa : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QFile::exists(QString::fromLatin1(kAlsaConfig))) << "no ALSA configuration";
    const QByteArray none = dir_.filePath(QStringLiteral("none")).toLocal8Bit();
    env_.emplace_back("PULSE_SERVER", ("unix:" + none).constData());
    env_.emplace_back("PIPEWIRE_RUNTIME_DIR", none.constData());
    env_.emplace_back("PIPEWIRE_REMOTE", none.constData());
    const QByteArray config = dir_.filePath(QStringLiteral("asound.conf")).toLocal8Bit();
    env_.emplace_back("ALSA_CONFIG_PATH", (QByteArray(kAlsaConfig) + ':' + config).constData());
  }

  // Makes PCM ALSA's default device.
  void SetDefaultDevice(const QString& pcm) {
    QFile config(dir_.filePath(QStringLiteral("asound.conf")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write(("pcm.!default {\n" + pcm + "\n}\n").toUtf8());
  }

  static constexpr const char* kAlsaConfig = "/usr/share/alsa/alsa.conf";
  QTemporaryDir dir_;
  std::list<ScopedEnv> env_;
};

struct AlsaChoice {
  const char* name;
  const char* driver;  // SDL_AUDIODRIVER, or nullptr: the program's own order
};

class SdlAlsaPlays : public SdlAlsa, public ::testing::WithParamInterface<AlsaChoice> {};

// The default device writes what it plays into a pipe (ALSA's file plugin over its null device,
// which takes samples as fast as they come); the pipe's paced reader is the card.
TEST_P(SdlAlsaPlays, TheExactToneWithoutAGap) {
  const ScopedEnv driver("SDL_AUDIODRIVER", GetParam().driver);
  const QString fifo = dir_.filePath(QStringLiteral("card.fifo"));
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  SetDefaultDevice(
      QStringLiteral("type file\nslave.pcm \"null\"\nformat \"raw\"\nfile \"%1\"").arg(fifo));
  PacedPipeReader card(fifo.toStdString());

  MessageQueue queue;
  Synthesizer synth;
  SetTone(synth);
  View view;
  auto device = std::make_unique<SdlWaveOut>(queue);
  CountingEngine engine(synth, *device, queue, view);
  const std::vector<int16_t> expected = RenderAhead(synth, 12);
  engine.PlayBtnClick();
  ASSERT_TRUE(engine.Playing()) << "the device did not open";
  ASSERT_NE(SDL_GetCurrentAudioDriver(), nullptr);
  EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "alsa");
  // Seven blocks back, about three seconds played; the bound is for a machine that stalls.
  RunEventLoop(30'000, [&] { return engine.dones >= 7; });
  EXPECT_GE(engine.dones, 7);
  engine.PlayBtnClick();
  EXPECT_FALSE(engine.Playing());
  EXPECT_EQ(engine.closes, 1);
  EXPECT_TRUE(view.failures.empty());
  EXPECT_EQ(device->StarvedCallbacks(), 0u);
  engine.FormDestroy();
  device.reset();  // SDL has let go of the device, so ALSA has closed the pipe
  const SoundMatch match = MatchRecording(card.Samples(), expected, true);
  EXPECT_TRUE(match.ok) << match.why;
  // Most of the three seconds, across several block seams.
  EXPECT_GT(match.toneSamples, 2u * 44100u);
}

INSTANTIATE_TEST_SUITE_P(NoServer, SdlAlsaPlays,
                         ::testing::Values(AlsaChoice{"AlsaChosen", "alsa"},
                                           AlsaChoice{"FoundByItself", nullptr}),
                         [](const ::testing::TestParamInfo<AlsaChoice>& p) {
                           return std::string(p.param.name);
                         });

// A default device that cannot open (a card that does not exist): the start fails, the engine
// reports it, and the log says why.
TEST_F(SdlAlsa, ADeviceThatCannotOpenIsReported) {
  const ScopedEnv driver("SDL_AUDIODRIVER", "alsa");
  SetDefaultDevice(QStringLiteral("type hw\ncard \"synthsound_no_such_card\""));
  LogCapture log(QStringLiteral("synthsound.audio=true"));
  MessageQueue queue;
  Synthesizer synth;
  synth.BuildSynthTab();
  View view;
  SdlWaveOut device(queue);
  CountingEngine engine(synth, device, queue, view);
  engine.PlayBtnClick();
  EXPECT_FALSE(engine.Playing());
  EXPECT_FALSE(view.playing);
  EXPECT_EQ(view.failures,
            std::vector<PlaybackObserver::Failure>{PlaybackObserver::Failure::kOpen});
  const std::vector<QString> said = log.In("synthsound.audio");
  ASSERT_EQ(said.size(), 1u);
  EXPECT_TRUE(said[0].startsWith(QStringLiteral("the sound device could not be opened:")))
      << said[0].toStdString();
}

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
    // A deeper server-side buffer than SDL asks for, so that a busy machine cannot starve the
    // sink and insert silence into the recording; it does not delay a reset or close.
    setenv("PULSE_LATENCY_MSEC", "300", 1);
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
                      QStringLiteral("--latency-msec=20")});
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
  QTemporaryDir dir_;
  QString recorded_;
  std::unique_ptr<QProcess> recorder_;
};

TEST_F(SdlPulse, TwoSecondsMatchTheTableSampleForSampleAndStopEndsTheStream) {
  // The one difference that may come from the machine rather than from this program is a
  // stretch of silence that the server inserts when a heavily loaded machine leaves the stream
  // unfed for longer than the server buffers (the server counts an underrun of the stream) or
  // that is lost after the stream, in the graph or the recorder (no underrun); the program's own
  // shortfalls count as starved callbacks. Only that kind of difference is tried again, at most
  // twice.
  SoundMatch match;
  int underruns = -1;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    const long mark = ServerLogMark();
    StartRecording();
    MessageQueue queue;
    Synthesizer synth;
    SetTone(synth);
    View view;
    SdlWaveOut device(queue);
    CountingEngine engine(synth, device, queue, view);
    const std::vector<int16_t> expected = RenderAhead(synth, 12);
    engine.PlayBtnClick();
    // Five blocks back, about two seconds played; the bound is for a machine that stalls.
    RunEventLoop(30'000, [&] { return engine.dones >= 5; });
    const int dones = engine.dones;
    EXPECT_GE(dones, 5);
    engine.PlayBtnClick();
    // The stop went the normal way: both headers came back, then the close notification.
    EXPECT_EQ(engine.dones - dones, 2);
    EXPECT_EQ(engine.closes, 1);
    EXPECT_EQ(engine.FWaveOut(), 0);
    EXPECT_FALSE(engine.Playing());
    EXPECT_EQ(device.StarvedCallbacks(), 0u);
    EXPECT_TRUE(view.failures.empty());
    RunEventLoop(800);  // what the server still holds reaches the monitor, then silence
    match = MatchRecording(StopRecording(), expected, false);
    underruns = ServerUnderruns(QString::fromLatin1(kStreamName), mark);
    std::printf("attempt %d: the server counted %d underruns of the stream\n", attempt, underruns);
    if (match.ok || !match.silenceInserted || device.StarvedCallbacks() != 0) break;
    std::printf("attempt %d: silence in the recording (%s); trying again\n", attempt,
                match.why.c_str());
  }
  EXPECT_GE(underruns, 0) << "no count of the server's underruns";
  EXPECT_TRUE(match.ok) << match.why << "; the server counted " << underruns
                        << " underruns of the stream";
  // Most of the two seconds arrived, across several block seams.
  EXPECT_GT(match.toneSamples, 44100u);
}

// Opens the device as the program does and checks which of SDL's drivers it went through.
void ExpectOpenThrough(const char* driver) {
  MessageQueue queue;
  SdlWaveOut device(queue);
  Recorder target;
  const tWAVEFORMATEX format = Format();
  HWAVEOUT handle = 0;
  ASSERT_EQ(device.waveOutOpen(&handle, 0, &format, &target, 0, CALLBACK_WINDOW), 0u);
  ASSERT_NE(SDL_GetCurrentAudioDriver(), nullptr);
  EXPECT_STREQ(SDL_GetCurrentAudioDriver(), driver);
  EXPECT_EQ(device.waveOutClose(handle), 0u);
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
  std::vector<PlaybackObserver::Failure> failedAfterStart;  // after the start with no server
};

class SdlPulseServerLoss : public SdlPulse, public ::testing::WithParamInterface<ServerLoss> {};

TEST_P(SdlPulseServerLoss, LeavesTheEngineStoppableAndStartable) {
  using Failure = PlaybackObserver::Failure;
  const QString pidFile = qEnvironmentVariable("WITH_PULSE_PIDFILE");
  const QString restart = qEnvironmentVariable("WITH_PULSE_RESTART");
  ASSERT_FALSE(pidFile.isEmpty());
  MessageQueue queue;
  Synthesizer synth;
  synth.BuildSynthTab();
  View view;
  SdlWaveOut device(queue);
  CountingEngine engine(synth, device, queue, view);
  engine.PlayBtnClick();
  RunEventLoop(5000, [&] { return engine.dones >= 1; });
  ASSERT_GE(engine.dones, 1);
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
  ASSERT_TRUE(engine.Playing());

  if (GetParam().engineWritesFirst) {
    // SDL still asks for sound from a lost device, so the next block comes back; its write is
    // refused, and the engine stops and says the device was lost.
    RunEventLoop(5000, [&] { return !view.failures.empty(); });
    EXPECT_EQ(view.failures, std::vector<Failure>{Failure::kLost});
  } else {
    // The user's stop comes first, and ends as a stop must.
    engine.PlayBtnClick();
    EXPECT_TRUE(view.failures.empty());
  }
  EXPECT_FALSE(engine.Playing());
  EXPECT_TRUE(engine.ShutOff());
  EXPECT_TRUE(engine.Closed());
  EXPECT_EQ(engine.FWaveOut(), 0);
  EXPECT_FALSE(view.playing);

  // With no server the open fails and says so.
  engine.PlayBtnClick();
  EXPECT_EQ(view.failures, GetParam().failedAfterStart);
  EXPECT_FALSE(engine.Playing());

  // The server comes back: the next start plays again.
  ASSERT_EQ(QProcess::execute(restart, {}), 0);
  const int before = engine.dones;
  engine.PlayBtnClick();
  EXPECT_TRUE(engine.Playing());
  RunEventLoop(5000, [&] { return engine.dones > before; });
  EXPECT_GT(engine.dones, before);
  engine.PlayBtnClick();
  EXPECT_EQ(engine.FWaveOut(), 0);
  EXPECT_EQ(view.failures, GetParam().failedAfterStart);
}

INSTANTIATE_TEST_SUITE_P(
    WhileStreaming, SdlPulseServerLoss,
    ::testing::Values(
        ServerLoss{"StopBeforeTheNextBlock", false, {PlaybackObserver::Failure::kOpen}},
        ServerLoss{"NextBlockRefused",
                   true,
                   {PlaybackObserver::Failure::kLost, PlaybackObserver::Failure::kOpen}}),
    [](const ::testing::TestParamInfo<ServerLoss>& p) { return std::string(p.param.name); });

}  // namespace
