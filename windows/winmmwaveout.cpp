/*
 * Puts winmm's wave output behind handles of the program's own: opening hands out a number from a
 * counter, and later calls use it to find the raw handle. Calls pass WaveContract first and reach
 * winmm only if it refuses nothing. Notifications come back through Notify, which swaps the raw
 * handle for the program's and queues the message for the target given at opening. A closed device
 * keeps its record until MM_WOM_CLOSE arrives, so that this last message still finds its target.
 */
#include "windows/winmmwaveout.h"

#include <algorithm>

#include "audio/wavecontract.h"

WinmmWaveOut::WinmmWaveOut(MessageQueue& queue, HWND notifyWindow)
    : queue_(queue), window_(notifyWindow) {}

WinmmWaveOut::~WinmmWaveOut() {
  // A closed record still waiting for MM_WOM_CLOSE has no raw device left to close, but its target
  // is forgotten too. The reset comes first because winmm refuses to close a device with buffers
  // queued.
  for (const Opened& device : opened_) {
    if (!device.closed) {
      ::waveOutReset(device.raw);
      ::waveOutClose(device.raw);
    }
    queue_.Forget(device.target);
  }
}

WinmmWaveOut::Opened* WinmmWaveOut::OpenDevice(HWAVEOUT handle) {
  const auto found = std::find_if(opened_.begin(), opened_.end(), [&](const Opened& device) {
    return device.handle == handle && !device.closed;
  });
  return found == opened_.end() ? nullptr : &*found;
}

MMRESULT WinmmWaveOut::waveOutOpen(HWAVEOUT* phwo, uint32_t deviceId, const tWAVEFORMATEX* format,
                                   MessageTarget* target, uintptr_t instance, uint32_t fdwOpen) {
  if (const MMRESULT refused = WaveContract::Open(phwo, deviceId, format, target, fdwOpen)) {
    return refused;
  }
  HWAVEOUT raw = nullptr;
  tWAVEFORMATEX wanted = *format;
  wanted.cbSize = 0;
  const MMRESULT result = ::waveOutOpen(
      &raw, deviceId, &wanted, reinterpret_cast<DWORD_PTR>(window_), instance, CALLBACK_WINDOW);
  if (result != MMSYSERR_NOERROR) return result;
  // Windows may reuse a raw value while an older record with it awaits its close message; the
  // counter keeps the two apart.
  const auto handle = reinterpret_cast<HWAVEOUT>(nextHandle_++);
  opened_.push_back({handle, raw, target});
  *phwo = handle;
  return MMSYSERR_NOERROR;
}

MMRESULT WinmmWaveOut::waveOutPrepareHeader(HWAVEOUT hwo, PWaveHdr header, uint32_t size) {
  Opened* device = OpenDevice(hwo);
  if (const MMRESULT refused = WaveContract::Prepare(device != nullptr, header, size)) {
    return refused;
  }
  // Prepared already (queued or not): as it is.
  if ((header->dwFlags & WHDR_PREPARED) != 0) return MMSYSERR_NOERROR;
  return ::waveOutPrepareHeader(device->raw, header, size);
}

MMRESULT WinmmWaveOut::waveOutUnprepareHeader(HWAVEOUT hwo, PWaveHdr header, uint32_t size) {
  Opened* device = OpenDevice(hwo);
  if (const MMRESULT refused = WaveContract::Unprepare(device != nullptr, header, size)) {
    return refused;
  }
  return ::waveOutUnprepareHeader(device->raw, header, size);
}

MMRESULT WinmmWaveOut::waveOutWrite(HWAVEOUT hwo, PWaveHdr header, uint32_t size) {
  Opened* device = OpenDevice(hwo);
  if (const MMRESULT refused = WaveContract::Write(device != nullptr, header, size)) {
    return refused;
  }
  const MMRESULT result = ::waveOutWrite(device->raw, header, size);
  // Held until MM_WOM_DONE or a successful close; the header must stay valid meanwhile, since
  // waveOutClose reads its flags.
  if (result == MMSYSERR_NOERROR) device->held.push_back(header);
  return result;
}

MMRESULT WinmmWaveOut::waveOutReset(HWAVEOUT hwo) {
  Opened* device = OpenDevice(hwo);
  if (const MMRESULT refused = WaveContract::Handle(device != nullptr)) return refused;
  return ::waveOutReset(device->raw);
}

MMRESULT WinmmWaveOut::waveOutClose(HWAVEOUT hwo) {
  Opened* device = OpenDevice(hwo);
  if (const MMRESULT refused = WaveContract::Handle(device != nullptr)) return refused;
  // Headers still in the device's queue: Windows refuses, Wine would drop them.
  const bool playing = std::any_of(device->held.begin(), device->held.end(), [](PWaveHdr header) {
    // The flag decides, not the list: after a reset, headers can be finished yet still held
    // because their MM_WOM_DONE is not dispatched.
    return (header->dwFlags & WHDR_INQUEUE) != 0;
  });
  if (playing) return WAVERR_STILLPLAYING;
  const MMRESULT result = ::waveOutClose(device->raw);
  if (result == MMSYSERR_NOERROR) {
    device->closed = true;
    device->held.clear();
  }
  return result;
}

bool WinmmWaveOut::Notify(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != MM_WOM_OPEN && message != MM_WOM_DONE && message != MM_WOM_CLOSE) return false;
  // winmm posts a handle's notifications in order: the oldest device with this raw handle is the
  // one they are about, until its close has been told.
  const auto raw = reinterpret_cast<HWAVEOUT>(wParam);
  // Closed records count here, unlike in OpenDevice. If records 1 (closed) and 2 share a raw
  // value, MM_WOM_CLOSE erases 1, and the next message finds 2.
  const auto found = std::find_if(opened_.begin(), opened_.end(),
                                  [&](const Opened& device) { return device.raw == raw; });
  if (found == opened_.end()) return false;
  const HWAVEOUT handle = found->handle;
  MessageTarget* target = found->target;
  if (message == MM_WOM_DONE) std::erase(found->held, reinterpret_cast<PWaveHdr>(lParam));
  if (message == MM_WOM_CLOSE) opened_.erase(found);
  queue_.Post(target, message, HandleParam(handle), static_cast<intptr_t>(lParam));
  return true;
}
