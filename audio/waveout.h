#pragma once

// The program's wave-output layer: a small device contract in the shape of the classic
// waveform-audio calls. Every device (desktop/sdlwaveout.h, web/workletwaveout.h,
// windows/winmmwaveout.h, and the tests' fake) keeps it; one table of cases
// (tests/audio/contractcases.h) checks the fake and SDL's against it
// (tests/audio/waveout_contract_test.cpp) and Windows' winmm under Wine
// (tests/windows/suite/winmmwaveout_test.cpp), and web/tests/workletwaveout_test.cpp the
// worklet's.
//
// - Every call is made on the GUI thread, answers with a status code (0 = success) and never
//   throws. A refused call changes nothing.
// - Notifications (open, done, close) are queued to a MessageTarget through the GUI thread's
//   MessageQueue: never delivered inside the call that causes them, and delivered in the order
//   queued.
// - A handle is never 0 and never used twice; a handle that is closed (or was never opened) is
//   refused with MMSYSERR_INVALHANDLE by every call but open.
// - A header is, in turn: unprepared; prepared (WHDR_PREPARED); queued (WHDR_INQUEUE, from the
//   write until the device gives it back); given back (WHDR_DONE set, WHDR_INQUEUE cleared, with
//   its MM_WOM_DONE). A header size other than kWaveHdrSize, or no header, is MMSYSERR_INVALPARAM.

#include <cstdint>

#include "synth/synthtypes.h"

// The waveform-audio names the contract speaks. Windows declares them itself (<mmsystem.h>, most
// as macros, which no namespace keeps apart): there the contract uses the platform's own, so that
// a Windows device includes <windows.h> and the core in one file and hands the real calls the
// very headers the engine fills. Elsewhere these stand-ins, with the same values, take their
// place.
#ifdef _WIN32
using PWaveHdr = LPWAVEHDR;
#else
using HWAVEOUT = intptr_t;  // 0 = no device
using MMRESULT = uint32_t;

inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_NODRIVER = 6;
inline constexpr MMRESULT MMSYSERR_NOMEM = 7;
inline constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT WAVERR_BADFORMAT = 32;
inline constexpr MMRESULT WAVERR_STILLPLAYING = 33;
inline constexpr MMRESULT WAVERR_UNPREPARED = 34;

inline constexpr uint32_t MM_WOM_OPEN = 0x3BB;
inline constexpr uint32_t MM_WOM_CLOSE = 0x3BC;
inline constexpr uint32_t MM_WOM_DONE = 0x3BD;

inline constexpr uint32_t CALLBACK_WINDOW = 0x10000;

inline constexpr uint32_t WHDR_DONE = 0x01;
inline constexpr uint32_t WHDR_PREPARED = 0x02;
inline constexpr uint32_t WHDR_INQUEUE = 0x10;

// The buffer header exchanged with the device; every call that takes one passes its size.
struct wavehdr_tag {
  char* lpData;
  uint32_t dwBufferLength;
  uint32_t dwBytesRecorded;
  uintptr_t dwUser;
  uint32_t dwFlags;
  uint32_t dwLoops;
  wavehdr_tag* lpNext;
  uintptr_t reserved;
};
using PWaveHdr = wavehdr_tag*;
#endif
inline constexpr uint32_t kWaveHdrSize = sizeof(wavehdr_tag);

// A handle as a notification carries it (in WParam), and back: an integer here, a pointer on
// Windows.
#ifdef _WIN32
inline uintptr_t HandleParam(HWAVEOUT handle) {
  return reinterpret_cast<uintptr_t>(handle);
}
inline HWAVEOUT HandleOf(uintptr_t param) {
  return reinterpret_cast<HWAVEOUT>(param);
}
#else
inline uintptr_t HandleParam(HWAVEOUT handle) {
  return static_cast<uintptr_t>(handle);
}
inline HWAVEOUT HandleOf(uintptr_t param) {
  return static_cast<HWAVEOUT>(param);
}
#endif

// A notification as its target receives it: the message number, the device handle in WParam and,
// for MM_WOM_DONE, the address of the header that came back in LParam.
struct TMessage {
  uint32_t Msg = 0;
  uintptr_t WParam = 0;
  intptr_t LParam = 0;
};

// Receives device notifications on the GUI thread and dispatches them by message number.
class MessageTarget {
 public:
  virtual ~MessageTarget() = default;
  virtual void Dispatch(TMessage& message) = 0;
};

class WaveOut {
 public:
  virtual ~WaveOut() = default;
  // deviceId 0 is the system's default output (else MMSYSERR_BADDEVICEID); fdwOpen must be
  // CALLBACK_WINDOW (else MMSYSERR_INVALFLAG); no phwo, format or target is MMSYSERR_INVALPARAM;
  // a format other than kToneFormat (cbSize aside) is WAVERR_BADFORMAT. A device that cannot be
  // opened (no driver, no sound server) answers MMSYSERR_NODRIVER. On success the handle is
  // stored in *phwo and MM_WOM_OPEN is queued to target; on failure *phwo is untouched.
  virtual MMRESULT waveOutOpen(HWAVEOUT* phwo, uint32_t deviceId, const tWAVEFORMATEX* format,
                               MessageTarget* target, uintptr_t instance, uint32_t fdwOpen) = 0;
  // Sets WHDR_PREPARED. A header that is prepared already, queued or not, stays as it is and the
  // call succeeds, as the classic call does.
  virtual MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, PWaveHdr header, uint32_t size) = 0;
  // Clears WHDR_PREPARED; a queued header is refused with WAVERR_STILLPLAYING.
  virtual MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, PWaveHdr header, uint32_t size) = 0;
  // Queues a prepared header behind those already written; MM_WOM_DONE follows once it has
  // played. Unprepared: WAVERR_UNPREPARED; queued already: WAVERR_STILLPLAYING; no data or an odd
  // byte count: MMSYSERR_INVALPARAM; a device that was lost: MMSYSERR_NODRIVER.
  virtual MMRESULT waveOutWrite(HWAVEOUT hwo, PWaveHdr header, uint32_t size) = 0;
  // Stops at once and gives back every header still held, in the order written, each with its
  // own MM_WOM_DONE.
  virtual MMRESULT waveOutReset(HWAVEOUT hwo) = 0;
  // Refused with WAVERR_STILLPLAYING while headers are held; otherwise closes the device, queues
  // MM_WOM_CLOSE and invalidates the handle.
  virtual MMRESULT waveOutClose(HWAVEOUT hwo) = 0;
};
