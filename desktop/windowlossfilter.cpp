#include "desktop/windowlossfilter.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

WindowLossFilter::WindowLossFilter(QWidget* window) : window_(window) {
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    QCoreApplication::instance()->installNativeEventFilter(this);
    installed_ = true;
  }
}

WindowLossFilter::~WindowLossFilter() {
  if (installed_ && QCoreApplication::instance() != nullptr) {
    QCoreApplication::instance()->removeNativeEventFilter(this);
  }
}

bool WindowLossFilter::nativeEventFilter(const QByteArray& eventType, void* message,
                                         qintptr* /*result*/) {
  if (lost_ || eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // Exact type: one sent by a client (SendEvent sets the high bit) reports nothing that happened.
  if (event->response_type != XCB_DESTROY_NOTIFY) return false;
  const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
  // internalWinId(), not winId(): it never makes a native window, and it is the current one, so
  // the end of a native window that Qt itself replaced does not count.
  const WId current = window_->internalWinId();
  if (current == 0 || destroyed->window != static_cast<xcb_window_t>(current)) return false;
  lost_ = true;
  emit Lost();
  return false;
}
