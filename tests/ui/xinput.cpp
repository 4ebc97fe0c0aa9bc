/*
 * Acts on the X server over a separate Xlib connection, faking input or destroying and messaging
 * windows by id. Xlib buffers requests, so the methods that send them end in XSync, which flushes
 * and waits for the server. Connected() must hold before they are called.
 */
#include "xinput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {
Display* Of(void* display) {
  return static_cast<Display*>(display);
}
}  // namespace

XInput::XInput() : display_(XOpenDisplay(nullptr)) {}

XInput::~XInput() {
  if (display_) XCloseDisplay(Of(display_));
}

void XInput::Click(QPoint global) {
  // Screen -1 is the one the pointer is on; the move comes first because button events happen at
  // the pointer.
  XTestFakeMotionEvent(Of(display_), -1, global.x(), global.y(), 0);
  XTestFakeButtonEvent(Of(display_), 1, True, 0);
  XTestFakeButtonEvent(Of(display_), 1, False, 0);
  XSync(Of(display_), False);
}

void XInput::Space() {
  const KeyCode code = XKeysymToKeycode(Of(display_), XK_space);
  XTestFakeKeyEvent(Of(display_), code, True, 0);
  XTestFakeKeyEvent(Of(display_), code, False, 0);
  XSync(Of(display_), False);
}

void XInput::Focus(WId window) {
  XSetInputFocus(Of(display_), static_cast<Window>(window), RevertToParent, CurrentTime);
  XSync(Of(display_), False);
}

void XInput::Destroy(WId window) {
  XDestroyWindow(Of(display_), static_cast<Window>(window));
  XSync(Of(display_), False);
}

void XInput::SendDestroyNotify(WId window) {
  XEvent event{};
  event.xdestroywindow.type = DestroyNotify;
  event.xdestroywindow.event = static_cast<Window>(window);
  event.xdestroywindow.window = static_cast<Window>(window);
  // The server flags events sent this way as send_event, which sets them apart from a real
  // destruction.
  XSendEvent(Of(display_), static_cast<Window>(window), False, StructureNotifyMask, &event);
  XSync(Of(display_), False);
}
