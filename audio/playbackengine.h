#pragma once

#include <chrono>
#include <memory>

#include "audio/messagequeue.h"
#include "audio/playbackobserver.h"
#include "audio/waveout.h"
#include "synth/synthesizer.h"

// Plays the synthesizer's table endlessly through two headers that take turns with the device,
// driven by the device's notifications on the GUI thread.
class PlaybackEngine : public MessageTarget {
 public:
  PlaybackEngine(Synthesizer& synth, WaveOut& device, MessageQueue& queue,
                 PlaybackObserver& observer);
  ~PlaybackEngine() override;

  void PlayBtnClick();
  void StartSound();
  // Returns once the device is closed (or, for a device that stops answering, after at most one
  // second, having closed it itself). User input that arrives meanwhile waits until it returns.
  void StopSound();
  void QueueWaveBuf(PWaveHdr header);

  void MMWomOpen(TMessage& message);
  void MMWomDone(TMessage& message);
  void MMWomClose(TMessage& message);
  void Dispatch(TMessage& message) override;

  // The device steps of the window's close and destruction.
  void FormClose();
  void FormDestroy();

  // How long a stop waits for the device before closing it itself; at most one second.
  void SetStopBound(std::chrono::milliseconds bound);
  std::chrono::milliseconds StopBound() const { return stopBound_; }
  static constexpr std::chrono::milliseconds kMaxStopBound{1000};

  bool Playing = false;
  bool ShutOff = false;
  bool Closed = false;
  HWAVEOUT FWaveOut = 0;
  PWaveHdr FWaveHdr1 = nullptr;
  PWaveHdr FWaveHdr2 = nullptr;

 private:
  Synthesizer& synth_;
  WaveOut& device_;
  MessageQueue& queue_;
  PlaybackObserver& observer_;
  std::unique_ptr<wavehdr_tag> header1_;
  std::unique_ptr<wavehdr_tag> header2_;
  std::chrono::milliseconds stopBound_ = kMaxStopBound;
  bool destroyed_ = false;

  PAudio* BufferOf(PWaveHdr header);
  void CloseAbandoned();
};
