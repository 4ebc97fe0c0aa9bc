/*
 * Times what appears on an X screen and injects mouse input, all over one display connection. The
 * constructor asks for events about the root's child windows, which queue up until Drain discards
 * them or WaitMapped reads them. Draining before a launch therefore keeps an earlier window of the
 * same title from being matched. Both waits poll with short sleeps, so a reported time can lag by
 * a polling step. Apart from Ok() and destruction, the methods need a display that opened.
 */
#include "bench/support/xdriver.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

XDriver::XDriver() : display_(XOpenDisplay(nullptr)) {
  if (display_) XSelectInput(display_, Root(), SubstructureNotifyMask);
}

XDriver::~XDriver() {
  if (display_) XCloseDisplay(display_);
}

Window XDriver::Root() const {
  return DefaultRootWindow(display_);
}

void XDriver::Drain() {
  while (XPending(display_)) {
    XEvent event;
    XNextEvent(display_, &event);
  }
}

std::optional<std::pair<Window, BenchClock::time_point>> XDriver::WaitMapped(
    const std::string& title, double timeoutMs) {
  const BenchClock::time_point start = BenchClock::now();
  while (Ms(BenchClock::now() - start) < timeoutMs) {
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      // Events that do not match are consumed too, so a later call cannot find those windows.
      if (event.type == MapNotify && Title(event.xmap.window) == title) {
        return std::make_pair(event.xmap.window, BenchClock::now());
      }
    }
    SleepMs(0.2);
  }
  return std::nullopt;
}

std::pair<int, int> XDriver::Origin(Window window) {
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(display_, window, Root(), 0, 0, &x, &y, &child);
  return {x, y};
}

unsigned long XDriver::Pixel(int x, int y) {
  XImage* image = XGetImage(display_, Root(), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0;
  const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
  XDestroyImage(image);
  return pixel;
}

std::optional<BenchClock::time_point> XDriver::WaitPixel(int x, int y, unsigned long rgb,
                                                         double timeoutMs) {
  const BenchClock::time_point start = BenchClock::now();
  while (Ms(BenchClock::now() - start) < timeoutMs) {
    if (Pixel(x, y) == rgb) return BenchClock::now();
    SleepMs(0.5);
  }
  return std::nullopt;
}

BenchClock::time_point XDriver::Click(int x, int y) {
  // The pointer arrives and settles before the press, as a hand's does, so that the window under
  // it has seen it come.
  XTestFakeMotionEvent(display_, -1, x, y, 0);
  // Waits until the server has handled the motion, so the pause is not spent with the request
  // still buffered.
  XSync(display_, False);
  SleepMs(30);
  XTestFakeButtonEvent(display_, 1, True, 0);
  XSync(display_, False);
  SleepMs(30);
  // Taken before the release is sent, so a latency measured from it includes the server's
  // handling.
  const BenchClock::time_point released = BenchClock::now();
  XTestFakeButtonEvent(display_, 1, False, 0);
  XSync(display_, False);
  return released;
}

std::string XDriver::Title(Window window) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string name;
  // The length counts 32-bit units, so at most 1024 bytes are read; a missing or differently typed
  // property gives an empty name.
  if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_NAME", False), 0, 256,
                         False, XInternAtom(display_, "UTF8_STRING", False), &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    name.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return name;
}
