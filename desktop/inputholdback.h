#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <memory>
#include <vector>

// Holds the user's input back while a handler waits in a nested event loop (a stop waiting for
// the device): clicks and keys that reach the application meanwhile, from the window system or
// posted, are kept and posted again, in their order, when the outermost hold ends. It holds only
// at the event-loop level where the hold began, so a modal dialog opened meanwhile still gets its
// input.
class InputHoldBack : public QObject {
 public:
  explicit InputHoldBack(QObject* parent = nullptr);
  ~InputHoldBack() override;

  // The events that carry what the user does; everything else (paint, timers, sockets) runs
  // during a hold as usual.
  static bool IsUserInput(QEvent::Type type);

  // Holds input back for its lifetime; holds nest.
  class Hold {
   public:
    explicit Hold(InputHoldBack& holdBack);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    InputHoldBack& holdBack_;
    int outerLoopLevel_;
  };

  // True while a hold keeps input back at the current event-loop level.
  bool Holding() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct HeldInput {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
  };
  void Release();

  int depth_ = 0;
  int loopLevel_ = 0;
  std::vector<HeldInput> held_;
};
