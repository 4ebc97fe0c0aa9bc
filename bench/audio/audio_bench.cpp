// Playback figures through a PulseAudio null sink, each beside sox's "play -n synth" sine on the
// same sink in the same run:
//   start: from the click on Start (the device open) to the first sample of the tone at the
//          sink's monitor; for sox, from launching play;
//   stop:  from the reset to the handled close notification; for sox, from SIGTERM to its exit;
//   CPU:   processor seconds per second of playback.
// Needs PULSE_SERVER and TEST_SINK, as tests/support/with-pulse provides.
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/playbackengine.h"
#include "desktop/programdevice.h"
#include "support/eventloop.h"
#include "support/sessionrig.h"

extern char** environ;

namespace {

using testsupport::CpuSeconds;
using testsupport::RunEventLoop;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Asked every millisecond, so that the start figure is not rounded to the polling.
void RunEventLoopFine(int milliseconds, const std::function<bool()>& stop = nullptr) {
  RunEventLoop(milliseconds, stop, 1);
}

// Reads the sink's monitor and notes when the first non-silent sample after an arming arrived,
// back-dated by the samples that followed it in the same chunk.
class Monitor {
 public:
  explicit Monitor(const QString& sink) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, &process_, [this] { Read(); });
    process_.start(
        QStringLiteral("parec"),
        {QStringLiteral("-d"), sink + QStringLiteral(".monitor"), QStringLiteral("--format=s16le"),
         QStringLiteral("--rate=44100"), QStringLiteral("--channels=1"), QStringLiteral("--raw"),
         QStringLiteral("--latency-msec=2")});
  }
  ~Monitor() {
    process_.terminate();
    process_.waitForFinished(3000);
  }
  bool Started() { return process_.waitForStarted(5000); }
  void Arm() {
    found_.reset();
    armed_ = true;
  }
  const std::optional<Clock::time_point>& FirstSound() const { return found_; }
  // True once the last samples read were silent for the given time.
  bool SilentFor(double seconds) const {
    return static_cast<double>(silentRun_) >= seconds * 44100.0;
  }
  uint64_t Samples() const { return samples_; }

 private:
  void Read() {
    const Clock::time_point now = Clock::now();
    carry_.append(process_.readAllStandardOutput());
    const qsizetype count = carry_.size() / 2;
    for (qsizetype i = 0; i < count; ++i) {
      const auto lo = static_cast<uint8_t>(carry_[2 * i]);
      const auto hi = static_cast<uint8_t>(carry_[2 * i + 1]);
      const auto sample = static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
      silentRun_ = sample == 0 ? silentRun_ + 1 : 0;
      if (armed_ && sample != 0) {
        armed_ = false;
        const double after = static_cast<double>(count - 1 - i) / 44100.0;
        found_ =
            now - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(after));
      }
    }
    samples_ += static_cast<uint64_t>(count);
    carry_.remove(0, count * 2);
  }

  QProcess process_;
  QByteArray carry_;
  bool armed_ = false;
  std::optional<Clock::time_point> found_;
  uint64_t silentRun_ = 0;
  uint64_t samples_ = 0;
};

// sox's player, launched directly so that its processor time can be read when it is reaped.
class SoxPlay {
 public:
  explicit SoxPlay(int seconds) {
    const std::string length = std::to_string(seconds);
    std::vector<std::string> args = {"play",  "-q",   "-n",   "-c1", "-r44100", "-b16",
                                     "synth", length, "sine", "300", "vol",     "0.5"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    setenv("AUDIODRIVER", "pulseaudio", 1);
    if (posix_spawnp(&pid_, "play", nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  bool Running() const { return pid_ > 0; }
  // Stops it and returns the time from the signal to its exit.
  double StopMs() {
    const Clock::time_point t0 = Clock::now();
    ::kill(pid_, SIGTERM);
    Reap();
    return Ms(Clock::now() - t0);
  }
  // Waits for its natural end; returns its processor seconds.
  double WaitCpu() {
    Reap();
    return static_cast<double>(usage_.ru_utime.tv_sec + usage_.ru_stime.tv_sec) +
           static_cast<double>(usage_.ru_utime.tv_usec + usage_.ru_stime.tv_usec) * 1e-6;
  }

 private:
  void Reap() {
    int status = 0;
    wait4(pid_, &status, 0, &usage_);
  }
  pid_t pid_ = -1;
  rusage usage_{};
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}
double Max(const std::vector<double>& v) {
  return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

void WaitForSilence(Monitor& monitor) {
  RunEventLoopFine(5000, [&] { return monitor.SilentFor(0.3); });
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString sink = qEnvironmentVariable("TEST_SINK");
  if (qEnvironmentVariableIsEmpty("PULSE_SERVER") || sink.isEmpty()) {
    std::fprintf(stderr, "run under tests/support/with-pulse (bench/audio/run-audio-bench)\n");
    return 2;
  }
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  setenv("SDL_AUDIODRIVER", "pulseaudio", 1);

  auto monitorOwner = std::make_unique<Monitor>(sink);
  Monitor& monitor = *monitorOwner;
  if (!monitor.Started()) {
    std::fprintf(stderr, "parec did not start\n");
    return 1;
  }
  RunEventLoopFine(5000, [&] { return monitor.Samples() > 4410; });

  SessionRig rig(MakeProgramDevice);
  ReportFailuresOnStderr(rig.view);
  rig.session.SetBaseFreq(300);
  rig.session.Rebuild();
  SynthSession& session = rig.session;
  const PlaybackEngine& engine = rig.engine;

  std::vector<double> startOurs, startSox, stopOurs, stopSox;
  for (int run = 0; run < runs; ++run) {
    // This program: click on Start, then the first tone sample at the monitor.
    WaitForSilence(monitor);
    monitor.Arm();
    Clock::time_point t0 = Clock::now();
    session.PlayBtnClick();
    RunEventLoopFine(5000, [&] { return monitor.FirstSound().has_value(); });
    if (monitor.FirstSound()) startOurs.push_back(Ms(*monitor.FirstSound() - t0));
    RunEventLoopFine(1000);  // steady streaming, a done notification or two
    t0 = Clock::now();
    session.PlayBtnClick();
    stopOurs.push_back(Ms(Clock::now() - t0));
    if (engine.Playing() || engine.FWaveOut() != 0)
      std::fprintf(stderr, "stop left the device open\n");

    // sox: launch play, then the first tone sample at the monitor.
    WaitForSilence(monitor);
    monitor.Arm();
    t0 = Clock::now();
    SoxPlay sox(10);
    if (!sox.Running()) {
      std::fprintf(stderr, "could not launch sox's play\n");
      return 1;
    }
    RunEventLoopFine(5000, [&] { return monitor.FirstSound().has_value(); });
    if (monitor.FirstSound()) startSox.push_back(Ms(*monitor.FirstSound() - t0));
    RunEventLoopFine(1000);
    stopSox.push_back(sox.StopMs());
  }

  // Processor time per second of playback: this program and sox play side by side on the sink,
  // so that both meet the same load of the machine; the median of three rounds. The monitor is
  // gone first, its reading would count.
  constexpr int kCpuSeconds = 5;
  WaitForSilence(monitor);
  const bool allStartsHeard = startOurs.size() == static_cast<std::size_t>(runs) &&
                              startSox.size() == static_cast<std::size_t>(runs);
  monitorOwner.reset();
  std::vector<double> cpuOurs, cpuSox;
  for (int round = 0; round < 3; ++round) {
    SoxPlay sox(kCpuSeconds);
    const double cpu0 = CpuSeconds();
    const Clock::time_point wall0 = Clock::now();
    session.PlayBtnClick();
    QEventLoop loop;
    QTimer::singleShot(kCpuSeconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    session.PlayBtnClick();
    cpuOurs.push_back((CpuSeconds() - cpu0) / (Ms(Clock::now() - wall0) / 1000.0));
    cpuSox.push_back(sox.WaitCpu() / kCpuSeconds);
  }
  const double oursCpu = Median(cpuOurs);
  const double soxCpu = Median(cpuSox);

  std::printf("Playback through a PulseAudio null sink, %d runs each (median / max)\n", runs);
  std::printf("  first start, which also loads and starts SDL's audio: %.1f ms\n",
              startOurs.empty() ? 0.0 : startOurs.front());
  std::printf("  %-38s %18s %18s\n", "", "this program", "sox play");
  std::printf("  %-38s %8.1f / %5.1f ms %8.1f / %5.1f ms\n",
              "start -> first tone sample at monitor", Median(startOurs), Max(startOurs),
              Median(startSox), Max(startSox));
  std::printf("  %-38s %8.1f / %5.1f ms %8.1f / %5.1f ms\n", "stop: reset -> close handled (*)",
              Median(stopOurs), Max(stopOurs), Median(stopSox), Max(stopSox));
  std::printf("  %-38s %13.4f s/s %13.4f s/s\n", "CPU per second of playback", oursCpu, soxCpu);
  std::printf("  (*) for sox: SIGTERM -> exit\n");
  std::printf("Targets: stop <= 50 ms: %s; start <= sox's: %s; CPU <= sox's: %s\n",
              Max(stopOurs) <= 50.0 ? "met" : "NOT met",
              Median(startOurs) <= Median(startSox) ? "met" : "NOT met",
              oursCpu <= soxCpu ? "met" : "NOT met");
  if (!allStartsHeard) {
    std::fprintf(stderr, "some starts never reached the monitor\n");
    return 1;
  }
  return 0;
}
