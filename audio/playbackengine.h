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

  // While playing (from the open notification on), the engine looks this often whether the
  // device still gives blocks back; after kStallChecks looks in a row with none, it stops as a
  // Stop does and reports the device stalled. A block lasts 390 ms, so a working device gives one
  // back between any four looks. The first block takes longer (the sound server's buffer fills
  // first: over a second was seen), so until it is back the limit is kFirstBlockChecks. Missed
  // looks (a busy GUI thread) are not made up later, so a late thread does not count as a stall.
  void CheckProgress();
  static constexpr std::chrono::milliseconds kProgressCheck{200};
  static constexpr int kStallChecks = 4;
  static constexpr int kFirstBlockChecks = 15;

  // How long a stop waits for the device before closing it itself; at most one second.
  void SetStopBound(std::chrono::milliseconds bound);
  std::chrono::milliseconds StopBound() const { return stopBound_; }
  static constexpr std::chrono::milliseconds kMaxStopBound{1000};

  // The playback state: only the engine changes it.
  bool Playing() const { return playing_; }
  bool ShutOff() const { return shutOff_; }
  bool Closed() const { return closed_; }
  HWAVEOUT FWaveOut() const { return fWaveOut_; }
  PWaveHdr FWaveHdr1() const { return fWaveHdr1_; }
  PWaveHdr FWaveHdr2() const { return fWaveHdr2_; }

 private:
  bool playing_ = false;
  bool shutOff_ = false;
  bool closed_ = false;
  HWAVEOUT fWaveOut_ = 0;
  PWaveHdr fWaveHdr1_ = nullptr;
  PWaveHdr fWaveHdr2_ = nullptr;
  Synthesizer& synth_;
  WaveOut& device_;
  MessageQueue& queue_;
  PlaybackObserver& observer_;
  std::unique_ptr<wavehdr_tag> header1_;
  std::unique_ptr<wavehdr_tag> header2_;
  std::chrono::milliseconds stopBound_ = kMaxStopBound;
  bool destroyed_ = false;

  // Looks without a block given back, since the last one came back or playback began.
  int checksWithoutProgress_ = 0;
  bool blockCameBack_ = false;
  std::unique_ptr<EventLoop::Timer> progressTimer_;

  PAudio* BufferOf(PWaveHdr header);
  void CloseAbandoned();
  // The device failed while playing: stop as a Stop does, then report it.
  void Fail(PlaybackObserver::Failure failure, MMRESULT result);
};
