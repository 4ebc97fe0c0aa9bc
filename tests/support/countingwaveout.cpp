/*
 * Forwards device calls to the inner device and puts itself in the path of the notifications
 * coming back. A successful open records the caller's target under the new handle; Dispatch later
 * finds it there, counts the message and passes it on.
 */
#include "support/countingwaveout.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

CountingWaveOut::CountingWaveOut(MessageQueue& queue, std::unique_ptr<WaveOut> inner)
    : queue_(queue), inner_(std::move(inner)) {}

CountingWaveOut::~CountingWaveOut() {
  // The inner device goes first, so that Forget also comes after anything its destruction may
  // still post to this relay.
  inner_.reset();
  queue_.Forget(this);
}

std::size_t CountingWaveOut::Count(uint32_t msg) const {
  const auto it = counts_.find(msg);
  return it == counts_.end() ? 0 : it->second;
}

MMRESULT CountingWaveOut::waveOutOpen(HWAVEOUT* phwo, uint32_t deviceId,
                                      const tWAVEFORMATEX* format, MessageTarget* target,
                                      uintptr_t instance, uint32_t fdwOpen) {
  // No target: the inner device refuses the open as it would the caller's.
  MessageTarget* relay = target != nullptr ? static_cast<MessageTarget*>(this) : nullptr;
  const MMRESULT result = inner_->waveOutOpen(phwo, deviceId, format, relay, instance, fdwOpen);
  // The handle is known only now, so a notification dispatched from inside the inner open would
  // find no entry and abort. Entries are not removed on close, which lets the close notification
  // still find its target.
  if (result == MMSYSERR_NOERROR) targets_[*phwo] = target;
  return result;
}

MMRESULT CountingWaveOut::waveOutPrepareHeader(HWAVEOUT hwo, PWaveHdr header, uint32_t size) {
  return inner_->waveOutPrepareHeader(hwo, header, size);
}

MMRESULT CountingWaveOut::waveOutUnprepareHeader(HWAVEOUT hwo, PWaveHdr header, uint32_t size) {
  return inner_->waveOutUnprepareHeader(hwo, header, size);
}

MMRESULT CountingWaveOut::waveOutWrite(HWAVEOUT hwo, PWaveHdr header, uint32_t size) {
  return inner_->waveOutWrite(hwo, header, size);
}

MMRESULT CountingWaveOut::waveOutReset(HWAVEOUT hwo) {
  return inner_->waveOutReset(hwo);
}

MMRESULT CountingWaveOut::waveOutClose(HWAVEOUT hwo) {
  return inner_->waveOutClose(hwo);
}

void CountingWaveOut::Dispatch(TMessage& message) {
  const auto it = targets_.find(HandleOf(message.WParam));
  if (it == targets_.end()) {
    // A device sends only for the handles it gave out, and the relay saw each open.
    std::fprintf(stderr, "CountingWaveOut: notification %#x for handle %ju it never opened\n",
                 message.Msg, static_cast<uintmax_t>(message.WParam));
    std::abort();
  }
  // Counted before the handler runs, so a handler that asks Count sees its own message included.
  ++counts_[message.Msg];
  it->second->Dispatch(message);
}
