#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

// What the core needs of the GUI thread's loop. Each front end implements it over its own loop
// (Qt's, the browser's, a window's message pump); the core never sees which.
class EventLoop {
 public:
  using Clock = std::chrono::steady_clock;

  // Whom a wake-up is for: the core's notification queue.
  class Client {
   public:
    virtual void DeliverPending() = 0;

   protected:
    ~Client() = default;
  };

  // A repeating timer on the loop; stopped when made, and when destroyed.
  class Timer {
   public:
    virtual ~Timer() = default;
    virtual void Start(std::chrono::milliseconds interval) = 0;
    virtual void Stop() = 0;
    virtual bool Active() const = 0;
  };

  // A wake-up that another thread raises. Raise never blocks, locks or allocates, so a realtime
  // audio thread may call it; the loop then runs the signal's handler on the GUI thread.
  class Signal {
   public:
    virtual ~Signal() = default;
    virtual void Raise() = 0;
  };

  virtual ~EventLoop() = default;

  // Calls client.DeliverPending() from the loop soon: never inside this call, and ahead of any
  // user input that is waiting then. GUI thread only.
  virtual void PostWake(Client& client) = 0;
  // Drops the wake-ups posted for a client that is going away.
  virtual void CancelWakes(Client& client) = 0;

  // Runs the loop until progress() is true or the deadline passes, and returns progress().
  // progress() is asked first and after everything the loop handles; the loop sleeps while
  // nothing happens. The user's input is held back meanwhile and handled afterwards, in order.
  // A loop that cannot be run from inside a call (the browser's) asks progress() once.
  virtual bool RunUntil(const std::function<bool()>& progress, Clock::time_point deadline) = 0;

  virtual std::unique_ptr<Timer> MakeTimer(std::function<void()> onTick) = 0;
  // Platforms whose devices have no thread of their own need none: nullptr.
  virtual std::unique_ptr<Signal> MakeSignal(std::function<void()> onRaised) = 0;

  // A warning for troubleshooting, in a category ("synthsound.audio", "synthsound.save"): where
  // the platform keeps such lines (the journal, the console), UTF-8.
  virtual void Warn(std::string_view category, std::string_view text) = 0;
};

// The categories the core warns in.
namespace LogCategory {
inline constexpr std::string_view kAudio = "synthsound.audio";
inline constexpr std::string_view kSave = "synthsound.save";
}  // namespace LogCategory
