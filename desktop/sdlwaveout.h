#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <thread>

#include "audio/devicenotifier.h"
#include "audio/messagequeue.h"
#include "audio/waveout.h"
#include "desktop/streamidentity.h"

struct SdlLibrary;

// The wave-output layer on SDL2's audio subsystem. Device 0 is the default output, opened at
// 44100 Hz, 16-bit, mono, with a short SDL buffer so that a reset or close takes effect within a
// few milliseconds; SDL's own closing of a device (it lets its buffer drain) runs on a helper
// thread, so a close returns at once. Written headers reach the audio callback through a lock-free
// queue, so a write never takes SDL's device lock (which SDL holds around every callback); the
// callback copies from them and hands finished ones back through another lock-free queue and the
// event loop's signal, on which the GUI thread posts the done notifications.
class SdlWaveOut : public WaveOut {
 public:
  // The identity is given to the sound server when SDL's audio starts (at the first open).
  explicit SdlWaveOut(MessageQueue& queue, StreamIdentity identity = {});
  ~SdlWaveOut() override;
  SdlWaveOut(const SdlWaveOut&) = delete;
  SdlWaveOut& operator=(const SdlWaveOut&) = delete;

  MMRESULT waveOutOpen(HWAVEOUT* phwo, uint32_t deviceId, const tWAVEFORMATEX* format,
                       MessageTarget* target, uintptr_t instance, uint32_t fdwOpen) override;
  MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, PWaveHdr header, uint32_t size) override;
  MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, PWaveHdr header, uint32_t size) override;
  MMRESULT waveOutWrite(HWAVEOUT hwo, PWaveHdr header, uint32_t size) override;
  MMRESULT waveOutReset(HWAVEOUT hwo) override;
  MMRESULT waveOutClose(HWAVEOUT hwo) override;

  // Callbacks that asked for sound while the stream was running and no header was queued.
  uint64_t StarvedCallbacks() const { return starved_.load(std::memory_order_relaxed); }
  // Sample frames SDL asks for per callback. SDL lets a closing device play on for two callbacks'
  // worth before it lets go of the stream, so this bounds how long a stop is still heard (23 ms
  // here); the sound server's own buffer, not this, keeps a busy machine from playing gaps.
  static constexpr uint16_t kCallbackFrames = 512;

 private:
  class Device;
  Device* Find(HWAVEOUT handle);
  bool EnsureAudio();
  void AnnounceIdentity();
  // Opens SDL's device for the layer's device (paused); 0 when it cannot be had.
  uint32_t OpenSdlDevice(Device& device);
  // Takes an opened device in and gives it its handle.
  HWAVEOUT Adopt(std::unique_ptr<Device> device);
  void Drain(HWAVEOUT handle, Device& device);
  void GiveBack(HWAVEOUT handle, Device& device, PWaveHdr header);
  // Waits for the helper that closes a device in SDL; SDL's device table is touched by one
  // thread at a time, so every open, restart and the destruction come after it.
  void FinishClosing();

  DeviceNotifier notifier_;
  EventLoop& loop_;
  const StreamIdentity identity_;
  std::map<HWAVEOUT, std::unique_ptr<Device>> open_;
  HWAVEOUT nextHandle_ = 1;
  const SdlLibrary* sdl_ = nullptr;  // loaded at the first open
  bool audioReady_ = false;
  std::thread closer_;
  std::unique_ptr<Device> closing_;
  std::atomic<uint64_t> starved_{0};
};
