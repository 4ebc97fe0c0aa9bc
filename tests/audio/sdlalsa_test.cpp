// The SDL2 backend through SDL's ALSA driver with no sound server: the exact tone into a pipe read
// at a sound card's pace, and a device that cannot open.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <list>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "desktop/sdlwaveout.h"
#include "support/eventloop.h"
#include "support/logcapture.h"
#include "support/soundcheck.h"
#include "support/tone.h"

using namespace testsupport;
using namespace std::chrono_literals;

#include "sdltest.h"

using namespace sdltest;

namespace {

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

  std::vector<int16_t> expected;
  {
    SdlRig r;
    SetTone(r.session);
    expected = RenderAhead(r.synth, 12);
    r.session.PlayBtnClick();
    ASSERT_TRUE(r.engine.Playing()) << "the device did not open";
    ASSERT_NE(SDL_GetCurrentAudioDriver(), nullptr);
    EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "alsa");
    // Seven blocks back, about three seconds played; the bound is for a machine that stalls.
    RunEventLoop(30'000, [&] { return r.Notices(MM_WOM_DONE) >= 7; });
    EXPECT_GE(r.Notices(MM_WOM_DONE), 7u);
    r.session.PlayBtnClick();
    EXPECT_FALSE(r.engine.Playing());
    EXPECT_EQ(r.Notices(MM_WOM_CLOSE), 1u);
    EXPECT_TRUE(r.view.warnings.empty());
    EXPECT_EQ(r.sdl.StarvedCallbacks(), 0u);
  }  // SDL has let go of the device, so ALSA has closed the pipe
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
  SdlRig r;
  r.session.PlayBtnClick();
  EXPECT_FALSE(r.engine.Playing());
  EXPECT_EQ(r.view.Caption(), RecordingView::Button::kStart);
  EXPECT_EQ(r.view.WarningKinds(),
            std::vector<SessionView::Warning::Kind>{SessionView::Warning::Kind::kDeviceOpen});
  // The device's reason, then the session's note of the failure.
  const std::vector<QString> said = log.In("synthsound.audio");
  ASSERT_EQ(said.size(), 2u);
  EXPECT_TRUE(said[0].startsWith(QStringLiteral("the sound device could not be opened:")))
      << said[0].toStdString();
  EXPECT_TRUE(said[1].startsWith(QStringLiteral("open failed"))) << said[1].toStdString();
}

}  // namespace
