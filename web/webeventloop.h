#pragma once

#include <memory>
#include <vector>

#include "audio/eventloop.h"

// The core's event loop on the browser's: a wake-up is a microtask (it runs once the page's
// script returns, before the browser's next task, so before any input that waits), a timer is an
// interval, and warnings go to the console. The browser's loop cannot be run from inside a call,
// so RunUntil asks once: a wait completes only when delivering what is pending completes it (see
// WorkletWaveOut, whose reset and close let a stop's wait end that way).
class WebEventLoop : public EventLoop {
 public:
  WebEventLoop();
  ~WebEventLoop() override;
  WebEventLoop(const WebEventLoop&) = delete;
  WebEventLoop& operator=(const WebEventLoop&) = delete;

  void PostWake(Client& client) override;
  void CancelWakes(Client& client) override;
  bool RunUntil(const std::function<bool()>& progress, Clock::time_point deadline) override;
  std::unique_ptr<Timer> MakeTimer(std::function<void()> onTick) override;
  // The page's device has no thread of its own.
  std::unique_ptr<Signal> MakeSignal(std::function<void()> onRaised) override;
  void Warn(std::string_view category, std::string_view text) override;

  // The microtask: delivers to every client woken since it was queued, in the order woken.
  void Wake();

 private:
  std::vector<Client*> woken_;
  bool wakePosted_ = false;
};
