#pragma once

#include <QPoint>
#include <QWidget>

// A connection of its own to the X server, as another program driving the keyboard and mouse
// through XTEST, or acting on the program's windows. Its X11 headers stay out of this one: their
// macros break Qt's moc.
class XInput {
 public:
  XInput();
  ~XInput();
  XInput(const XInput&) = delete;
  XInput& operator=(const XInput&) = delete;

  bool Connected() const { return display_ != nullptr; }
  // Each returns once the server has handled the input.
  void Click(QPoint global);
  void Space();
  void Focus(WId window);
  // Destroys the window, as xdotool windowclose does.
  void Destroy(WId window);
  // Sends the window's client a DestroyNotify for it, which reports nothing the server did.
  void SendDestroyNotify(WId window);

 private:
  void* display_;
};
