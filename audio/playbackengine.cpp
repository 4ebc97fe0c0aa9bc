#include "audio/playbackengine.h"

#include <algorithm>
#include <cstring>

PlaybackEngine::PlaybackEngine(Synthesizer& synth, WaveOut& device, MessageQueue& queue,
                               PlaybackObserver& observer)
    : synth_(synth),
      device_(device),
      queue_(queue),
      observer_(observer),
      header1_(std::make_unique<wavehdr_tag>()),
      header2_(std::make_unique<wavehdr_tag>()) {
  fWaveHdr1_ = header1_.get();
  fWaveHdr2_ = header2_.get();
  progressTimer_ = queue_.Loop().MakeTimer([this] { CheckProgress(); });
}

PlaybackEngine::~PlaybackEngine() {
  if (!destroyed_) FormDestroy();
  queue_.Forget(this);
}

void PlaybackEngine::SetStopBound(std::chrono::milliseconds bound) {
  stopBound_ = std::clamp(bound, std::chrono::milliseconds{0}, kMaxStopBound);
}

void PlaybackEngine::PlayBtnClick() {
  if (playing_) {
    StopSound();
  } else {
    StartSound();
  }
}

void PlaybackEngine::StartSound() {
  if (playing_) StopSound();
  observer_.PlayingChanged(true);
  const MMRESULT opened =
      device_.waveOutOpen(&fWaveOut_, 0, &synth_.FWaveFmt, this, 0, CALLBACK_WINDOW);
  if (opened != MMSYSERR_NOERROR) {
    observer_.PlayingChanged(false);
    observer_.PlaybackFailed(PlaybackObserver::Failure::kOpen, opened);
    return;
  }
  // Set after the open: its notification is handled only later, from the queue.
  shutOff_ = false;
  playing_ = true;
}

void PlaybackEngine::StopSound() {
  if (!playing_) return;
  progressTimer_->Stop();
  observer_.PlayingChanged(false);
  device_.waveOutReset(fWaveOut_);
  // Set after the reset: the notifications it causes are handled only in the wait below.
  playing_ = false;
  shutOff_ = true;
  closed_ = false;
  const bool closed =
      queue_.WaitUntil([this] { return closed_; }, EventLoop::Clock::now() + stopBound_);
  if (!closed) CloseAbandoned();
}

// A device that holds no header and has no done notification waiting never closes on its own
// (refused writes, a device that stopped giving headers back, a sound server that went away).
// The stop closes it here and leaves what a normal stop leaves. A device that even refuses the
// close is given up; whatever it sends later carries a handle the engine no longer holds.
void PlaybackEngine::CloseAbandoned() {
  device_.waveOutReset(fWaveOut_);
  if (device_.waveOutClose(fWaveOut_) == MMSYSERR_NOERROR) {
    // Its close notification is queued now; handle it as the wait would have.
    queue_.DeliverPending();
  }
  if (!closed_) {
    device_.waveOutUnprepareHeader(fWaveOut_, fWaveHdr1_, kWaveHdrSize);
    device_.waveOutUnprepareHeader(fWaveOut_, fWaveHdr2_, kWaveHdrSize);
    fWaveOut_ = 0;
    closed_ = true;
  }
  shutOff_ = true;
}

PAudio* PlaybackEngine::BufferOf(PWaveHdr header) {
  if (header == nullptr || (header != fWaveHdr1_ && header != fWaveHdr2_)) return nullptr;
  const auto* data = reinterpret_cast<const int16_t*>(header->lpData);
  if (data == synth_.WaveBuf1.data()) return &synth_.WaveBuf1;
  if (data == synth_.WaveBuf2.data()) return &synth_.WaveBuf2;
  return nullptr;
}

void PlaybackEngine::QueueWaveBuf(PWaveHdr header) {
  PAudio* buffer = BufferOf(header);
  if (buffer == nullptr) return;
  // The block is complete before the device receives it.
  synth_.FillWaveBuf(*buffer);
  const MMRESULT written = device_.waveOutWrite(fWaveOut_, header, kWaveHdrSize);
  // A header that failed to prepare is refused as unprepared and the tone plays on the other
  // one. Any other refusal means the device is failing (gone, or full of blocks it no longer
  // plays): playing on would soon be silence under a Stop button.
  if (written != MMSYSERR_NOERROR && written != WAVERR_UNPREPARED) {
    Fail(PlaybackObserver::Failure::kLost, written);
  }
}

void PlaybackEngine::CheckProgress() {
  if (!playing_ || shutOff_ || !progressTimer_->Active()) return;
  if (++checksWithoutProgress_ < (blockCameBack_ ? kStallChecks : kFirstBlockChecks)) return;
  Fail(PlaybackObserver::Failure::kStalled, MMSYSERR_NOERROR);
}

void PlaybackEngine::Fail(PlaybackObserver::Failure failure, MMRESULT result) {
  if (!playing_ || shutOff_) return;
  StopSound();
  observer_.PlaybackFailed(failure, result);
}

void PlaybackEngine::MMWomOpen(TMessage& /*message*/) {
  *fWaveHdr1_ = wavehdr_tag{};
  fWaveHdr1_->lpData = reinterpret_cast<char*>(synth_.WaveBuf1.data());
  fWaveHdr1_->dwBufferLength = static_cast<uint32_t>(synth_.MaxWaveBufSize) * 2;
  std::memcpy(fWaveHdr2_, fWaveHdr1_, sizeof(wavehdr_tag));
  fWaveHdr2_->lpData = reinterpret_cast<char*>(synth_.WaveBuf2.data());

  const MMRESULT prepared = device_.waveOutPrepareHeader(fWaveOut_, fWaveHdr1_, kWaveHdrSize);
  if (prepared != MMSYSERR_NOERROR) {
    observer_.PlaybackFailed(PlaybackObserver::Failure::kPrepareHeader, prepared);
  }
  playing_ = true;
  QueueWaveBuf(fWaveHdr1_);
  if (!playing_) return;  // the device failed on the first block
  device_.waveOutPrepareHeader(fWaveOut_, fWaveHdr2_, kWaveHdrSize);
  QueueWaveBuf(fWaveHdr2_);
  // Blocks are out: from now on they must keep coming back.
  if (playing_ && !shutOff_) {
    checksWithoutProgress_ = 0;
    blockCameBack_ = false;
    progressTimer_->Start(kProgressCheck);
  }
}

void PlaybackEngine::MMWomDone(TMessage& message) {
  if (shutOff_) {
    // The header that came back is not touched.
    device_.waveOutReset(fWaveOut_);
    device_.waveOutClose(fWaveOut_);
    return;
  }
  checksWithoutProgress_ = 0;
  blockCameBack_ = true;
  QueueWaveBuf(reinterpret_cast<PWaveHdr>(message.LParam));
}

void PlaybackEngine::MMWomClose(TMessage& /*message*/) {
  device_.waveOutUnprepareHeader(fWaveOut_, fWaveHdr1_, kWaveHdrSize);
  device_.waveOutUnprepareHeader(fWaveOut_, fWaveHdr2_, kWaveHdrSize);
  fWaveOut_ = 0;
  closed_ = true;
}

void PlaybackEngine::Dispatch(TMessage& message) {
  if (destroyed_) return;
  const HWAVEOUT handle = HandleOf(message.WParam);
  // A device given up on by a stop may still report; once another device is open, or for an
  // open that is not the current device's, that would act on the wrong device.
  if (message.Msg == MM_WOM_OPEN) {
    if (handle == fWaveOut_ && fWaveOut_ != 0) MMWomOpen(message);
    return;
  }
  if (fWaveOut_ != 0 && handle != fWaveOut_) return;
  switch (message.Msg) {
    case MM_WOM_DONE:
      MMWomDone(message);
      break;
    case MM_WOM_CLOSE:
      MMWomClose(message);
      break;
    default:
      break;
  }
}

void PlaybackEngine::FormClose() {
  StopSound();
  shutOff_ = true;
}

void PlaybackEngine::FormDestroy() {
  if (destroyed_) return;
  progressTimer_->Stop();
  device_.waveOutReset(fWaveOut_);
  device_.waveOutClose(fWaveOut_);
  header1_.reset();
  header2_.reset();
  fWaveHdr1_ = nullptr;
  fWaveHdr2_ = nullptr;
  // Nothing that arrives from now on has headers to act on.
  destroyed_ = true;
}
