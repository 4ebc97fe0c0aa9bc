#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "audio/devicenotifier.h"
#include "audio/messagequeue.h"
#include "audio/waveout.h"

// The wave-output layer on the browser's audio: an AudioContext at 44100 Hz and an AudioWorklet
// that plays the blocks written, back to back (web/playback.js and web/worklet.js are its
// JavaScript half). The worklet hands each block back when it has played it, and the header comes
// back with its done notification. One device plays at a time: the newest open one.
//
// The stop's wait: the browser's loop cannot be run from inside a call (WebEventLoop::RunUntil
// only delivers what is pending), so a reset gives back every header the device holds inside the
// call, and a close queues its notification inside the call too. PlaybackEngine::StopSound's wait
// then ends by delivering alone: the done notifications lead the engine to close the device, and
// the close notification follows in the same delivery.
class WorkletWaveOut : public WaveOut {
 public:
  explicit WorkletWaveOut(MessageQueue& queue);
  ~WorkletWaveOut() override;
  WorkletWaveOut(const WorkletWaveOut&) = delete;
  WorkletWaveOut& operator=(const WorkletWaveOut&) = delete;

  // Creates the AudioContext at the first open (the user's click lets it start), resumes it, and
  // loads the worklet in the background; blocks written meanwhile wait in the page. A browser
  // without audio (the context cannot be made) answers MMSYSERR_NODRIVER.
  MMRESULT waveOutOpen(HWAVEOUT* phwo, uint32_t deviceId, const tWAVEFORMATEX* format,
                       MessageTarget* target, uintptr_t instance, uint32_t fdwOpen) override;
  MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, PWaveHdr header, uint32_t size) override;
  MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, PWaveHdr header, uint32_t size) override;
  // The samples are copied to the page at once, as floats n / 32768.
  MMRESULT waveOutWrite(HWAVEOUT hwo, PWaveHdr header, uint32_t size) override;
  // The worklet drops what it holds; every header comes back inside the call.
  MMRESULT waveOutReset(HWAVEOUT hwo) override;
  // Suspends the AudioContext, so that an idle page costs the browser nothing.
  MMRESULT waveOutClose(HWAVEOUT hwo) override;

  // The page's half reports: the worklet played a header's block to its end; the audio could not
  // be set up after all (the worklet did not load, the context did not resume). A lost device
  // gives back what it holds and refuses later writes with MMSYSERR_NODRIVER, as a device whose
  // sound server went away does.
  void Played(HWAVEOUT handle, PWaveHdr header);
  void Lost(HWAVEOUT handle, std::string_view reason);

 private:
  struct Device {
    HWAVEOUT handle = 0;
    MessageTarget* target = nullptr;
    std::vector<PWaveHdr> held;  // written and not given back, in the order written (two)
    bool lost = false;
  };
  Device* Find(HWAVEOUT handle);
  void GiveBackAll(Device& device);

  DeviceNotifier notifier_;
  EventLoop& loop_;
  std::vector<Device> open_;
};
