/*
 * Turns the bytes of a parec child process into a growing list of dated sound and silence events.
 * The constructor starts parec on a pipe and a thread that reads it; the thread appends events
 * under mutex_ and wakes waiters after each chunk. The waiting methods search that list under the
 * same mutex, and since events are never removed, one that came before the call still counts. A
 * wait that times out returns an empty optional.
 */
#include "bench/support/sinkmonitor.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>

#include "bench/support/spawn.h"

namespace {

constexpr int kRate = 44100;

std::chrono::milliseconds Timeout(double ms) {
  return std::chrono::milliseconds(static_cast<long long>(ms));
}

}  // namespace

SinkMonitor::SinkMonitor(const std::string& sink) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  pid_ = Spawn({"parec", "-d", sink + ".monitor", "--format=s16le", "--rate=44100", "--channels=1",
                "--raw", "--latency-msec=2"},
               fds[1]);
  // While this process held the write end too, read() would not report end of file after parec
  // exits, and the destructor's join would hang.
  close(fds[1]);
  fd_ = fds[0];
  reader_ = std::thread([this] { Read(); });
}

SinkMonitor::~SinkMonitor() {
  // Ending parec first closes the pipe's writing side, so Read() returns and the join completes;
  // only then may fd_ be closed.
  if (pid_ > 0) kill(pid_, SIGTERM);
  if (reader_.joinable()) reader_.join();
  if (fd_ >= 0) close(fd_);
  if (pid_ > 0) waitpid(pid_, nullptr, 0);
}

bool SinkMonitor::WaitReady(double timeoutMs) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, Timeout(timeoutMs), [this] { return samples_ > kRate / 10; });
}

std::size_t SinkMonitor::Seen() {
  std::lock_guard lock(mutex_);
  return events_.size();
}

template <typename Match>
std::optional<BenchClock::time_point> SinkMonitor::WaitForEvent(Match match, double timeoutMs) {
  std::unique_lock lock(mutex_);
  std::optional<BenchClock::time_point> found;
  changed_.wait_for(lock, Timeout(timeoutMs), [&] {
    for (std::size_t i = 0; i < events_.size(); ++i) {
      if (match(i, events_[i])) {
        found = events_[i].second;
        return true;
      }
    }
    return false;
  });
  return found;
}

std::optional<BenchClock::time_point> SinkMonitor::WaitFor(Kind kind, std::size_t after,
                                                           double timeoutMs) {
  return WaitForEvent(
      [&](std::size_t i, const Event& event) { return i >= after && event.first == kind; },
      timeoutMs);
}

std::optional<BenchClock::time_point> SinkMonitor::WaitFor(Kind kind, BenchClock::time_point from,
                                                           double timeoutMs) {
  return WaitForEvent(
      [&](std::size_t, const Event& event) { return event.first == kind && event.second >= from; },
      timeoutMs);
}

void SinkMonitor::Read() {
  char buffer[4096];
  std::string carry;
  for (;;) {
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n <= 0) return;
    const BenchClock::time_point now = BenchClock::now();
    carry.append(buffer, static_cast<std::size_t>(n));
    const std::size_t count = carry.size() / 2;
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < count; ++i) {
      const auto sample = static_cast<int16_t>(static_cast<uint16_t>(
          static_cast<uint8_t>(carry[2 * i]) | (static_cast<uint8_t>(carry[2 * i + 1]) << 8)));
      // The last sample is dated now: with count = 441, sample 0 gets 440 / 44100 s, about 10 ms,
      // earlier.
      const BenchClock::time_point at =
          now - std::chrono::duration_cast<BenchClock::duration>(
                    std::chrono::duration<double>(static_cast<double>(count - 1 - i) / kRate));
      if (sample != 0) {
        if (!sounding_) events_.emplace_back(kSound, at);
        sounding_ = true;
        zeros_ = 0;
      } else if (sounding_) {
        if (zeros_ == 0) zeroStart_ = at;
        // The 882nd zero in a row makes the silence, dated back to the first; a shorter run is
        // dropped at the next non-zero sample.
        if (++zeros_ == kRate / 50) {
          events_.emplace_back(kSilence, zeroStart_);
          sounding_ = false;
        }
      }
    }
    samples_ += count;
    // An odd last byte stays for the next read, keeping samples aligned.
    carry.erase(0, count * 2);
    changed_.notify_all();
  }
}
