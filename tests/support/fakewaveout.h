#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "audio/devicenotifier.h"
#include "audio/messagequeue.h"
#include "audio/waveout.h"

// A deterministic device for tests. It records every call with its arguments and its result,
// plays a queued header to its end only when told to, and can be switched to fail in the ways a
// real device does. Notifications go through the MessageQueue like a real device's.
class FakeWaveOut : public WaveOut {
 public:
  enum class Op { Open, Prepare, Unprepare, Write, Reset, Close };

  struct Call {
    Op op;
    HWAVEOUT handle = 0;  // for Open: the handle stored, 0 when the open failed
    PWaveHdr header = nullptr;
    uint32_t size = 0;
    uint32_t deviceId = 0;
    tWAVEFORMATEX format{};
    MessageTarget* target = nullptr;
    uintptr_t instance = 0;
    uint32_t flags = 0;
    // For Write: a hash of the bytes the header designated at the moment of the call.
    uint64_t dataHash = 0;
    MMRESULT result = MMSYSERR_NOERROR;
  };

  // A notification as its target handles it: the calls the handler made are Calls[firstCall]
  // up to Calls[endCall].
  struct Delivery {
    uint32_t msg;
    HWAVEOUT handle;
    intptr_t lParam;
    std::size_t firstCall;
    std::size_t endCall;
  };

  explicit FakeWaveOut(MessageQueue& queue);
  ~FakeWaveOut() override;
  FakeWaveOut(const FakeWaveOut&) = delete;
  FakeWaveOut& operator=(const FakeWaveOut&) = delete;

  MMRESULT waveOutOpen(HWAVEOUT* phwo, uint32_t deviceId, const tWAVEFORMATEX* format,
                       MessageTarget* target, uintptr_t instance, uint32_t fdwOpen) override;
  MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, PWaveHdr header, uint32_t size) override;
  MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, PWaveHdr header, uint32_t size) override;
  MMRESULT waveOutWrite(HWAVEOUT hwo, PWaveHdr header, uint32_t size) override;
  MMRESULT waveOutReset(HWAVEOUT hwo) override;
  MMRESULT waveOutClose(HWAVEOUT hwo) override;

  // The newest device that is still open plays its oldest queued header to the end and queues
  // its done notification. False when there is none to play (or headers are kept).
  bool PlayOldest();
  // A device that stopped answering wakes up: it gives back every header it still holds, each
  // with a done notification, as a late device would.
  bool ReturnHeld(HWAVEOUT handle);
  // The newest open device is lost mid-stream (its sound server went away): it gives back every
  // header it holds, each with a done notification, and refuses every later write with
  // MMSYSERR_NODRIVER; reset and close still work. False when no device is open.
  bool Lose();

  bool IsOpen(HWAVEOUT handle) const;
  std::size_t HeldBy(HWAVEOUT handle) const;
  std::vector<PWaveHdr> QueueOf(HWAVEOUT handle) const;
  // The handle of the newest device that is still open, or 0.
  HWAVEOUT Current() const;
  std::vector<HWAVEOUT> OpenHandles() const;
  std::size_t CountOf(Op op) const;
  static uint64_t HashOf(const char* data, std::size_t bytes);

  // Failure switches.
  // Opens fail as a device without a driver or sound server does.
  bool FailOpen = false;
  // Fail the prepare call with this ordinal (1 = the first prepare after an open, 2 = the
  // second); 0 fails none.
  int FailPrepareOf = 0;
  bool RefuseWrites = false;
  // The device never gives headers back: neither playing them to the end nor on a reset, so it
  // can never be closed either.
  bool KeepHeaders = false;

  std::vector<Call> Calls;

  // When set (before the first open), every notification of this device reaches its target
  // through the device, which calls this before (after = false) and after the handler runs.
  std::function<void(const Delivery& delivery, bool after)> AroundDelivery;

 private:
  // Hands a notification on to its target, reporting it to AroundDelivery.
  class Relay : public MessageTarget {
   public:
    explicit Relay(FakeWaveOut& device) : device_(device) {}
    void Dispatch(TMessage& message) override;

   private:
    FakeWaveOut& device_;
  };

  struct Device {
    MessageTarget* target = nullptr;
    std::deque<PWaveHdr> queue;
    int prepares = 0;
    bool lost = false;
  };
  Device* Find(HWAVEOUT handle);
  const Device* Find(HWAVEOUT handle) const;
  void GiveBack(HWAVEOUT handle, Device& device, PWaveHdr header);
  // Where a notification for target goes: through the relay while AroundDelivery is set.
  MessageTarget* Addressee(MessageTarget* target);

  MessageQueue& queue_;
  DeviceNotifier notifier_{queue_};
  Relay relay_{*this};
  std::map<HWAVEOUT, MessageTarget*> targets_;  // of every handle ever opened
  std::map<HWAVEOUT, Device> open_;
  uintptr_t nextHandle_ = 0x1000;  // the next handle's value (a pointer on Windows)
};
