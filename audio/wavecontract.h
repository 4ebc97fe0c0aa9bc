#pragma once

#include <cstdint>

#include "audio/waveout.h"

// The checks of WaveOut's contract that come before a device acts on a call, shared by every
// device so that each answers a wrong call with the same status. Each returns MMSYSERR_NOERROR
// when the call may go on. open: whether hwo names a device the caller has open.
class WaveContract {
 public:
  static MMRESULT Open(const HWAVEOUT* phwo, uint32_t deviceId, const tWAVEFORMATEX* format,
                       const MessageTarget* target, uint32_t fdwOpen);
  static MMRESULT Prepare(bool open, PWaveHdr header, uint32_t size);
  static MMRESULT Unprepare(bool open, PWaveHdr header, uint32_t size);
  static MMRESULT Write(bool open, PWaveHdr header, uint32_t size);
  // Prepare and unprepare for a device to which they are only the header's flag: checked, then
  // WHDR_PREPARED set (a queued header is prepared already) or cleared.
  static MMRESULT MarkPrepared(bool open, PWaveHdr header, uint32_t size);
  static MMRESULT MarkUnprepared(bool open, PWaveHdr header, uint32_t size);
  // Reset and close: a known handle.
  static MMRESULT Handle(bool open);

  // The tone's format, cbSize aside (PCM does not use it).
  static bool IsToneFormat(const tWAVEFORMATEX& format);
};
