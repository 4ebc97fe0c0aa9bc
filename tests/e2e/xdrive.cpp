// Drives a real X server the way a user does, through XTEST: pointer moves, clicks and keys.
//   xdrive wait TITLE [SECONDS]    wait for a mapped top-level window; print "X Y W H" of its
//                                  client area in root coordinates
//   xdrive focus TITLE             give the keyboard focus to that window
//   xdrive delete TITLE            ask that window to close, as a title bar's close button does
//   xdrive destroy TITLE           destroy that window from this client (XDestroyWindow), as
//                                  xdotool windowclose or a crashing window manager may
//   xdrive click X Y               move the pointer there and click the left button
//   xdrive key KEYSYM [MOD...]     press and release a key, holding modifiers (Alt, Shift, Control)
//   xdrive type TEXT               type ASCII text
//   xdrive pixel X Y               print the colour on the screen there as RRGGBB
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string WindowName(Display* display, Window window) {
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    name.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return name;
}

Window FindWindow(Display* display, Window from, const std::string& title) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, from, &attributes) && attributes.map_state == IsViewable &&
      WindowName(display, from) == title) {
    return from;
  }
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (XQueryTree(display, from, &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count && !found; ++i)
      found = FindWindow(display, children[i], title);
    if (children) XFree(children);
  }
  return found;
}

void Sleep(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void Key(Display* display, KeySym sym, const std::vector<KeySym>& modifiers) {
  for (KeySym m : modifiers) XTestFakeKeyEvent(display, XKeysymToKeycode(display, m), True, 0);
  const KeyCode code = XKeysymToKeycode(display, sym);
  XTestFakeKeyEvent(display, code, True, 0);
  XTestFakeKeyEvent(display, code, False, 0);
  for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, *m), False, 0);
  }
  XSync(display, False);
  Sleep(30);
}

// Whether the character needs Shift on the keyboard map.
bool NeedsShift(Display* display, KeySym sym) {
  const KeyCode code = XKeysymToKeycode(display, sym);
  return XkbKeycodeToKeysym(display, code, 0, 0) != sym;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  // A connection to a running server on a heavily loaded machine was seen to fail once in some
  // 50 end-to-end runs; it is tried again for two seconds, and a late success is reported, so
  // that such a moment shows apart from a server that is not there.
  Display* display = nullptr;
  int attempts = 0;
  int error = 0;
  for (; attempts < 20 && !display; ++attempts) {
    if (attempts > 0) Sleep(100);
    errno = 0;
    display = XOpenDisplay(nullptr);
    error = errno;
  }
  if (!display) {
    // Named, so that a wrong DISPLAY shows; tests/support/with-xvfb says if its server went away.
    std::fprintf(stderr, "xdrive: cannot open display \"%s\" (%d attempts; last: %s)\n",
                 XDisplayName(nullptr), attempts, error != 0 ? std::strerror(error) : "no reason");
    return 2;
  }
  if (attempts > 1) {
    std::fprintf(stderr, "xdrive: display \"%s\" opened on attempt %d\n", XDisplayName(nullptr),
                 attempts);
  }
  const std::string command = argv[1];
  const Window root = DefaultRootWindow(display);
  int status = 0;
  if ((command == "wait" || command == "focus" || command == "delete" || command == "destroy") &&
      argc >= 3) {
    const int seconds = argc >= 4 ? std::atoi(argv[3]) : 20;
    Window window = 0;
    for (int tries = 0; tries < seconds * 20 && !window; ++tries) {
      window = FindWindow(display, root, argv[2]);
      if (!window) Sleep(50);
    }
    if (!window) {
      std::fprintf(stderr, "xdrive: no window \"%s\"\n", argv[2]);
      status = 1;
    } else if (command == "delete") {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = window;
      event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
      event.xclient.data.l[1] = CurrentTime;
      XSendEvent(display, window, False, NoEventMask, &event);
      XSync(display, False);
    } else if (command == "destroy") {
      XDestroyWindow(display, window);
      XSync(display, False);
    } else if (command == "focus") {
      XRaiseWindow(display, window);
      XSetInputFocus(display, window, RevertToParent, CurrentTime);
      XSync(display, False);
      Sleep(100);
    } else {
      XWindowAttributes a;
      XGetWindowAttributes(display, window, &a);
      int x = 0, y = 0;
      Window child;
      XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
      std::printf("%d %d %d %d\n", x, y, a.width, a.height);
    }
  } else if (command == "click" && argc >= 4) {
    XTestFakeMotionEvent(display, -1, std::atoi(argv[2]), std::atoi(argv[3]), 0);
    XSync(display, False);
    Sleep(50);
    XTestFakeButtonEvent(display, 1, True, 0);
    XSync(display, False);
    Sleep(30);
    XTestFakeButtonEvent(display, 1, False, 0);
    XSync(display, False);
    Sleep(50);
  } else if (command == "pixel" && argc >= 4) {
    XImage* image =
        XGetImage(display, root, std::atoi(argv[2]), std::atoi(argv[3]), 1, 1, AllPlanes, ZPixmap);
    if (!image) return 1;
    std::printf("%06lX\n", XGetPixel(image, 0, 0) & 0xFFFFFF);
    XDestroyImage(image);
  } else if (command == "key" && argc >= 3) {
    std::vector<KeySym> modifiers;
    for (int i = 3; i < argc; ++i) {
      const std::string m = argv[i];
      modifiers.push_back(m == "Alt" ? XK_Alt_L : m == "Shift" ? XK_Shift_L : XK_Control_L);
    }
    const KeySym sym = XStringToKeysym(argv[2]);
    if (sym == NoSymbol) return 2;
    Key(display, sym, modifiers);
  } else if (command == "type" && argc >= 3) {
    for (const char* c = argv[2]; *c; ++c) {
      const KeySym sym = static_cast<KeySym>(static_cast<unsigned char>(*c));
      if (NeedsShift(display, sym)) {
        Key(display, sym, {XK_Shift_L});
      } else {
        Key(display, sym, {});
      }
    }
  } else {
    status = 2;
  }
  XCloseDisplay(display);
  return status;
}
