#include "desktop/qteventloop.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <utility>

// Warnings are on, so that why a device or a save failed reaches the journal; debug and info need
// a rule.
Q_LOGGING_CATEGORY(lcAudio, "synthsound.audio", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSave, "synthsound.save", QtWarningMsg)

namespace {

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class QtTimer : public EventLoop::Timer {
 public:
  explicit QtTimer(std::function<void()> onTick) {
    QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(onTick));
  }
  void Start(std::chrono::milliseconds interval) override { timer_.start(interval); }
  void Stop() override { timer_.stop(); }
  bool Active() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
};

// The other thread writes to an eventfd, which neither blocks nor locks; the GUI thread reads it
// when the notifier sees it readable.
class EventFdSignal : public EventLoop::Signal {
 public:
  explicit EventFdSignal(std::function<void()> onRaised)
      : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
        notifier_(fd_, QSocketNotifier::Read),
        onRaised_(std::move(onRaised)) {
    QObject::connect(&notifier_, &QSocketNotifier::activated, &notifier_, [this] {
      uint64_t count = 0;
      const ssize_t got = ::read(fd_, &count, sizeof count);
      static_cast<void>(got);  // empty is fine: what the handler finds is what counts
      onRaised_();
    });
  }
  ~EventFdSignal() override {
    notifier_.setEnabled(false);
    ::close(fd_);
  }
  void Raise() override {
    const uint64_t one = 1;
    const ssize_t written = ::write(fd_, &one, sizeof one);
    static_cast<void>(written);  // a full counter still wakes the reader
  }

 private:
  int fd_;
  QSocketNotifier notifier_;
  std::function<void()> onRaised_;
};

}  // namespace

QtEventLoop::QtEventLoop(QObject* parent) : QObject(parent) {
  // Seeing every event of the application lets waiting notifications go first.
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
  holdBack_ = std::make_unique<InputHoldBack>();
}

QtEventLoop::~QtEventLoop() {
  holdBack_.reset();
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

void QtEventLoop::PostWake(Client& client) {
  woken_.insert(&client);
  if (!wakePosted_) {
    wakePosted_ = true;
    QCoreApplication::postEvent(this, new QEvent(kWakeEvent), Qt::HighEventPriority);
  }
}

void QtEventLoop::CancelWakes(Client& client) {
  woken_.erase(&client);
}

void QtEventLoop::Wake() {
  // A client may post again, or go away, while it delivers.
  while (!woken_.empty()) {
    Client* client = *woken_.begin();
    woken_.erase(woken_.begin());
    client->DeliverPending();
  }
}

bool QtEventLoop::RunUntil(const std::function<bool()>& progress, Clock::time_point deadline) {
  const InputHoldBack::Hold hold(*holdBack_);
  const bool endless = deadline == Clock::time_point::max();
  // The timer only wakes the sleeping event loop at the deadline; it is armed again should it
  // fire a little early, so the loop never sleeps past the deadline without a wake-up.
  QTimer wake;
  wake.setSingleShot(true);
  wake.setTimerType(Qt::PreciseTimer);
  while (!progress() && (endless || Clock::now() < deadline)) {
    if (!endless && !wake.isActive()) {
      const auto left = std::max(Clock::duration::zero(), deadline - Clock::now());
      wake.start(std::chrono::ceil<std::chrono::milliseconds>(left));
    }
    // Not ExcludeUserInputEvents: Qt's X11 backend drops the input it leaves queued then. The
    // input reaches the application and the hold keeps it for later.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return progress();
}

std::unique_ptr<EventLoop::Timer> QtEventLoop::MakeTimer(std::function<void()> onTick) {
  return std::make_unique<QtTimer>(std::move(onTick));
}

std::unique_ptr<EventLoop::Signal> QtEventLoop::MakeSignal(std::function<void()> onRaised) {
  return std::make_unique<EventFdSignal>(std::move(onRaised));
}

void QtEventLoop::Warn(std::string_view category, std::string_view text) {
  const QString line = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  if (category == LogCategory::kSave) {
    qCWarning(lcSave).noquote() << line;
  } else {
    qCWarning(lcAudio).noquote() << line;
  }
}

bool QtEventLoop::event(QEvent* event) {
  if (event->type() == kWakeEvent) {
    wakePosted_ = false;
    Wake();
    return true;
  }
  return QObject::event(event);
}

bool QtEventLoop::eventFilter(QObject* watched, QEvent* event) {
  // Notifications that wait go ahead of the user's next action.
  if (InputHoldBack::IsUserInput(event->type())) Wake();
  return QObject::eventFilter(watched, event);
}
