// The whole program at rest and at work, beside its floors and its peer, driven through a real X
// server by XTEST input and heard at a PulseAudio null sink's monitor:
//   start-up: exec -> window mapped, and -> first painted (a pixel of the finished window shows);
//   memory:   resident and peak resident 1 s after mapping;
//   idle:     processor seconds per second and context switches per second of all threads;
//   playing:  processor seconds per second; Start click -> first tone sample at the monitor and
//             Stop click -> silence there, beside sox's play started and ended by a signal.
// The floors are an empty Qt Widgets window of the program's title and size, and the same with
// one label of Japanese text. Needs DISPLAY, PULSE_SERVER and TEST_SINK; run it through
// bench/program/run-program-bench, which starts the X server and the sound server.
//   program_bench PROGRAM FLOOR [RUNS]
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/benchtime.h"
#include "bench/support/sinkmonitor.h"
#include "bench/support/spawn.h"
#include "bench/support/xdriver.h"

namespace {

using Clock = BenchClock;

// Processor time and context switches of all threads of a process, from /proc.
struct Usage {
  double cpuSeconds = 0;
  long long switches = 0;
  int threads = 0;
};
Usage ReadUsage(pid_t pid) {
  Usage usage;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return usage;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string task = tasks + "/" + entry->d_name;
    std::ifstream schedstat(task + "/schedstat");
    long long ns = 0;
    if (schedstat >> ns) usage.cpuSeconds += static_cast<double>(ns) * 1e-9;
    std::ifstream status(task + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.find("ctxt_switches:") != std::string::npos) {
        usage.switches += std::atoll(line.substr(line.find(':') + 1).c_str());
      }
    }
    ++usage.threads;
  }
  closedir(dir);
  return usage;
}

// Resident and peak resident memory in MB.
std::pair<double, double> ReadMemory(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  double rss = 0, hwm = 0;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) rss = std::atof(line.c_str() + 6) / 1024.0;
    if (line.rfind("VmHWM:", 0) == 0) hwm = std::atof(line.c_str() + 6) / 1024.0;
  }
  return {rss, hwm};
}

struct Rate {
  double cpu = 0;       // processor seconds per second
  double switches = 0;  // per second
  int threads = 0;
};
Rate MeasureRate(pid_t pid, double seconds) {
  const Usage a = ReadUsage(pid);
  const Clock::time_point t0 = Clock::now();
  SleepMs(seconds * 1000);
  const Usage b = ReadUsage(pid);
  const double wall = Ms(Clock::now() - t0) / 1000;
  return {(b.cpuSeconds - a.cpuSeconds) / wall, static_cast<double>(b.switches - a.switches) / wall,
          b.threads};
}

struct Stats {
  std::vector<double> values;
  void Add(double v) { values.push_back(v); }
  double Median() const {
    if (values.empty()) return 0;
    std::vector<double> v = values;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  }
  double Min() const {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
  }
  double Max() const {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
  }
};

void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

const std::string kTitle = "音の合成";
// Trace area of the program: panel at (8, 5), paint box at (5, 5) in it; the positive peak of the
// default tone is at column 43, row 40.
constexpr int kPeakX = 8 + 5 + 43, kPeakY = 5 + 5 + 40;
constexpr unsigned long kWhite = 0xFFFFFF;
// The window colour of Qt's own look, which the floors show everywhere.
constexpr unsigned long kWindowColour = 0xEFEFEF;
constexpr int kPlayX = 280 + 8 + 37, kPlayY = 5 + 128 + 12;
constexpr int kCloseX = 288 + 37, kCloseY = 328 + 12;

struct Subject {
  std::string name;
  std::vector<std::string> command;
  int pixelX, pixelY;
  unsigned long pixel;
  Stats mapMs, paintMs, rss, hwm;
  Rate idle;
};

struct Shown {
  pid_t pid;
  Window window;
  int x, y;
  Clock::time_point mapped;
};

// Launches the subject and waits until its window is mapped and shows its finished first paint.
std::optional<Shown> Launch(XDriver& x, Subject& subject) {
  const Clock::time_point t0 = Clock::now();
  const pid_t pid = Spawn(subject.command);
  if (pid < 0) return std::nullopt;
  const auto mapped = x.WaitMapped(kTitle, 20000);
  if (!mapped) {
    Stop(pid);
    return std::nullopt;
  }
  const auto [wx, wy] = x.Origin(mapped->first);
  const auto painted = x.WaitPixel(wx + subject.pixelX, wy + subject.pixelY, subject.pixel, 20000);
  if (!painted) {
    Stop(pid);
    return std::nullopt;
  }
  subject.mapMs.Add(Ms(mapped->second - t0));
  subject.paintMs.Add(Ms(*painted - t0));
  return Shown{pid, mapped->first, wx, wy, mapped->second};
}

void Row(const char* what, double value, const char* unit, double floor, const char* against) {
  std::printf("  %-44s %9.3f %-4s %7.2f x %s\n", what, value, unit, floor > 0 ? value / floor : 0.0,
              against);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PROGRAM FLOOR [RUNS]\n", argv[0]);
    return 2;
  }
  const char* sink = std::getenv("TEST_SINK");
  if (!sink || !std::getenv("PULSE_SERVER") || !std::getenv("DISPLAY")) {
    std::fprintf(stderr, "run through bench/program/run-program-bench\n");
    return 2;
  }
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
  XDriver x;
  if (!x.Ok()) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("AUDIODRIVER", "pulseaudio", 1);  // sox's play

  std::vector<Subject> subjects = {
      {"program", {argv[1]}, kPeakX, kPeakY, kWhite, {}, {}, {}, {}, {}},
      {"empty window", {argv[2]}, 192, 182, kWindowColour, {}, {}, {}, {}, {}},
      {"labelled window", {argv[2], "--label"}, 192, 182, kWindowColour, {}, {}, {}, {}, {}},
  };

  auto monitor = std::make_unique<SinkMonitor>(sink);
  if (!monitor->WaitReady(5000)) {
    std::fprintf(stderr, "parec did not start\n");
    return 1;
  }
  const auto playButton = [&x](const Shown& shown) {
    return x.Click(shown.x + kPlayX, shown.y + kPlayY);
  };

  // Start-up and memory, the subjects taking turns so that they meet the same machine. Each
  // program run ends with its first Start, which also loads and starts the audio library.
  Stats firstStart;
  for (int run = 0; run < runs; ++run) {
    for (Subject& subject : subjects) {
      const auto shown = Launch(x, subject);
      if (!shown) {
        std::fprintf(stderr, "%s: no window, or never painted\n", subject.name.c_str());
        return 1;
      }
      SleepMs(1000 - Ms(Clock::now() - shown->mapped));
      const auto [rss, hwm] = ReadMemory(shown->pid);
      subject.rss.Add(rss);
      subject.hwm.Add(hwm);
      if (run == 0) subject.idle = MeasureRate(shown->pid, 10);
      if (&subject == &subjects[0]) {
        const Clock::time_point clicked = playButton(*shown);
        if (const auto heard = monitor->WaitFor(SinkMonitor::kSound, clicked, 5000)) {
          firstStart.Add(Ms(*heard - clicked));
        }
        monitor->WaitFor(SinkMonitor::kSilence, playButton(*shown), 5000);
      }
      Stop(shown->pid);
    }
  }

  // Playing, beside sox's play of a sine on the same sink: first how fast sound comes and goes,
  // heard at the monitor.
  Subject& program = subjects[0];
  const auto shown = Launch(x, program);
  if (!shown) return 1;
  SleepMs(500);
  const auto launchPlay = [] {
    return Spawn({"play", "-q", "-V1", "-n", "-c1", "-r44100", "-b16", "synth", "60", "sine", "300",
                  "vol", "0.5"});
  };
  // A first Start and Stop, measured above, so that what follows is the usual Start.
  monitor->WaitFor(SinkMonitor::kSound, playButton(*shown), 5000);
  monitor->WaitFor(SinkMonitor::kSilence, playButton(*shown), 5000);
  SleepMs(300);
  Stats startOurs, stopOurs, startPlay, stopPlay;
  for (int run = 0; run < runs; ++run) {
    Clock::time_point clicked = playButton(*shown);
    auto heard = monitor->WaitFor(SinkMonitor::kSound, clicked, 5000);
    if (heard) startOurs.Add(Ms(*heard - clicked));
    SleepMs(700);
    clicked = playButton(*shown);
    auto silent = monitor->WaitFor(SinkMonitor::kSilence, clicked, 5000);
    if (silent) stopOurs.Add(Ms(*silent - clicked));
    SleepMs(300);

    const Clock::time_point launched = Clock::now();
    const pid_t play = launchPlay();
    if (play < 0) {
      std::fprintf(stderr, "could not launch sox's play\n");
      return 1;
    }
    heard = monitor->WaitFor(SinkMonitor::kSound, launched, 5000);
    if (heard) startPlay.Add(Ms(*heard - launched));
    SleepMs(700);
    const Clock::time_point signalled = Clock::now();
    kill(play, SIGTERM);
    silent = monitor->WaitFor(SinkMonitor::kSilence, signalled, 5000);
    if (silent) stopPlay.Add(Ms(*silent - signalled));
    waitpid(play, nullptr, 0);
    SleepMs(300);
  }

  // Then the processor's cost of steady playing, without the monitor, whose low-latency reading
  // makes the server ask its clients for data more often.
  monitor.reset();
  playButton(*shown);
  SleepMs(1500);
  const Rate playingOurs = MeasureRate(shown->pid, 10);
  playButton(*shown);
  const pid_t play = launchPlay();
  SleepMs(1500);
  const Rate playingPlay = MeasureRate(play, 10);
  Stop(play);

  // The close button ends the program.
  x.Click(shown->x + kCloseX, shown->y + kCloseY);
  int status = -1;
  for (int i = 0; i < 100 && waitpid(shown->pid, &status, WNOHANG) == 0; ++i) SleepMs(50);
  const bool closed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!closed) Stop(shown->pid);

  const Subject& empty = subjects[1];
  const Subject& labelled = subjects[2];
  std::printf("The whole program under Xvfb with a PulseAudio null sink; %d runs (median)\n", runs);
  std::printf("  %-44s %9s %-4s %9s %s\n", "", "figure", "", "ratio", "to");
  for (const Subject& s : subjects) {
    std::printf(
        "  %s: exec -> mapped %.1f ms, -> painted %.1f (%.1f..%.1f) ms; resident %.1f MB, "
        "peak %.1f MB; idle %.4f s/s, %.1f switches/s, %d threads\n",
        s.name.c_str(), s.mapMs.Median(), s.paintMs.Median(), s.paintMs.Min(), s.paintMs.Max(),
        s.rss.Median(), s.hwm.Median(), s.idle.cpu, s.idle.switches, s.idle.threads);
  }
  Row("exec -> mapped and painted", program.paintMs.Median(), "ms", empty.paintMs.Median(),
      "empty window");
  Row("resident memory 1 s after mapping", program.rss.Median(), "MB", labelled.rss.Median(),
      "labelled window");
  Row("peak resident memory", program.hwm.Median(), "MB", labelled.hwm.Median(), "labelled window");
  Row("idle processor use", program.idle.cpu, "s/s", empty.idle.cpu, "empty window");
  Row("idle context switches, all threads", program.idle.switches, "/s", empty.idle.switches,
      "empty window");
  Row("playing processor use", playingOurs.cpu, "s/s", playingPlay.cpu, "play");
  Row("playing context switches, all threads", playingOurs.switches, "/s", playingPlay.switches,
      "play");
  Row("Start click -> sound at the sink", startOurs.Median(), "ms", startPlay.Median(),
      "play started");
  Row("Stop click -> silence at the sink", stopOurs.Median(), "ms", stopPlay.Median(),
      "play signalled");
  Row("first Start click -> sound at the sink (*)", firstStart.Median(), "ms", startPlay.Median(),
      "play started");
  std::printf("  (*) the audio library loads and starts with it; %.1f..%.1f ms\n", firstStart.Min(),
              firstStart.Max());
  std::printf(
      "  start ms: program %.1f..%.1f, play %.1f..%.1f; stop ms: program %.1f..%.1f, "
      "play %.1f..%.1f\n",
      startOurs.Min(), startOurs.Max(), startPlay.Min(), startPlay.Max(), stopOurs.Min(),
      stopOurs.Max(), stopPlay.Min(), stopPlay.Max());
  std::printf("  closed by its close button with exit status 0: %s\n", closed ? "yes" : "NO");

  const auto verdict = [](bool met) { return met ? "met" : "NOT met"; };
  std::printf("Targets:\n");
  std::printf("  idle processor use <= 0.002 s/s: %s\n", verdict(program.idle.cpu <= 0.002));
  std::printf("  idle wake-ups <= 2 per second: %s\n", verdict(program.idle.switches <= 2));
  std::printf("  playing processor use <= 0.5 x play's: %s\n",
              verdict(playingOurs.cpu <= 0.5 * playingPlay.cpu));
  std::printf("  exec -> painted <= 1.3 x the empty window: %s\n",
              verdict(program.paintMs.Median() <= 1.3 * empty.paintMs.Median()));
  std::printf("  resident memory <= 1.15 x the labelled window: %s\n",
              verdict(program.rss.Median() <= 1.15 * labelled.rss.Median()));
  std::printf("  Start -> sound <= play's start (the median, and the first Start): %s\n",
              verdict(startOurs.Median() <= startPlay.Median() &&
                      firstStart.Median() <= startPlay.Median()));
  std::printf("  Stop -> silence <= 50 ms and <= 0.5 x play's: %s\n",
              verdict(stopOurs.Median() <= 50 && stopOurs.Median() <= 0.5 * stopPlay.Median()));
  const bool complete = firstStart.values.size() == static_cast<std::size_t>(runs) &&
                        startOurs.values.size() == static_cast<std::size_t>(runs) &&
                        stopOurs.values.size() == static_cast<std::size_t>(runs) &&
                        startPlay.values.size() == static_cast<std::size_t>(runs) &&
                        stopPlay.values.size() == static_cast<std::size_t>(runs);
  if (!complete) std::fprintf(stderr, "some starts or stops were never heard at the monitor\n");
  return complete && closed ? 0 : 1;
}
