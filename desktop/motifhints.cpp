/*
 * Writes a window property straight to the X server, over Qt's own connection, at each show event
 * of the watched window. The filter only observes, so Qt handles the event as usual. Without the
 * xcb platform, a connection or the atom, nothing is written.
 */
#include "desktop/motifhints.h"

#include <xcb/xcb.h>

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <cstdint>
#include <cstdlib>

namespace {

// From Motif's MwmUtil.h, as window managers read them.
enum : uint32_t {
  kHintsFunctions = 1u << 0,
  kHintsDecorations = 1u << 1,
  // Bit 0 (all) and bit 1 (resize) are left out: with bit 0 set, the other bits would name what to
  // remove.
  kFuncMove = 1u << 2,
  kFuncMinimize = 1u << 3,
  kFuncMaximize = 1u << 4,
  kFuncClose = 1u << 5,
  kDecorBorder = 1u << 1,
  kDecorTitle = 1u << 3,
  kDecorMenu = 1u << 4,
  kDecorMinimize = 1u << 5,
  kDecorMaximize = 1u << 6,
};

}  // namespace

MotifHints::MotifHints(QWidget* window) : QObject(window), window_(window) {
  window->installEventFilter(this);
}

bool MotifHints::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Show) Apply();
  return false;
}

void MotifHints::Apply() {
  // Only the X11 platform: others (offscreen) may offer the interface without a connection.
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (QGuiApplication::platformName() != QLatin1String("xcb") || x11 == nullptr) return;
  xcb_connection_t* connection = x11->connection();
  if (connection == nullptr) return;
  const auto window = static_cast<xcb_window_t>(window_->winId());
  static constexpr char kName[] = "_MOTIF_WM_HINTS";
  // The length excludes the terminating null (16 - 1 = 15); the 0 has the server create the atom
  // if it does not exist.
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, sizeof kName - 1, kName), nullptr);
  if (atom == nullptr) return;
  // flags, functions, decorations, input mode, status
  const uint32_t hints[5] = {
      kHintsFunctions | kHintsDecorations, kFuncMove | kFuncMinimize | kFuncMaximize | kFuncClose,
      kDecorBorder | kDecorTitle | kDecorMenu | kDecorMinimize | kDecorMaximize, 0, 0};
  // Five 32-bit items, the first three being 3, 60 and 122; replacing keeps repeated shows from
  // appending.
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom->atom, atom->atom, 32, 5,
                      hints);
  xcb_flush(connection);
  // xcb allocates replies with malloc and leaves freeing them to the caller.
  std::free(atom);
}
