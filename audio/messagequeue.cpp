#include "audio/messagequeue.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace {

const QEvent::Type kDeliverEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// The events that carry what the user does; everything else (paint, timers, sockets) runs
// during a wait as usual.
bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
      return true;
    default:
      return false;
  }
}

}  // namespace

MessageQueue::MessageQueue(QObject* parent) : QObject(parent) {
  // Seeing every event of the application lets waiting notifications go first.
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

MessageQueue::~MessageQueue() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

void MessageQueue::Post(MessageTarget* target, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  TMessage message;
  message.Msg = msg;
  message.WParam = wParam;
  message.LParam = lParam;
  pending_.push_back(Entry{target, message});
  if (!wakePosted_) {
    wakePosted_ = true;
    QCoreApplication::postEvent(this, new QEvent(kDeliverEvent), Qt::HighEventPriority);
  }
}

void MessageQueue::DeliverPending() {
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

bool MessageQueue::HoldingInput() const {
  return waitDepth_ > 0 && QThread::currentThread()->loopLevel() == waitLoopLevel_;
}

bool MessageQueue::WaitUntil(const std::function<bool()>& done, QDeadlineTimer deadline) {
  const int outerLoopLevel = waitLoopLevel_;
  ++waitDepth_;
  waitLoopLevel_ = QThread::currentThread()->loopLevel();

  DeliverPending();
  // The timer only wakes the sleeping event loop at the deadline; it is armed again should it
  // fire a little early, so the loop never sleeps past the deadline without a wake-up.
  QTimer wake;
  wake.setSingleShot(true);
  wake.setTimerType(Qt::PreciseTimer);
  while (!done() && !deadline.hasExpired()) {
    if (!deadline.isForever() && !wake.isActive()) {
      const qint64 nanoseconds = std::max<qint64>(0, deadline.remainingTimeNSecs());
      wake.start(std::chrono::milliseconds((nanoseconds + 999'999) / 1'000'000));
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::WaitForMoreEvents);
    DeliverPending();
  }
  const bool result = done();

  --waitDepth_;
  waitLoopLevel_ = outerLoopLevel;
  if (waitDepth_ == 0) ReleaseHeldInput();
  return result;
}

void MessageQueue::ReleaseHeldInput() {
  std::vector<HeldInput> held;
  held.swap(held_);
  for (HeldInput& input : held) {
    if (input.receiver) QCoreApplication::postEvent(input.receiver, input.event.release());
  }
}

bool MessageQueue::event(QEvent* event) {
  if (event->type() == kDeliverEvent) {
    wakePosted_ = false;
    DeliverPending();
    return true;
  }
  return QObject::event(event);
}

bool MessageQueue::eventFilter(QObject* watched, QEvent* event) {
  if (IsUserInput(event->type())) {
    if (HoldingInput()) {
      held_.push_back(
          HeldInput{QPointer<QObject>(watched), std::unique_ptr<QEvent>(event->clone())});
      return true;
    }
    DeliverPending();
  }
  return QObject::eventFilter(watched, event);
}
