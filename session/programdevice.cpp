/*
 * Makes the SDL device that reports to the given queue and gives its stream the program's name and
 * id.
 */
#include "session/programdevice.h"

#include "audio/sdlwaveout.h"
#include "audio/streamidentity.h"
#include "session/appidentity.h"

std::unique_ptr<WaveOut> MakeProgramDevice(MessageQueue& queue) {
  return std::make_unique<SdlWaveOut>(
      queue, StreamIdentity{AppIdentity::kName, AppIdentity::kId, AppIdentity::kId,
                            AppIdentity::kStreamName});
}
