#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include "audio/eventloop.h"
#include "audio/waveout.h"

// The GUI thread's queue of device notifications. Posting never delivers: delivery happens later
// from the front end's event loop, one message at a time in the order posted, and ahead of any
// user input that is waiting at that moment.
class MessageQueue final : private EventLoop::Client {
 public:
  explicit MessageQueue(EventLoop& loop);
  ~MessageQueue();
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  // GUI thread only.
  void Post(MessageTarget* target, uint32_t msg, uintptr_t wParam, intptr_t lParam);
  bool HasPending() const { return !pending_.empty(); }
  // Delivers what is waiting now, in order (also re-entrantly from inside a handler).
  void DeliverPending() override;
  // Drops what is waiting for a target that is going away.
  void Forget(MessageTarget* target);

  // Runs the event loop, delivering notifications, until done() is true or the deadline passes;
  // sleeps while nothing happens. Returns done(). User input waits until it returns: the loop
  // holds it back and handles it afterwards, in its order.
  bool WaitUntil(const std::function<bool()>& done, EventLoop::Clock::time_point deadline);

  EventLoop& Loop() { return loop_; }

 private:
  struct Entry {
    MessageTarget* target;
    TMessage message;
  };

  EventLoop& loop_;
  std::deque<Entry> pending_;
  bool wakePosted_ = false;
};
