#include <QApplication>
#include <csignal>
#include <cstdio>

#include "desktop/commandline.h"
#include "desktop/displaycheck.h"
#include "desktop/programdevice.h"
#include "desktop/qttranslation.h"
#include "desktop/tsynthsound.h"
#include "session/appidentity.h"

int main(int argc, char** argv) {
  // A write to a connection whose other end is gone (a dead X server's) fails with EPIPE instead
  // of killing the program unannounced. Qt's X11 plugin then prints "The X11 connection broke
  // (error 1). Did the X11 server die?" and calls exit(1) from inside its event processing, so
  // the tone cannot be stopped first; the sound server drops the stream as the process ends.
  std::signal(SIGPIPE, SIG_IGN);
  // Before Qt: it would take its own switches, and abort without a display.
  if (const auto status = CommandLine::Handle(argc, argv, stdout, stderr)) return *status;
  if (const auto problem = DisplayCheck::Problem()) {
    std::fprintf(stderr, "%s: %s\n", AppIdentity::kProgram, problem->c_str());
    return 1;
  }
  DisplayCheck::GuardPlatformStart();
  QApplication app(argc, argv);
  DisplayCheck::EndPlatformStart();
  InstallQtTranslation(app);
  // One id for the desktop: the desktop entry (Wayland app id), the X11 window class, the stream.
  QGuiApplication::setDesktopFileName(QLatin1String(AppIdentity::kId));
  QCoreApplication::setApplicationName(QLatin1String(AppIdentity::kId));
  QCoreApplication::setApplicationVersion(QLatin1String(AppIdentity::kVersion));
  TSynthSound SynthSound(MakeProgramDevice);
  SynthSound.show();
  return app.exec();
}
