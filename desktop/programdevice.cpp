/*
 * Builds the SDL output on the caller's queue, with one id serving as application id and icon.
 */
#include "desktop/programdevice.h"

#include "desktop/sdlwaveout.h"
#include "desktop/streamidentity.h"
#include "session/appidentity.h"

std::unique_ptr<WaveOut> MakeProgramDevice(MessageQueue& queue) {
  return std::make_unique<SdlWaveOut>(
      queue, StreamIdentity{AppIdentity::kName, AppIdentity::kId, AppIdentity::kId,
                            AppIdentity::kStreamName});
}
