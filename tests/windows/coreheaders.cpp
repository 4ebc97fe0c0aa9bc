// The core's headers in one file with the platform's own: a Windows front end includes both. The
// core uses Windows' declarations of the waveform-audio names there, so nothing is declared twice
// and no macro of the platform's meets a name of the core's.
#include <windows.h>
// windows.h first.
#include <mmsystem.h>

#include "audio/devicenotifier.h"
#include "audio/eventloop.h"
#include "audio/messagequeue.h"
#include "audio/playbackengine.h"
#include "audio/playbackobserver.h"
#include "audio/wavecontract.h"
#include "audio/waveout.h"
#include "export/atomicfilewriter.h"
#include "export/riffwriter.h"
#include "export/savecommand.h"
#include "export/savedialogsettings.h"
#include "export/wavfile.h"
#include "session/appidentity.h"
#include "session/sessionview.h"
#include "session/synthsession.h"
#include "synth/extendedmath.h"
#include "synth/synthesizer.h"
#include "synth/synthtypes.h"
#include "synth/tracepoints.h"

// The engine's header is the one the real calls take, and the contract's codes are Windows' own.
static_assert(std::is_same_v<PWaveHdr, LPWAVEHDR>);
static_assert(kWaveHdrSize == sizeof(WAVEHDR));
static_assert(sizeof(tWAVEFORMATEX) == sizeof(WAVEFORMATEX));

// A device over the real calls, as a Windows front end writes it: both worlds in one class.
class CheckDevice : public WaveOut {
 public:
  MMRESULT waveOutOpen(HWAVEOUT* phwo, uint32_t deviceId, const tWAVEFORMATEX* format,
                       MessageTarget* /*target*/, uintptr_t instance, uint32_t fdwOpen) override {
    return ::waveOutOpen(phwo, deviceId, format, 0, instance, fdwOpen);
  }
  MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, PWaveHdr header, uint32_t size) override {
    return ::waveOutPrepareHeader(hwo, header, size);
  }
  MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, PWaveHdr header, uint32_t size) override {
    return ::waveOutUnprepareHeader(hwo, header, size);
  }
  MMRESULT waveOutWrite(HWAVEOUT hwo, PWaveHdr header, uint32_t size) override {
    return ::waveOutWrite(hwo, header, size);
  }
  MMRESULT waveOutReset(HWAVEOUT hwo) override { return ::waveOutReset(hwo); }
  MMRESULT waveOutClose(HWAVEOUT hwo) override { return ::waveOutClose(hwo); }
};

int CheckHandles() {
  const HWAVEOUT handle = HandleOf(HandleParam(nullptr));
  return handle == nullptr && MM_WOM_DONE == 0x3BD ? 0 : 1;
}
