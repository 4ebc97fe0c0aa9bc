#pragma once

#include <QDeadlineTimer>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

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

  // Runs the event loop, user input held back, until done() is true or the deadline passes;
  // sleeps while nothing happens. Returns done(). Input events that reach the application while
  // the wait runs (posted or sent ones; the window system's own stay queued there) are kept and
  // posted again, in their order, when the outermost wait returns.
  bool WaitUntil(const std::function<bool()>& done, QDeadlineTimer deadline);

  // True while a wait holds input back at the current event-loop level.
  bool HoldingInput() const;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Entry {
    MessageTarget* target;
    TMessage message;
  };
  struct HeldInput {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
  };
  void ReleaseHeldInput();

  std::deque<Entry> pending_;
  bool wakePosted_ = false;
  int waitDepth_ = 0;
  int waitLoopLevel_ = 0;
  std::vector<HeldInput> held_;
};
