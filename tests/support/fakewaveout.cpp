/*
 * Simulates a wave device without sound: each waveOut call is checked against WaveContract, then
 * against the failure switches where they apply, and logged in Calls with its result. Accepted
 * headers wait in their device's queue until PlayOldest, ReturnHeld, Lose or a reset hands them
 * back through the notifier. While AroundDelivery is set, notifications travel by way of the
 * relay, which finds the real target by handle.
 */
#include "support/fakewaveout.h"

#include <algorithm>
#include <cstring>

#include "audio/wavecontract.h"

FakeWaveOut::FakeWaveOut(MessageQueue& queue) : queue_(queue) {}

FakeWaveOut::~FakeWaveOut() {
  // Notifications may still be queued for the relay, which is a member and dies with this object.
  queue_.Forget(&relay_);
}

MessageTarget* FakeWaveOut::Addressee(MessageTarget* target) {
  // Chosen when a notification is posted, not when it is delivered. AroundDelivery must therefore
  // stay set while messages for the relay are queued, since calling an empty std::function throws.
  return AroundDelivery ? &relay_ : target;
}

void FakeWaveOut::Relay::Dispatch(TMessage& message) {
  const auto handle = HandleOf(message.WParam);
  // With 5 calls logged and a handler that makes 2 more, firstCall is 5 and endCall becomes 7. In
  // the report before the handler endCall is still 0.
  Delivery delivery{message.Msg, handle, message.LParam, device_.Calls.size(), 0};
  device_.AroundDelivery(delivery, false);
  // Looked up in targets_, not open_: a close erases the device before its notification is
  // delivered.
  device_.targets_.at(handle)->Dispatch(message);
  delivery.endCall = device_.Calls.size();
  device_.AroundDelivery(delivery, true);
}

FakeWaveOut::Device* FakeWaveOut::Find(HWAVEOUT handle) {
  const auto it = open_.find(handle);
  return it == open_.end() ? nullptr : &it->second;
}

const FakeWaveOut::Device* FakeWaveOut::Find(HWAVEOUT handle) const {
  const auto it = open_.find(handle);
  return it == open_.end() ? nullptr : &it->second;
}

uint64_t FakeWaveOut::HashOf(const char* data, std::size_t bytes) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (std::size_t i = 0; i < bytes; ++i) {
    // The cast keeps a byte of 0x80 or more from being sign-extended into the upper bits of the
    // hash.
    hash ^= static_cast<unsigned char>(data[i]);
    hash *= 1099511628211ull;
  }
  return hash;
}

MMRESULT FakeWaveOut::waveOutOpen(HWAVEOUT* phwo, uint32_t deviceId, const tWAVEFORMATEX* format,
                                  MessageTarget* target, uintptr_t instance, uint32_t fdwOpen) {
  Call call{Op::Open};
  call.deviceId = deviceId;
  if (format != nullptr) call.format = *format;
  call.target = target;
  call.instance = instance;
  call.flags = fdwOpen;
  // The contract comes first, so a faulty open reports its own error even while FailOpen is set.
  call.result = WaveContract::Open(phwo, deviceId, format, target, fdwOpen);
  if (call.result != MMSYSERR_NOERROR) {
    // refused as every device refuses it
  } else if (FailOpen) {
    call.result = MMSYSERR_NODRIVER;
  } else {
    // Handles count upward and are not reused, which keeps targets_ unambiguous and makes the
    // highest open handle the newest.
    const HWAVEOUT handle = HandleOf(nextHandle_++);
    open_[handle].target = target;
    targets_[handle] = target;
    *phwo = handle;
    call.handle = handle;
    notifier_.Opened(Addressee(target), handle);
  }
  Calls.push_back(call);
  return call.result;
}

MMRESULT FakeWaveOut::waveOutPrepareHeader(HWAVEOUT hwo, PWaveHdr header, uint32_t size) {
  Call call{Op::Prepare, hwo, header, size};
  Device* device = Find(hwo);
  call.result = WaveContract::Prepare(device != nullptr, header, size);
  if (call.result != MMSYSERR_NOERROR) {
    // refused as every device refuses it
  } else if (++device->prepares == FailPrepareOf) {
    call.result = MMSYSERR_NOMEM;
  } else {
    header->dwFlags |= WHDR_PREPARED;
  }
  Calls.push_back(call);
  return call.result;
}

MMRESULT FakeWaveOut::waveOutUnprepareHeader(HWAVEOUT hwo, PWaveHdr header, uint32_t size) {
  Call call{Op::Unprepare, hwo, header, size};
  call.result = WaveContract::Unprepare(Find(hwo) != nullptr, header, size);
  if (call.result == MMSYSERR_NOERROR) header->dwFlags &= ~WHDR_PREPARED;
  Calls.push_back(call);
  return call.result;
}

MMRESULT FakeWaveOut::waveOutWrite(HWAVEOUT hwo, PWaveHdr header, uint32_t size) {
  Call call{Op::Write, hwo, header, size};
  // Hashed before the checks, so a refused write is logged with its data as well. The caller may
  // refill the buffer later, so the hash has to be taken now.
  if (header != nullptr && header->lpData != nullptr) {
    call.dataHash = HashOf(header->lpData, header->dwBufferLength);
  }
  Device* device = Find(hwo);
  call.result = WaveContract::Write(device != nullptr, header, size);
  if (call.result != MMSYSERR_NOERROR) {
    // refused as every device refuses it
  } else if (RefuseWrites || device->lost) {
    call.result = MMSYSERR_NODRIVER;
  } else {
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    // The pointer is queued, not a copy: the header must stay alive until it is given back.
    device->queue.push_back(header);
  }
  Calls.push_back(call);
  return call.result;
}

void FakeWaveOut::GiveBack(HWAVEOUT handle, Device& device, PWaveHdr header) {
  notifier_.HandBack(Addressee(device.target), handle, header);
}

MMRESULT FakeWaveOut::waveOutReset(HWAVEOUT hwo) {
  Call call{Op::Reset, hwo};
  Device* device = Find(hwo);
  call.result = WaveContract::Handle(device != nullptr);
  // KeepHeaders stops only the hand-back; the result remains that of the handle check.
  if (device != nullptr && !KeepHeaders) {
    while (!device->queue.empty()) {
      PWaveHdr header = device->queue.front();
      device->queue.pop_front();
      GiveBack(hwo, *device, header);
    }
  }
  Calls.push_back(call);
  return call.result;
}

MMRESULT FakeWaveOut::waveOutClose(HWAVEOUT hwo) {
  Call call{Op::Close, hwo};
  Device* device = Find(hwo);
  call.result = WaveContract::Handle(device != nullptr);
  if (call.result != MMSYSERR_NOERROR) {
    // refused as every device refuses it
  } else if (!device->queue.empty()) {
    call.result = WAVERR_STILLPLAYING;
  } else {
    // Copied out first, because the erase destroys the device that holds it.
    MessageTarget* target = device->target;
    open_.erase(hwo);
    notifier_.Closed(Addressee(target), hwo);
  }
  Calls.push_back(call);
  return call.result;
}

bool FakeWaveOut::PlayOldest() {
  const HWAVEOUT handle = Current();
  Device* device = Find(handle);
  if (device == nullptr || device->queue.empty() || KeepHeaders) return false;
  PWaveHdr header = device->queue.front();
  device->queue.pop_front();
  GiveBack(handle, *device, header);
  return true;
}

// Ignores KeepHeaders on purpose: this is the way out for headers which a reset left in the queue.
bool FakeWaveOut::ReturnHeld(HWAVEOUT handle) {
  Device* device = Find(handle);
  if (device == nullptr || device->queue.empty()) return false;
  while (!device->queue.empty()) {
    PWaveHdr header = device->queue.front();
    device->queue.pop_front();
    GiveBack(handle, *device, header);
  }
  return true;
}

bool FakeWaveOut::Lose() {
  const HWAVEOUT handle = Current();
  Device* device = Find(handle);
  if (device == nullptr) return false;
  // Marked before the headers go back, so a write made in answer to one of them is already
  // refused.
  device->lost = true;
  // The result is dropped: losing a device with an empty queue still counts as a loss.
  ReturnHeld(handle);
  return true;
}

bool FakeWaveOut::IsOpen(HWAVEOUT handle) const {
  return Find(handle) != nullptr;
}

std::size_t FakeWaveOut::HeldBy(HWAVEOUT handle) const {
  const Device* device = Find(handle);
  return device == nullptr ? 0 : device->queue.size();
}

std::vector<PWaveHdr> FakeWaveOut::QueueOf(HWAVEOUT handle) const {
  const Device* device = Find(handle);
  if (device == nullptr) return {};
  return {device->queue.begin(), device->queue.end()};
}

HWAVEOUT FakeWaveOut::Current() const {
  return open_.empty() ? 0 : open_.rbegin()->first;
}

std::vector<HWAVEOUT> FakeWaveOut::OpenHandles() const {
  std::vector<HWAVEOUT> handles;
  for (const auto& entry : open_) handles.push_back(entry.first);
  return handles;
}

std::size_t FakeWaveOut::CountOf(Op op) const {
  return static_cast<std::size_t>(
      std::count_if(Calls.begin(), Calls.end(), [op](const Call& call) { return call.op == op; }));
}
