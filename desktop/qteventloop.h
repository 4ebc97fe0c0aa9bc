#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <memory>
#include <set>

#include "audio/eventloop.h"
#include "desktop/inputholdback.h"

// Why the sound device failed (SDL's error text, the sound server's) and why a save failed, for
// troubleshooting. Their warnings are on by default; QT_LOGGING_RULES (for example
// "synthsound.audio.warning=false") silences them.
Q_DECLARE_LOGGING_CATEGORY(lcAudio)
Q_DECLARE_LOGGING_CATEGORY(lcSave)

// The core's event loop on Qt's: wake-ups are events posted at high priority, the wait is a nested
// loop with the user's input held back (InputHoldBack), timers are QTimers, a signal is an eventfd
// watched by a QSocketNotifier, and warnings go to the categories above.
class QtEventLoop : public QObject, public EventLoop {
 public:
  explicit QtEventLoop(QObject* parent = nullptr);
  ~QtEventLoop() override;

  void PostWake(Client& client) override;
  void CancelWakes(Client& client) override;
  bool RunUntil(const std::function<bool()>& progress, Clock::time_point deadline) override;
  std::unique_ptr<Timer> MakeTimer(std::function<void()> onTick) override;
  std::unique_ptr<Signal> MakeSignal(std::function<void()> onRaised) override;
  void Warn(std::string_view category, std::string_view text) override;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Wake();

  // Clients with a wake-up on its way, in no order: each delivers its own queue in order.
  std::set<Client*> woken_;
  bool wakePosted_ = false;
  // Made after this loop's own filter is installed, so that its filter sees input first: held
  // input must not make the queue deliver.
  std::unique_ptr<InputHoldBack> holdBack_;
};
