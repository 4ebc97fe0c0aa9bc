#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <utility>

#include "bench/support/benchtime.h"

// The benchmarks' view of the X server: top-level windows as they are mapped, pixels on the
// screen, and XTEST clicks.
class XDriver {
 public:
  XDriver();
  ~XDriver();
  XDriver(const XDriver&) = delete;
  XDriver& operator=(const XDriver&) = delete;

  bool Ok() const { return display_ != nullptr; }

  // Forgets the windows mapped so far.
  void Drain();

  // The next top-level window mapped with this title, and when it was seen mapped.
  std::optional<std::pair<Window, BenchClock::time_point>> WaitMapped(const std::string& title,
                                                                      double timeoutMs);

  // Where the window's client area starts on the screen.
  std::pair<int, int> Origin(Window window);

  unsigned long Pixel(int x, int y);
  // When the pixel first shows the colour (0xRRGGBB).
  std::optional<BenchClock::time_point> WaitPixel(int x, int y, unsigned long rgb,
                                                  double timeoutMs);

  // A left click: the pointer moved there and let settle, then pressed and released. Returns the
  // time of the release, on which a button acts.
  BenchClock::time_point Click(int x, int y);

 private:
  Window Root() const;
  std::string Title(Window window);

  Display* display_;
};
