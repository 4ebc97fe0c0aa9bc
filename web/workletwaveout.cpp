/*
 * Keeps the record of the wave devices open on the page, while the page's JavaScript makes the
 * sound. A write puts its header in the device's held list and sends the samples over; the page
 * answers later through the exported functions at the end, which reach Played or Lost. Headers go
 * back to the client through the notifier, whether they were played, reset or lost. A close is
 * refused while headers are held, so a reset or playing to the end has to come first.
 */
#include "web/workletwaveout.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "audio/wavecontract.h"

namespace {

// Devices alive: the page's half reports asynchronously, and may outlive the device it reports to.
std::vector<const WorkletWaveOut*>& Alive() {
  static std::vector<const WorkletWaveOut*> alive;
  return alive;
}

// Compares addresses without reading through the pointer, so it can be asked about a device
// already destroyed.
bool IsAlive(const WorkletWaveOut* device) {
  return std::find(Alive().begin(), Alive().end(), device) != Alive().end();
}

// Handles are never used twice, across every device of the page.
HWAVEOUT nextHandle = 1;

// clang-format off
// The reason the context could not be made (malloc'd, for the caller to free), or 0.
EM_JS(char*, web_audio_open, (void* device, intptr_t handle), {
  var reason = Module.page.device.open(device, handle);
  if (!reason) return 0;
  var size = lengthBytesUTF8(reason) + 1;
  var text = _malloc(size);
  stringToUTF8(reason, text, size);
  return text;
});

// HEAP16 is indexed in 16-bit samples, so the byte address is halved: address 4096 is index 2048.
// The subarray is a view of the heap, not a copy.
EM_JS(void, web_audio_write, (intptr_t handle, void* header, const int16_t* data, uint32_t count), {
  Module.page.device.write(handle, header, HEAP16.subarray(data >> 1, (data >> 1) + count));
});

EM_JS(void, web_audio_reset, (intptr_t handle), { Module.page.device.reset(handle); });

EM_JS(void, web_audio_close, (intptr_t handle), { Module.page.device.close(handle); });
// clang-format on

}  // namespace

WorkletWaveOut::WorkletWaveOut(MessageQueue& queue) : notifier_(queue), loop_(queue.Loop()) {
  Alive().push_back(this);
}

// Leaving the list first makes any report from here on find no device. The page is told to stop
// directly, with no notification to the clients.
WorkletWaveOut::~WorkletWaveOut() {
  std::erase(Alive(), this);
  for (const Device& device : open_) {
    web_audio_reset(device.handle);
    web_audio_close(device.handle);
  }
}

// The pointer is into open_, so an open or a close can leave it dangling: find the device again
// after either.
WorkletWaveOut::Device* WorkletWaveOut::Find(HWAVEOUT handle) {
  const auto it = std::find_if(open_.begin(), open_.end(),
                               [handle](const Device& d) { return d.handle == handle; });
  return it == open_.end() || handle == 0 ? nullptr : &*it;
}

void WorkletWaveOut::GiveBackAll(Device& device) {
  for (const PWaveHdr header : device.held)
    notifier_.HandBack(device.target, device.handle, header);
  device.held.clear();
}

MMRESULT WorkletWaveOut::waveOutOpen(HWAVEOUT* phwo, uint32_t deviceId, const tWAVEFORMATEX* format,
                                     MessageTarget* target, uintptr_t /*instance*/,
                                     uint32_t fdwOpen) {
  if (const MMRESULT refused = WaveContract::Open(phwo, deviceId, format, target, fdwOpen)) {
    return refused;
  }
  const HWAVEOUT handle = nextHandle;
  // nextHandle moves on and open_ grows after the page has succeeded, so a refused open leaves no
  // trace of a device.
  if (char* reason = web_audio_open(this, handle)) {
    loop_.Warn(LogCategory::kAudio,
               std::string("the browser's audio could not be opened: ") + reason);
    std::free(reason);
    return MMSYSERR_NODRIVER;
  }
  ++nextHandle;
  open_.push_back(Device{handle, target, {}, false});
  *phwo = handle;
  notifier_.Opened(target, handle);
  return MMSYSERR_NOERROR;
}

MMRESULT WorkletWaveOut::waveOutPrepareHeader(HWAVEOUT hwo, PWaveHdr header, uint32_t size) {
  return WaveContract::MarkPrepared(Find(hwo) != nullptr, header, size);
}

MMRESULT WorkletWaveOut::waveOutUnprepareHeader(HWAVEOUT hwo, PWaveHdr header, uint32_t size) {
  return WaveContract::MarkUnprepared(Find(hwo) != nullptr, header, size);
}

MMRESULT WorkletWaveOut::waveOutWrite(HWAVEOUT hwo, PWaveHdr header, uint32_t size) {
  Device* device = Find(hwo);
  if (const MMRESULT refused = WaveContract::Write(device != nullptr, header, size)) return refused;
  if (device->lost) return MMSYSERR_NODRIVER;
  header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
  // Held before the page hears of the block, so that Played can find it. The length is in bytes
  // and the page counts samples: 4096 bytes are 2048.
  device->held.push_back(header);
  web_audio_write(hwo, header, reinterpret_cast<const int16_t*>(header->lpData),
                  header->dwBufferLength / 2);
  return MMSYSERR_NOERROR;
}

MMRESULT WorkletWaveOut::waveOutReset(HWAVEOUT hwo) {
  Device* device = Find(hwo);
  if (const MMRESULT refused = WaveContract::Handle(device != nullptr)) return refused;
  web_audio_reset(hwo);
  GiveBackAll(*device);
  return MMSYSERR_NOERROR;
}

MMRESULT WorkletWaveOut::waveOutClose(HWAVEOUT hwo) {
  Device* device = Find(hwo);
  if (const MMRESULT refused = WaveContract::Handle(device != nullptr)) return refused;
  if (!device->held.empty()) return WAVERR_STILLPLAYING;
  web_audio_close(hwo);
  // Copied out before the erase, which destroys the entry that device points to.
  MessageTarget* target = device->target;
  std::erase_if(open_, [hwo](const Device& d) { return d.handle == hwo; });
  notifier_.Closed(target, hwo);
  return MMSYSERR_NOERROR;
}

// Blocks play in the order written, so the one reported has to be at the front of held.
void WorkletWaveOut::Played(HWAVEOUT handle, PWaveHdr header) {
  Device* device = Find(handle);
  // A block played before a reset that took its header back is old news.
  if (device == nullptr || device->held.empty() || device->held.front() != header) return;
  device->held.erase(device->held.begin());
  notifier_.HandBack(device->target, handle, header);
}

// The entry stays in open_, so the client can still reset and close it. A second report is
// ignored, and the warning appears once for an opening.
void WorkletWaveOut::Lost(HWAVEOUT handle, std::string_view reason) {
  Device* device = Find(handle);
  if (device == nullptr || device->lost) return;
  loop_.Warn(LogCategory::kAudio,
             std::string("the browser's audio could not be started: ") + std::string(reason));
  device->lost = true;
  GiveBackAll(*device);
}

extern "C" {

// The pointer names the object and the handle one opening of it, so a report for a handle closed
// since ends in Find.
EMSCRIPTEN_KEEPALIVE void web_device_played(WorkletWaveOut* device, intptr_t handle,
                                            PWaveHdr header) {
  if (IsAlive(device)) device->Played(handle, header);
}

EMSCRIPTEN_KEEPALIVE void web_device_lost(WorkletWaveOut* device, intptr_t handle,
                                          const char* reason) {
  if (IsAlive(device)) device->Lost(handle, reason);
}

}  // extern "C"
