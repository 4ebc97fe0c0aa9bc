/*
 * While a hold is alive, an application-wide filter swallows input events and stores clones with
 * their receivers. Holds on the stack keep the nesting depth and the loop level that the filter
 * compares against. Ending the last hold posts the clones back through the event queue.
 */
#include "desktop/inputholdback.h"

#include <QCoreApplication>
#include <QThread>

InputHoldBack::InputHoldBack(QObject* parent) : QObject(parent) {
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

InputHoldBack::~InputHoldBack() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool InputHoldBack::IsUserInput(QEvent::Type type) {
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

InputHoldBack::Hold::Hold(InputHoldBack& holdBack)
    : holdBack_(holdBack), outerLoopLevel_(holdBack.loopLevel_) {
  ++holdBack_.depth_;
  holdBack_.loopLevel_ = QThread::currentThread()->loopLevel();
}

InputHoldBack::Hold::~Hold() {
  --holdBack_.depth_;
  holdBack_.loopLevel_ = outerLoopLevel_;
  if (holdBack_.depth_ == 0) holdBack_.Release();
}

bool InputHoldBack::Holding() const {
  // Taken at level 1, a hold matches what processEvents() delivers, as that adds no level; a
  // dialog's exec() runs at 2 and passes.
  return depth_ > 0 && QThread::currentThread()->loopLevel() == loopLevel_;
}

void InputHoldBack::Release() {
  std::vector<HeldInput> held;
  held.swap(held_);
  for (HeldInput& input : held) {
    // postEvent() takes ownership of the clone; one whose receiver was destroyed meanwhile is
    // freed with the local list.
    if (input.receiver) QCoreApplication::postEvent(input.receiver, input.event.release());
  }
}

bool InputHoldBack::eventFilter(QObject* watched, QEvent* event) {
  if (IsUserInput(event->type()) && Holding()) {
    // Cloned because the original belongs to its sender and does not outlive this delivery.
    held_.push_back(HeldInput{QPointer<QObject>(watched), std::unique_ptr<QEvent>(event->clone())});
    return true;
  }
  return QObject::eventFilter(watched, event);
}
