/*
 * Runs the Qt window with SDL sound output and returns the event loop's exit code.
 */
#include <QApplication>

#include "audio/sdlwaveout.h"
#include "ui/tsynthsound.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TSynthSound SynthSound([](MessageQueue& queue) -> std::unique_ptr<WaveOut> {
    return std::make_unique<SdlWaveOut>(queue);
  });
  SynthSound.show();
  return app.exec();
}
