#pragma once

#include <QDeadlineTimer>
#include <QEvent>
#include <QObject>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "audio/inputholdback.h"
#include "audio/waveout.h"

// The GUI thread's queue of device notifications. Posting never delivers: delivery happens later
// from the Qt event loop, one message at a time in the order posted, and ahead of any user input
// that is waiting at that moment.
class MessageQueue : public QObject {
 public:
  explicit MessageQueue(QObject* parent = nullptr);
  ~MessageQueue() override;

  // GUI thread only.
  void Post(MessageTarget* target, uint32_t msg, uintptr_t wParam, intptr_t lParam);
  bool HasPending() const { return !pending_.empty(); }
  // Delivers what is waiting now, in order (also re-entrantly from inside a handler).
  void DeliverPending();
  // Drops what is waiting for a target that is going away.
  void Forget(MessageTarget* target);

  // Runs the event loop, delivering notifications, until done() is true or the deadline passes;
  // sleeps while nothing happens. Returns done(). User input waits until it returns: it is held
  // back (InputHoldBack) and handled afterwards, in its order.
  bool WaitUntil(const std::function<bool()>& done, QDeadlineTimer deadline);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Entry {
    MessageTarget* target;
    TMessage message;
  };

  std::deque<Entry> pending_;
  bool wakePosted_ = false;
  // Made after this queue's own filter is installed, so that its filter sees input first: held
  // input must not make the queue deliver.
  std::unique_ptr<InputHoldBack> holdBack_;
};
