/*
 * Finds out whether a window can be opened before Qt tries, and turns a fatal Qt message during
 * start-up into one line and exit status 1. Problem() follows QT_QPA_PLATFORM, or the session's
 * variables when that is empty, and probes each candidate with a real connection that it closes
 * again. One candidate that answers is enough; otherwise the reasons are joined into one message.
 * GuardPlatformStart and EndPlatformStart bracket Qt's start and share previousHandler, so they
 * must be called in pairs.
 */
#include "desktop/displaycheck.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "session/appidentity.h"

namespace {

// An unset variable and an empty one read the same, so callers test only for empty.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Empty when the X server in DISPLAY accepts a connection (with the user's authorisation).
std::string XProblem() {
  const std::string display = Env("DISPLAY");
  if (display.empty()) return "DISPLAY is not set";
  // xcb_connect returns an object even on failure, so the error is asked for separately and the
  // connection is released either way.
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool failed = xcb_connection_has_error(connection) != 0;
  xcb_disconnect(connection);
  return failed ? "the X display " + display + " does not answer" : "";
}

// Empty when the compositor's socket accepts a connection; its name as libwayland finds it.
std::string WaylandProblem(bool needsName) {
  if (!Env("WAYLAND_SOCKET").empty()) return "";  // a connection handed over by the parent
  std::string name = Env("WAYLAND_DISPLAY");
  if (name.empty()) {
    // When the platform is picked from the session, a name must be set; when Wayland was requested
    // outright, the default socket name is tried.
    if (needsName) return "WAYLAND_DISPLAY is not set";
    name = "wayland-0";
  }
  std::string path = name;
  if (name[0] != '/') {
    const std::string runtime = Env("XDG_RUNTIME_DIR");
    if (runtime.empty()) return "XDG_RUNTIME_DIR is not set";
    path = runtime + "/" + name;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The >= keeps one byte of the zeroed array free as the terminator.
  if (path.size() >= sizeof address.sun_path) return "the Wayland socket path is too long";
  path.copy(address.sun_path, path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool connected =
      fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) ::close(fd);
  return connected ? "" : "the Wayland display " + name + " does not answer";
}

// The handler in force before the guard; FatalEndsCleanly passes it the messages that are not
// fatal.
QtMessageHandler previousHandler = nullptr;

void FatalEndsCleanly(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    if (previousHandler) {
      previousHandler(type, context, message);
    } else {
      std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
    return;
  }
  const QString first = message.section(QLatin1Char('\n'), 0, 0);
  std::fprintf(stderr, "%s: cannot open the window: %s\n", AppIdentity::kProgram,
               first.toLocal8Bit().constData());
  std::fflush(stderr);
  // _Exit runs no exit handlers or static destructors and need not flush stdio, hence the fflush
  // before it.
  std::_Exit(1);  // Qt is half started: nothing is left to clean up that the system does not
}

}  // namespace

std::optional<std::string> DisplayCheck::Problem() {
  const std::string requested = Env("QT_QPA_PLATFORM");
  std::vector<std::string> problems;
  if (requested.empty()) {
    // Qt picks X11 or Wayland from the session.
    if (Env("DISPLAY").empty() && Env("WAYLAND_DISPLAY").empty() && Env("WAYLAND_SOCKET").empty()) {
      return "no display to open the window on: neither DISPLAY nor WAYLAND_DISPLAY is set";
    }
    problems.push_back(XProblem());
    if (problems.back().empty()) return std::nullopt;
    problems.push_back(WaylandProblem(/*needsName=*/true));
    if (problems.back().empty()) return std::nullopt;
  } else {
    // Qt tries the listed platforms in turn; options follow a colon.
    std::string_view rest = requested;
    while (!rest.empty()) {
      const std::string_view entry = rest.substr(0, rest.find(';'));
      // Drops the entry and its separator; the last entry has none, hence the min. "wayland;xcb"
      // loses 8 characters, then the remaining 3.
      rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
      const std::string_view name = entry.substr(0, entry.find(':'));
      if (name.empty()) continue;
      if (name == "xcb") {
        problems.push_back(XProblem());
      } else if (name.substr(0, 7) == "wayland") {
        problems.push_back(WaylandProblem(/*needsName=*/false));
      } else {
        // Other platforms are not probed: reaching one counts as no problem, even after earlier
        // entries failed.
        return std::nullopt;
      }
      if (problems.back().empty()) return std::nullopt;
    }
    if (problems.empty()) return std::nullopt;  // an empty list: Qt's default
  }
  std::string why = "cannot open the window: ";
  for (std::size_t i = 0; i < problems.size(); ++i) {
    if (i > 0) why += "; ";
    why += problems[i];
  }
  return why;
}

// Must not be called twice without EndPlatformStart between: FatalEndsCleanly would be stored as
// its own predecessor and call itself without end.
void DisplayCheck::GuardPlatformStart() {
  previousHandler = qInstallMessageHandler(FatalEndsCleanly);
}

void DisplayCheck::EndPlatformStart() {
  qInstallMessageHandler(previousHandler);
  previousHandler = nullptr;
}
