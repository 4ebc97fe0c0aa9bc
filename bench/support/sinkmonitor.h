#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/support/benchtime.h"

// Reads a PulseAudio sink's monitor through parec (44100 Hz, 16-bit, mono) and dates where sound
// starts (its first non-zero sample) and where silence starts (20 ms of zero samples or more; the
// tone itself has single zero samples). Each sample is dated by the arrival of its chunk, less
// the samples after it in the chunk. The null sink hands the monitor what it renders, ahead of its
// own clock by up to what it renders at once, so a sample may be dated a little before the click
// that made it.
class SinkMonitor {
 public:
  enum Kind { kSound, kSilence };

  explicit SinkMonitor(const std::string& sink);
  ~SinkMonitor();
  SinkMonitor(const SinkMonitor&) = delete;
  SinkMonitor& operator=(const SinkMonitor&) = delete;

  // Whether a tenth of a second of samples came within the time.
  bool WaitReady(double timeoutMs);

  // How many starts of sound and of silence were seen so far.
  std::size_t Seen();
  // The first start of the kind seen after the first `after` ones: what followed an action,
  // however early it is dated.
  std::optional<BenchClock::time_point> WaitFor(Kind kind, std::size_t after, double timeoutMs);
  // The first start of the kind dated at or after `from`.
  std::optional<BenchClock::time_point> WaitFor(Kind kind, BenchClock::time_point from,
                                                double timeoutMs);

 private:
  using Event = std::pair<Kind, BenchClock::time_point>;
  template <typename Match>
  std::optional<BenchClock::time_point> WaitForEvent(Match match, double timeoutMs);
  void Read();

  pid_t pid_ = -1;
  int fd_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
  bool sounding_ = false;
  long zeros_ = 0;
  BenchClock::time_point zeroStart_;
  std::size_t samples_ = 0;
};
