// Reads what a top-level window tells the window manager, and resizes it as a window manager
// does when it maximises.
//   xwindow hints TITLE [SECONDS]   print, one per line:
//                                   size W H                 (client area)
//                                   class INSTANCE CLASS     (WM_CLASS)
//                                   motif FLAGS FUNCTIONS DECORATIONS, or motif none
//                                   normal FLAGS MINW MINH MAXW MAXH (WM_NORMAL_HINTS)
//   xwindow resize TITLE W H        resize the client area
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Reads at most 1024 units of 32 bits, that is 4096 bytes. The item count serves as the length in
// bytes, so this suits 8-bit properties such as UTF-8 text. A property that is absent or of
// another type gives an empty string.
std::string Property(Display* display, Window window, const char* name, Atom type) {
  Atom actual;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string value;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, type,
                         &actual, &format, &count, &after, &data) == Success &&
      data) {
    value.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return value;
}

// Searches depth first, the window itself before its children, because a window manager may put a
// program's window inside a frame of its own. The title must match exactly and the window must be
// viewable, so one not yet mapped is passed over. Returns 0 if there is none.
Window Find(Display* display, Window from, const std::string& title) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, from, &attributes) && attributes.map_state == IsViewable &&
      Property(display, from, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False)) ==
          title) {
    return from;
  }
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (XQueryTree(display, from, &root, &parent, &children, &count)) {
    // The loop stops at the first match, but the child list still has to be freed afterwards.
    for (unsigned int i = 0; i < count && !found; ++i) found = Find(display, children[i], title);
    if (children) XFree(children);
  }
  return found;
}

void PrintHints(Display* display, Window window) {
  XWindowAttributes a;
  XGetWindowAttributes(display, window, &a);
  std::printf("size %d %d\n", a.width, a.height);

  // Xlib allocates both strings and the caller frees them. A window without WM_CLASS gets no class
  // line.
  XClassHint hint{};
  if (XGetClassHint(display, window, &hint)) {
    std::printf("class %s %s\n", hint.res_name, hint.res_class);
    XFree(hint.res_name);
    XFree(hint.res_class);
  }

  const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  Atom actual;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, motif, 0, 5, False, motif, &actual, &format, &count,
                         &after, &data) == Success &&
      data && format == 32 && count >= 3) {
    // Xlib hands over 32-bit items as longs, which take 8 bytes each on 64-bit Linux, so reading
    // them as 32-bit integers would give wrong values.
    const auto* values = reinterpret_cast<const unsigned long*>(data);  // Xlib's 32-bit format
    std::printf("motif %#lx %#lx %#lx\n", values[0], values[1], values[2]);
  } else {
    std::printf("motif none\n");
  }
  // Freed outside the branch, since data may also be set when the format or the count was not the
  // one wanted.
  if (data) XFree(data);

  // Zeroed first, so a window without the property prints "normal 0 0 0 0 0".
  XSizeHints size{};
  long supplied = 0;
  XGetWMNormalHints(display, window, &size, &supplied);
  std::printf("normal %#lx %d %d %d %d\n", size.flags, size.min_width, size.min_height,
              size.max_width, size.max_height);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "xwindow: no display\n");
    return 2;
  }
  const std::string command = argv[1];
  Window window = 0;
  // Only hints takes a waiting time. For resize the same argument is the width, so "resize TITLE
  // 800 600" waits up to 20 seconds, not 800.
  const int seconds = command == "hints" && argc >= 4 ? std::atoi(argv[3]) : 20;
  // Twenty tries a second, 50 ms apart: the default 20 seconds make 400 tries. This lets the tool
  // be started before the window has appeared.
  for (int tries = 0; tries < seconds * 20 && !window; ++tries) {
    window = Find(display, DefaultRootWindow(display), argv[2]);
    if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  int status = 0;
  if (!window) {
    std::fprintf(stderr, "xwindow: no window \"%s\"\n", argv[2]);
    status = 1;
  } else if (command == "hints") {
    PrintHints(display, window);
  } else if (command == "resize" && argc >= 5) {
    XResizeWindow(display, window, static_cast<unsigned>(std::atoi(argv[3])),
                  static_cast<unsigned>(std::atoi(argv[4])));
    // Waits until the server has handled the request; False leaves queued events in place.
    XSync(display, False);
  } else {
    status = 2;
  }
  XCloseDisplay(display);
  return status;
}
