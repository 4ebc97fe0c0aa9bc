// The Windows program under Wine beside the Linux program, in one X server and at one PulseAudio
// null sink, driven by XTEST input as bench/program/program_bench does:
//   exec -> window shown: mapped, and its first paint on the screen (the trace's positive peak;
//           the floor's teal), against an empty Win32 window under Wine, launched in turns;
//   idle:   processor ticks (user and system, /proc/PID/stat) and voluntary context switches (all
//           threads, /proc/PID/task/*/status) over 10 s, from 1 s after the window was mapped;
//   Start click -> the first non-zero sample at the sink's monitor, and Stop click -> the last
//           one before silence (20 ms of zero samples): the process's first Start, then another.
//           A sample is dated by its arrival at the monitor; the null sink hands the monitor
//           what it renders, ahead of its own clock by up to what it renders at once, so a figure
//           can come out early by that much, even below 0;
//   playing: processor ticks over 10 s, from 1.5 s after a Start, the monitor not read (its short
//           reads make the server ask its clients for data more often);
//   the programs' file sizes.
// Each run starts each subject afresh; the subjects take turns so that they meet the same machine.
// Needs DISPLAY, PULSE_SERVER, TEST_SINK and WINEPREFIX: run it through bench/windows/run.sh.
//   wine_bench WINDOWS_PROGRAM EMPTY_WINDOW LINUX_PROGRAM [RUNS]
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/support/benchtime.h"
#include "bench/support/sinkmonitor.h"
#include "bench/support/spawn.h"
#include "bench/support/xdriver.h"

namespace {

using Clock = BenchClock;

// User and system processor ticks of all the process's threads.
long long Ticks(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::size_t end = stat.rfind(')');
  if (end == std::string::npos) return 0;
  std::istringstream fields(stat.substr(end + 2));
  std::string field;
  long long ticks = 0;
  // After the name: state is the 1st field, utime the 12th, stime the 13th.
  for (int i = 1; i <= 13 && fields >> field; ++i) {
    if (i >= 12) ticks += std::atoll(field.c_str());
  }
  return ticks;
}

// Voluntary context switches of all the process's threads: how often it went to sleep.
long long Wakeups(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  long long count = 0;
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return 0;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream status(tasks + "/" + entry->d_name + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
        count += std::atoll(line.c_str() + line.find(':') + 1);
      }
    }
  }
  closedir(dir);
  return count;
}

std::string Command(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

struct Stats {
  std::vector<double> values;
  void Add(double v) { values.push_back(v); }
  double Median() const {
    if (values.empty()) return -1;
    std::vector<double> v = values;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  }
  std::string Range() const {
    if (values.empty()) return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%.0f..%.0f", *std::min_element(values.begin(), values.end()),
                  *std::max_element(values.begin(), values.end()));
    return text;
  }
};

const std::string kTitle = "音の合成";
constexpr unsigned long kWhite = 0xFFFFFF, kTeal = 0x008080;
// The positive peak of the default trace: paint box at (8 + 5, 5 + 5), the peak at (43, 40) in it.
constexpr int kPeakX = 13 + 43, kPeakY = 10 + 40;
constexpr int kPlayX = 280 + 8 + 37, kPlayY = 5 + 128 + 12;
constexpr int kCloseX = 288 + 37, kCloseY = 328 + 12;

struct Subject {
  // What is launched, its file, and the pixel its finished first paint shows; plays: it has the
  // program's Start and close buttons.
  Subject(std::string what, std::vector<std::string> launch, std::string path, int x, int y,
          unsigned long rgb, bool player)
      : name(std::move(what)),
        command(std::move(launch)),
        file(std::move(path)),
        pixelX(x),
        pixelY(y),
        pixel(rgb),
        plays(player) {}

  std::string name;
  std::vector<std::string> command;
  std::string file;
  int pixelX, pixelY;
  unsigned long pixel;
  bool plays;
  Stats mappedMs, shownMs, idleTicks, idleWakeups, firstStartMs, firstStopMs, startMs, stopMs,
      playTicks;
  int closes = 0, closedCleanly = 0;
};

struct Shown {
  pid_t pid;
  int x, y;
  Clock::time_point mapped;
};

std::optional<Shown> Launch(XDriver& x, Subject& subject, bool measured) {
  x.Drain();
  const Clock::time_point t0 = Clock::now();
  const pid_t pid = Spawn(subject.command);
  if (pid < 0) return std::nullopt;
  const auto mapped = x.WaitMapped(kTitle, 60000);
  std::optional<Clock::time_point> painted;
  int wx = 0, wy = 0;
  if (mapped) {
    std::tie(wx, wy) = x.Origin(mapped->first);
    painted = x.WaitPixel(wx + subject.pixelX, wy + subject.pixelY, subject.pixel, 20000);
  }
  if (!painted) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return std::nullopt;
  }
  if (measured) {
    subject.mappedMs.Add(Ms(mapped->second - t0));
    subject.shownMs.Add(Ms(*painted - t0));
  }
  return Shown{pid, wx, wy, mapped->second};
}

// Start, the first sound at the monitor; 0.7 s later Stop, the end of the sound. Both in ms.
bool StartStop(XDriver& x, SinkMonitor& monitor, const Shown& shown, Stats& start, Stats& stop) {
  std::size_t seen = monitor.Seen();
  Clock::time_point clicked = x.Click(shown.x + kPlayX, shown.y + kPlayY);
  const auto heard = monitor.WaitFor(SinkMonitor::kSound, seen, 5000);
  if (!heard) return false;
  start.Add(Ms(*heard - clicked));
  SleepMs(700);
  seen = monitor.Seen();
  clicked = x.Click(shown.x + kPlayX, shown.y + kPlayY);
  const auto silent = monitor.WaitFor(SinkMonitor::kSilence, seen, 5000);
  if (!silent) return false;
  stop.Add(Ms(*silent - clicked));
  return true;
}

bool Close(XDriver& x, Subject& subject, const Shown& shown) {
  if (subject.plays) {
    x.Click(shown.x + kCloseX, shown.y + kCloseY);
    ++subject.closes;
  } else {
    kill(shown.pid, SIGTERM);
  }
  int status = -1;
  for (int i = 0; i < 200 && waitpid(shown.pid, &status, WNOHANG) == 0; ++i) SleepMs(50);
  if (WIFEXITED(status) || WIFSIGNALED(status)) {
    if (subject.plays && WIFEXITED(status) && WEXITSTATUS(status) == 0) ++subject.closedCleanly;
    return true;
  }
  kill(shown.pid, SIGKILL);
  waitpid(shown.pid, nullptr, 0);
  return false;
}

// One measured run of a subject; false when something was never seen.
// Start-up alone: launched, shown, closed.
bool StartUp(XDriver& x, Subject& subject) {
  const auto shown = Launch(x, subject, true);
  if (!shown) return false;
  SleepMs(500);
  return Close(x, subject, *shown);
}

// The rest of a run: idle, then Start and Stop, then playing.
bool Run(XDriver& x, const std::string& sink, Subject& subject) {
  auto monitor = std::make_unique<SinkMonitor>(sink);
  if (!monitor->WaitReady(5000)) return false;
  const auto shown = Launch(x, subject, false);
  if (!shown) return false;
  // Wine's loader becomes the program's process: its figures are the program's.
  if (subject.command.front() == "wine" && Command(shown->pid).find(".exe") == std::string::npos) {
    std::fprintf(stderr, "%s: process %d runs %s\n", subject.name.c_str(), shown->pid,
                 Command(shown->pid).c_str());
  }
  SleepMs(1000 - Ms(Clock::now() - shown->mapped));
  const long long ticks = Ticks(shown->pid), wakeups = Wakeups(shown->pid);
  SleepMs(10000);
  subject.idleTicks.Add(static_cast<double>(Ticks(shown->pid) - ticks));
  subject.idleWakeups.Add(static_cast<double>(Wakeups(shown->pid) - wakeups));
  bool ok = true;
  if (subject.plays) {
    ok = StartStop(x, *monitor, *shown, subject.firstStartMs, subject.firstStopMs);
    SleepMs(300);
    ok = ok && StartStop(x, *monitor, *shown, subject.startMs, subject.stopMs);
    monitor.reset();
    x.Click(shown->x + kPlayX, shown->y + kPlayY);
    SleepMs(1500);
    const long long before = Ticks(shown->pid);
    SleepMs(10000);
    subject.playTicks.Add(static_cast<double>(Ticks(shown->pid) - before));
    x.Click(shown->x + kPlayX, shown->y + kPlayY);
    SleepMs(300);
  }
  return Close(x, subject, *shown) && ok;
}

long long FileSize(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s WINDOWS_PROGRAM EMPTY_WINDOW LINUX_PROGRAM [RUNS]\n", argv[0]);
    return 2;
  }
  const char* sink = std::getenv("TEST_SINK");
  if (!sink || !std::getenv("PULSE_SERVER") || !std::getenv("DISPLAY") ||
      !std::getenv("WINEPREFIX")) {
    std::fprintf(stderr, "run through bench/windows/run.sh\n");
    return 2;
  }
  const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
  XDriver x;
  if (!x.Ok()) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);

  std::vector<Subject> subjects;
  subjects.emplace_back("Windows program under Wine", std::vector<std::string>{"wine", argv[1]},
                        argv[1], kPeakX, kPeakY, kWhite, true);
  subjects.emplace_back("empty Win32 window under Wine", std::vector<std::string>{"wine", argv[2]},
                        argv[2], 192, 182, kTeal, false);
  subjects.emplace_back("Linux program", std::vector<std::string>{argv[3]}, argv[3], kPeakX, kPeakY,
                        kWhite, true);

  // Once each unmeasured: Wine's services and every file in the page cache.
  for (Subject& subject : subjects) {
    const auto shown = Launch(x, subject, false);
    if (!shown) {
      std::fprintf(stderr, "%s: no window, or never painted\n", subject.name.c_str());
      return 1;
    }
    SleepMs(500);
    Close(x, subject, *shown);
  }
  for (Subject& subject : subjects) subject.closes = subject.closedCleanly = 0;
  // Start-up first, the two Wine programs one right after the other, in turns first: Wine's
  // desktop process (explorer.exe) ends some seconds after the last window, and a launch that
  // has to start it again is the slower.
  for (int run = 0; run < runs; ++run) {
    const std::vector<int> order = run % 2 == 0 ? std::vector{0, 1, 2} : std::vector{1, 0, 2};
    for (int i : order) {
      Subject& subject = subjects[static_cast<std::size_t>(i)];
      if (!StartUp(x, subject)) {
        std::fprintf(stderr, "%s: start-up %d saw no window\n", subject.name.c_str(), run + 1);
      }
      SleepMs(1000);
    }
  }
  for (int run = 0; run < runs; ++run) {
    for (Subject& subject : subjects) {
      if (!Run(x, sink, subject)) {
        std::fprintf(stderr, "%s: run %d saw no window, no sound or no end of it\n",
                     subject.name.c_str(), run + 1);
      }
      std::fprintf(stderr, "%s: run %d done\n", subject.name.c_str(), run + 1);
    }
  }

  const Subject& wine = subjects[0];
  const Subject& empty = subjects[1];
  const Subject& native = subjects[2];
  std::printf("%d runs each, medians (range)\n", runs);
  std::printf("| %-40s | %-22s | %-22s | %-22s |\n", "", wine.name.c_str(), empty.name.c_str(),
              native.name.c_str());
  std::printf("|%s|%s|%s|%s|\n", std::string(42, '-').c_str(), std::string(24, '-').c_str(),
              std::string(24, '-').c_str(), std::string(24, '-').c_str());
  const auto row = [&](const char* what, const char* unit, Stats Subject::*stats) {
    std::printf("| %-40s |", what);
    for (const Subject& s : subjects) {
      const Stats& st = s.*stats;
      if (st.values.empty()) {
        std::printf(" %-22s |", "-");
      } else {
        char cell[64];
        std::snprintf(cell, sizeof cell, "%.0f %s (%s)", st.Median(), unit, st.Range().c_str());
        std::printf(" %-22s |", cell);
      }
    }
    std::printf("\n");
  };
  row("exec -> window mapped", "ms", &Subject::mappedMs);
  row("exec -> window shown (painted)", "ms", &Subject::shownMs);
  row("idle processor ticks over 10 s", "", &Subject::idleTicks);
  row("idle wake-ups over 10 s", "", &Subject::idleWakeups);
  row("playing processor ticks over 10 s", "", &Subject::playTicks);
  row("first Start click -> sound at the sink", "ms", &Subject::firstStartMs);
  row("first Stop click -> silence at the sink", "ms", &Subject::firstStopMs);
  row("Start click -> sound at the sink", "ms", &Subject::startMs);
  row("Stop click -> silence at the sink", "ms", &Subject::stopMs);
  std::printf("| %-40s |", "program file");
  for (const Subject& s : subjects) {
    char cell[64];
    std::snprintf(cell, sizeof cell, "%lld bytes", FileSize(s.file));
    std::printf(" %-22s |", cell);
  }
  std::printf("\n");
  std::printf(
      "Closed by the close button with exit status 0: Windows program %d of %d, Linux "
      "program %d of %d. A processor tick is 1/%ld s.\n",
      wine.closedCleanly, wine.closes, native.closedCleanly, native.closes, sysconf(_SC_CLK_TCK));

  const auto verdict = [](bool met) { return met ? "met" : "NOT met"; };
  std::printf("Targets:\n");
  std::printf("  Start -> sound under Wine <= the Linux program's (first and later Start): %s\n",
              verdict(wine.startMs.Median() <= native.startMs.Median() &&
                      wine.firstStartMs.Median() <= native.firstStartMs.Median()));
  std::printf("  Stop -> silence under Wine <= the Linux program's (first and later Stop): %s\n",
              verdict(wine.stopMs.Median() <= native.stopMs.Median() &&
                      wine.firstStopMs.Median() <= native.firstStopMs.Median()));
  std::printf(
      "  idle: 0 processor ticks over 10 s, every run: %s\n",
      verdict(!wine.idleTicks.values.empty() &&
              *std::max_element(wine.idleTicks.values.begin(), wine.idleTicks.values.end()) == 0));
  std::printf("  exec -> window shown <= 1.3 x the empty Win32 window: %s (%.2f x)\n",
              verdict(wine.shownMs.Median() <= 1.3 * empty.shownMs.Median()),
              wine.shownMs.Median() / empty.shownMs.Median());
  const auto complete = [runs](const Subject& s) {
    return s.shownMs.values.size() == static_cast<std::size_t>(runs) &&
           (!s.plays || s.stopMs.values.size() == static_cast<std::size_t>(runs));
  };
  return complete(wine) && complete(empty) && complete(native) ? 0 : 1;
}
