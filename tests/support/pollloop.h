#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/eventloop.h"

// The core's event loop for programs without a window: the core's tests and headless tools. One
// thread, timers kept in order, and no user input to hold back; it sleeps in poll(2) on the
// signals' eventfds, or on Windows in WaitForMultipleObjects on their events. Warnings are kept
// (and printed to stderr unless quiet).
class PollLoop : public EventLoop {
 public:
  PollLoop();
  ~PollLoop() override;
  PollLoop(const PollLoop&) = delete;
  PollLoop& operator=(const PollLoop&) = delete;

  void PostWake(Client& client) override;
  void CancelWakes(Client& client) override;
  bool RunUntil(const std::function<bool()>& progress, Clock::time_point deadline) override;
  std::unique_ptr<Timer> MakeTimer(std::function<void()> onTick) override;
  std::unique_ptr<Signal> MakeSignal(std::function<void()> onRaised) override;
  void Warn(std::string_view category, std::string_view text) override;

  // Runs the loop for a while, or until stop() becomes true.
  void RunFor(std::chrono::milliseconds time, const std::function<bool()>& stop = nullptr);
  // Runs fn once from the loop after a while (a device that answers late, input that arrives).
  void After(std::chrono::milliseconds delay, std::function<void()> fn);

  struct Warning {
    std::string category;
    std::string text;
  };
  std::vector<Warning> warnings;
  bool quiet = false;

 private:
  struct TimerEntry {
    Clock::time_point due;
    std::chrono::milliseconds interval{0};  // 0: runs once
    std::function<void()> fn;
  };
  class LoopTimer;
  class LoopSignal;
  // What a signal raises and the loop waits on: an eventfd, or a Windows event's handle.
#ifdef _WIN32
  using Waitable = void*;
#else
  using Waitable = int;
#endif

  // Handles what is due now; sleeps at most until the deadline when nothing is.
  void RunOnce(Clock::time_point deadline);
  // Sleeps until a signal is raised or timeoutMs have passed (-1: no limit); then runs the
  // handlers of the signals raised and returns true, or returns false when the time is up.
  bool WaitForSignals(int timeoutMs);
  uint64_t AddTimer(TimerEntry entry);
  void RemoveTimer(uint64_t id);

  std::vector<Client*> woken_;
  std::map<uint64_t, TimerEntry> timers_;
  uint64_t nextTimer_ = 1;
  std::map<Waitable, std::function<void()>*> signals_;
};

namespace testsupport {

// The core's test programs' loop (coremain.cpp).
PollLoop& Loop();

}  // namespace testsupport
