#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "audio/messagequeue.h"
#include "audio/waveout.h"

// Stands between a caller and a device: every call goes to the inner device unchanged, except
// that an open names this relay as the target. Each notification the inner device sends is
// counted by its message number and passed on unchanged to the target the caller named for that
// handle.
class CountingWaveOut : public WaveOut, private MessageTarget {
 public:
  CountingWaveOut(MessageQueue& queue, std::unique_ptr<WaveOut> inner);
  ~CountingWaveOut() override;
  CountingWaveOut(const CountingWaveOut&) = delete;
  CountingWaveOut& operator=(const CountingWaveOut&) = delete;

  WaveOut& Inner() { return *inner_; }
  // The notifications with this message number passed on so far.
  std::size_t Count(uint32_t msg) const;

  MMRESULT waveOutOpen(HWAVEOUT* phwo, uint32_t deviceId, const tWAVEFORMATEX* format,
                       MessageTarget* target, uintptr_t instance, uint32_t fdwOpen) override;
  MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, PWaveHdr header, uint32_t size) override;
  MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, PWaveHdr header, uint32_t size) override;
  MMRESULT waveOutWrite(HWAVEOUT hwo, PWaveHdr header, uint32_t size) override;
  MMRESULT waveOutReset(HWAVEOUT hwo) override;
  MMRESULT waveOutClose(HWAVEOUT hwo) override;

 private:
  // MessageTarget
  void Dispatch(TMessage& message) override;

  MessageQueue& queue_;
  std::unique_ptr<WaveOut> inner_;
  std::map<HWAVEOUT, MessageTarget*> targets_;  // a handle is never used twice
  std::map<uint32_t, std::size_t> counts_;
};
