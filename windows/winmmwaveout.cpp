#include "windows/winmmwaveout.h"

#include <algorithm>

#include "audio/wavecontract.h"

WinmmWaveOut::WinmmWaveOut(MessageQueue& queue, HWND notifyWindow)
    : queue_(queue), window_(notifyWindow) {}

WinmmWaveOut::~WinmmWaveOut() {
  for (const Opened& device : opened_) {
    if (device.closed) continue;
    ::waveOutReset(device.handle);
    ::waveOutClose(device.handle);
  }
  for (const Opened& device : opened_) queue_.Forget(device.target);
}

WinmmWaveOut::Opened* WinmmWaveOut::Find(HWAVEOUT handle) {
  const auto found = std::find_if(opened_.begin(), opened_.end(),
                                  [&](const Opened& device) { return device.handle == handle; });
  return found == opened_.end() ? nullptr : &*found;
}

bool WinmmWaveOut::IsOpen(HWAVEOUT handle) {
  const Opened* device = handle != nullptr ? Find(handle) : nullptr;
  return device != nullptr && !device->closed;
}

MMRESULT WinmmWaveOut::waveOutOpen(HWAVEOUT* phwo, uint32_t deviceId, const tWAVEFORMATEX* format,
                                   MessageTarget* target, uintptr_t instance, uint32_t fdwOpen) {
  if (const MMRESULT refused = WaveContract::Open(phwo, deviceId, format, target, fdwOpen)) {
    return refused;
  }
  HWAVEOUT handle = nullptr;
  tWAVEFORMATEX wanted = *format;
  wanted.cbSize = 0;
  const MMRESULT result = ::waveOutOpen(
      &handle, deviceId, &wanted, reinterpret_cast<DWORD_PTR>(window_), instance, CALLBACK_WINDOW);
  if (result != MMSYSERR_NOERROR) return result;
  // A handle whose close is still to be told (a reused value) is forgotten: its close is told
  // as the new one's would be, and nothing waits for it.
  std::erase_if(opened_, [&](const Opened& device) { return device.handle == handle; });
  opened_.push_back({handle, target, false});
  *phwo = handle;
  return MMSYSERR_NOERROR;
}

MMRESULT WinmmWaveOut::waveOutPrepareHeader(HWAVEOUT hwo, PWaveHdr header, uint32_t size) {
  if (const MMRESULT refused = WaveContract::Prepare(IsOpen(hwo), header, size)) return refused;
  // Prepared already (queued or not): as it is.
  if ((header->dwFlags & WHDR_PREPARED) != 0) return MMSYSERR_NOERROR;
  return ::waveOutPrepareHeader(hwo, header, size);
}

MMRESULT WinmmWaveOut::waveOutUnprepareHeader(HWAVEOUT hwo, PWaveHdr header, uint32_t size) {
  if (const MMRESULT refused = WaveContract::Unprepare(IsOpen(hwo), header, size)) return refused;
  return ::waveOutUnprepareHeader(hwo, header, size);
}

MMRESULT WinmmWaveOut::waveOutWrite(HWAVEOUT hwo, PWaveHdr header, uint32_t size) {
  if (const MMRESULT refused = WaveContract::Write(IsOpen(hwo), header, size)) return refused;
  const MMRESULT result = ::waveOutWrite(hwo, header, size);
  if (result == MMSYSERR_NOERROR) held_.push_back(header);
  return result;
}

MMRESULT WinmmWaveOut::waveOutReset(HWAVEOUT hwo) {
  if (const MMRESULT refused = WaveContract::Handle(IsOpen(hwo))) return refused;
  return ::waveOutReset(hwo);
}

MMRESULT WinmmWaveOut::waveOutClose(HWAVEOUT hwo) {
  if (const MMRESULT refused = WaveContract::Handle(IsOpen(hwo))) return refused;
  // Headers still in the device's queue: Windows refuses, Wine would drop them.
  const bool playing = std::any_of(held_.begin(), held_.end(), [](PWaveHdr header) {
    return (header->dwFlags & WHDR_INQUEUE) != 0;
  });
  if (playing) return WAVERR_STILLPLAYING;
  const MMRESULT result = ::waveOutClose(hwo);
  if (result == MMSYSERR_NOERROR) {
    Find(hwo)->closed = true;
    held_.clear();
  }
  return result;
}

bool WinmmWaveOut::Notify(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != MM_WOM_OPEN && message != MM_WOM_DONE && message != MM_WOM_CLOSE) return false;
  const auto handle = reinterpret_cast<HWAVEOUT>(wParam);
  Opened* device = Find(handle);
  if (device == nullptr) return false;
  MessageTarget* target = device->target;
  if (message == MM_WOM_DONE) std::erase(held_, reinterpret_cast<PWaveHdr>(lParam));
  if (message == MM_WOM_CLOSE) {
    std::erase_if(opened_, [&](const Opened& d) { return d.handle == handle; });
  }
  queue_.Post(target, message, static_cast<uintptr_t>(wParam), static_cast<intptr_t>(lParam));
  return true;
}
