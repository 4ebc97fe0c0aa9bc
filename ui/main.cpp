#include <QApplication>
#include <cstdio>

#include "commandline.h"
#include "displaycheck.h"
#include "qttranslation.h"
#include "sdlwaveout.h"
#include "tsynthsound.h"

int main(int argc, char** argv) {
  // Before Qt: it would take its own switches, and abort without a display.
  if (const auto status = CommandLine::Handle(argc, argv, stdout, stderr)) return *status;
  if (const auto problem = DisplayCheck::Problem()) {
    std::fprintf(stderr, "synthsound: %s\n", problem->c_str());
    return 1;
  }
  DisplayCheck::GuardPlatformStart();
  QApplication app(argc, argv);
  DisplayCheck::EndPlatformStart();
  InstallQtTranslation(app);
  TSynthSound SynthSound([](MessageQueue& queue) -> std::unique_ptr<WaveOut> {
    return std::make_unique<SdlWaveOut>(queue);
  });
  SynthSound.show();
  return app.exec();
}
