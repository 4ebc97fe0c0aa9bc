#include "audio/messagequeue.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>

namespace {

const QEvent::Type kDeliverEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

MessageQueue::MessageQueue(QObject* parent) : QObject(parent) {
  // Seeing every event of the application lets waiting notifications go first.
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
  holdBack_ = std::make_unique<InputHoldBack>();
}

MessageQueue::~MessageQueue() {
  holdBack_.reset();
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

bool MessageQueue::WaitUntil(const std::function<bool()>& done, QDeadlineTimer deadline) {
  const InputHoldBack::Hold hold(*holdBack_);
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
    // Not ExcludeUserInputEvents: Qt's X11 backend drops the input it leaves queued then. The
    // input reaches the application and the hold keeps it for later.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    DeliverPending();
  }
  return done();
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
  // Notifications that wait go ahead of the user's next action.
  if (InputHoldBack::IsUserInput(event->type())) DeliverPending();
  return QObject::eventFilter(watched, event);
}
