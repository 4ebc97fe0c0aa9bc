#pragma once

#include <windows.h>
// windows.h first.
#include <mmsystem.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "audio/messagequeue.h"
#include "audio/waveout.h"

// The device contract over Windows' own waveform-audio calls. winmm posts its notifications to a
// window (CALLBACK_WINDOW); the window's owner dispatches them by message number to Notify, which
// queues them to the target through the GUI thread's MessageQueue like every device's.
//
// Where winmm and the contract differ, this device answers as the contract says on every system:
// - Windows refuses to close a device that still holds headers (WAVERR_STILLPLAYING), while Wine
//   closes it and drops them; the device refuses itself, from the headers it has written and not
//   yet seen come back.
// - winmm may give a new device the handle of one just closed, before that one's MM_WOM_CLOSE has
//   arrived (Wine does); the device hands out handles of its own, never used twice, and gives each
//   raw handle's notifications to the devices that had it in the order they were opened, as winmm
//   posts them in that order.
class WinmmWaveOut final : public WaveOut {
 public:
  WinmmWaveOut(MessageQueue& queue, HWND notifyWindow);
  // A device still open is reset and closed.
  ~WinmmWaveOut() override;
  WinmmWaveOut(const WinmmWaveOut&) = delete;
  WinmmWaveOut& operator=(const WinmmWaveOut&) = delete;

  MMRESULT waveOutOpen(HWAVEOUT* phwo, uint32_t deviceId, const tWAVEFORMATEX* format,
                       MessageTarget* target, uintptr_t instance, uint32_t fdwOpen) override;
  MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, PWaveHdr header, uint32_t size) override;
  MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, PWaveHdr header, uint32_t size) override;
  MMRESULT waveOutWrite(HWAVEOUT hwo, PWaveHdr header, uint32_t size) override;
  MMRESULT waveOutReset(HWAVEOUT hwo) override;
  MMRESULT waveOutClose(HWAVEOUT hwo) override;

  // A window message: MM_WOM_OPEN, MM_WOM_DONE or MM_WOM_CLOSE of one of this device's handles is
  // passed on and true returned; anything else is not this device's (false).
  bool Notify(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  struct Opened {
    HWAVEOUT handle;  // the device's own
    HWAVEOUT raw;     // winmm's
    MessageTarget* target;
    bool closed = false;           // closed, its MM_WOM_CLOSE still to come
    std::vector<PWaveHdr> held{};  // written, and not yet given back
  };
  // The open device of this handle, or nullptr.
  Opened* OpenDevice(HWAVEOUT handle);

  MessageQueue& queue_;
  HWND window_;
  std::deque<Opened> opened_;  // in the order opened
  uintptr_t nextHandle_ = 0x5E000;
};
