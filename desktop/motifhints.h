#pragma once

#include <QObject>

class QWidget;

// Offers an X11 window manager, through the Motif hints, exactly what the window allows: move,
// minimise, maximise and close, but no resizing at the edges (the layout is fixed; maximising
// only gives it room). Qt's own hints always offer resizing. They are set each time the window
// is shown, after Qt made the native window and before it is mapped. Other platforms have no
// such hints; there the window only gets its minimum size.
class MotifHints : public QObject {
 public:
  // Watches the window; owned by it.
  explicit MotifHints(QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Apply();

  QWidget* window_;
};
