/*
 * Decides the status of a wave-output call before the device acts on it; the first check that
 * fails picks the answer. Unprepare and Write start with Prepare's checks, and the Mark methods
 * change the header's flag only after theirs pass.
 */
#include "audio/wavecontract.h"

MMRESULT WaveContract::Open(const HWAVEOUT* phwo, uint32_t deviceId, const tWAVEFORMATEX* format,
                            const MessageTarget* target, uint32_t fdwOpen) {
  // Nulls are refused first because IsToneFormat below needs a real format.
  if (phwo == nullptr || format == nullptr || target == nullptr) return MMSYSERR_INVALPARAM;
  if (fdwOpen != CALLBACK_WINDOW) return MMSYSERR_INVALFLAG;
  if (deviceId != 0) return MMSYSERR_BADDEVICEID;
  if (!IsToneFormat(*format)) return WAVERR_BADFORMAT;
  return MMSYSERR_NOERROR;
}

MMRESULT WaveContract::Prepare(bool open, PWaveHdr header, uint32_t size) {
  if (!open) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || size != kWaveHdrSize) return MMSYSERR_INVALPARAM;
  return MMSYSERR_NOERROR;
}

MMRESULT WaveContract::Unprepare(bool open, PWaveHdr header, uint32_t size) {
  // Prepare only checks here and sets no flag; passing it means the header is not null.
  if (const MMRESULT result = Prepare(open, header, size); result != MMSYSERR_NOERROR) {
    return result;
  }
  if ((header->dwFlags & WHDR_INQUEUE) != 0) return WAVERR_STILLPLAYING;
  return MMSYSERR_NOERROR;
}

MMRESULT WaveContract::Write(bool open, PWaveHdr header, uint32_t size) {
  if (const MMRESULT result = Prepare(open, header, size); result != MMSYSERR_NOERROR) {
    return result;
  }
  // Tested before the data, so an unprepared header without data answers WAVERR_UNPREPARED, the
  // one refusal PlaybackEngine::QueueWaveBuf plays on after.
  if ((header->dwFlags & WHDR_PREPARED) == 0) return WAVERR_UNPREPARED;
  if ((header->dwFlags & WHDR_INQUEUE) != 0) return WAVERR_STILLPLAYING;
  // A length of 3 is refused, while 0 passes.
  if (header->lpData == nullptr || header->dwBufferLength % 2 != 0) return MMSYSERR_INVALPARAM;
  return MMSYSERR_NOERROR;
}

MMRESULT WaveContract::MarkPrepared(bool open, PWaveHdr header, uint32_t size) {
  // Success is 0, so any nonzero status counts as a refusal.
  if (const MMRESULT refused = Prepare(open, header, size)) return refused;
  header->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT WaveContract::MarkUnprepared(bool open, PWaveHdr header, uint32_t size) {
  if (const MMRESULT refused = Unprepare(open, header, size)) return refused;
  header->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT WaveContract::Handle(bool open) {
  return open ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

bool WaveContract::IsToneFormat(const tWAVEFORMATEX& format) {
  // Derived fields count too: the right rate with a different nBlockAlign is refused.
  return format.wFormatTag == kToneFormat.wFormatTag && format.nChannels == kToneFormat.nChannels &&
         format.nSamplesPerSec == kToneFormat.nSamplesPerSec &&
         format.nAvgBytesPerSec == kToneFormat.nAvgBytesPerSec &&
         format.nBlockAlign == kToneFormat.nBlockAlign &&
         format.wBitsPerSample == kToneFormat.wBitsPerSample;
}
