#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

class QWidget;

// Notices that another X client destroyed the window (xdotool windowclose, a window manager that
// kills windows): Qt does not, and the program would run on without a window, playing if it was.
// Only the X11 platform reports this; on others the filter is not installed and never fires.
class WindowLossFilter : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  // Watches window, which outlives the filter.
  explicit WindowLossFilter(QWidget* window);
  ~WindowLossFilter() override;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 signals:
  // Emitted once, on the GUI thread, when the window's native window was destroyed by someone else.
  void Lost();

 private:
  QWidget* window_;
  bool installed_ = false;
  bool lost_ = false;
};
