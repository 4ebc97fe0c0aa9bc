#include "audio/messagequeue.h"

#include <algorithm>

MessageQueue::MessageQueue(EventLoop& loop) : loop_(loop) {}

MessageQueue::~MessageQueue() {
  loop_.CancelWakes(*this);
}

void MessageQueue::Post(MessageTarget* target, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  TMessage message;
  message.Msg = msg;
  message.WParam = wParam;
  message.LParam = lParam;
  pending_.push_back(Entry{target, message});
  if (!wakePosted_) {
    wakePosted_ = true;
    loop_.PostWake(*this);
  }
}

void MessageQueue::DeliverPending() {
  // A wake-up that comes after this finds nothing, or what was posted since.
  wakePosted_ = false;
  // Each entry leaves the queue before its handler runs, so a handler that waits (and so
  // delivers re-entrantly) continues with the next one.
  while (!pending_.empty()) {
    Entry entry = pending_.front();
    pending_.pop_front();
    entry.target->Dispatch(entry.message);
  }
}

void MessageQueue::Forget(MessageTarget* target) {
  std::erase_if(pending_, [target](const Entry& entry) { return entry.target == target; });
}

bool MessageQueue::WaitUntil(const std::function<bool()>& done,
                             EventLoop::Clock::time_point deadline) {
  return loop_.RunUntil(
      [&] {
        DeliverPending();
        return done();
      },
      deadline);
}
