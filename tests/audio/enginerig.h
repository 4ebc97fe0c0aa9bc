#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fakewaveout.h"
#include "messagequeue.h"
#include "playbackengine.h"
#include "playbackview.h"
#include "synthesizer.h"

// Records what the engine shows: captions and warnings, each with the number of device calls
// made before it, so that tests can tell the order of both.
class RecordingView : public PlaybackView {
 public:
  explicit RecordingView(const FakeWaveOut* device = nullptr) : device_(device) {}
  void SetPlayCaption(const QString& caption) override {
    captions.push_back(caption);
    caption_ = caption;
  }
  void ShowWarning(const QString& message) override {
    warnings.push_back(message);
    warningAtCall.push_back(device_ != nullptr ? device_->Calls.size() : 0);
  }
  const QString& Caption() const { return caption_; }

  std::vector<QString> captions;
  std::vector<QString> warnings;
  std::vector<std::size_t> warningAtCall;

 private:
  const FakeWaveOut* device_;
  QString caption_ = QStringLiteral("Start");  // the button's caption when the window opens
};

// The engine's flags and handle at one moment.
struct EngineState {
  bool playing = false;
  bool shutOff = false;
  bool closed = false;
  HWAVEOUT waveOut = 0;
  friend bool operator==(const EngineState&, const EngineState&) = default;
};

// The engine, with a trace of every notification it was given: the state before and after, and
// the device calls its handler made.
class SpyEngine : public PlaybackEngine {
 public:
  struct Handled {
    uint32_t msg;
    HWAVEOUT handle;
    intptr_t lParam;
    EngineState before;
    EngineState after;
    std::size_t firstCall;  // index into the device's Calls
    std::size_t endCall;
  };

  SpyEngine(Synthesizer& synth, FakeWaveOut& device, MessageQueue& queue, PlaybackView& view)
      : PlaybackEngine(synth, device, queue, view), fake_(device) {}

  EngineState State() const { return EngineState{Playing, ShutOff, Closed, FWaveOut}; }

  void Dispatch(TMessage& message) override {
    Handled handled{message.Msg,
                    static_cast<HWAVEOUT>(message.WParam),
                    message.LParam,
                    State(),
                    {},
                    fake_.Calls.size(),
                    0};
    PlaybackEngine::Dispatch(message);
    handled.after = State();
    handled.endCall = fake_.Calls.size();
    trace.push_back(handled);
  }

  std::size_t CountHandled(uint32_t msg, std::size_t from = 0) const {
    std::size_t n = 0;
    for (std::size_t i = from; i < trace.size(); ++i) n += trace[i].msg == msg ? 1 : 0;
    return n;
  }

  std::vector<Handled> trace;

 private:
  FakeWaveOut& fake_;
};

// One window's worth of playback parts around a fake device. A rebuild stops a running
// playback, as the window wires it.
struct EngineRig {
  EngineRig() {
    synth.AfterBuild = [this] {
      if (engine.Playing) engine.StopSound();
    };
    synth.BuildSynthTab();
  }
  EngineRig(const EngineRig&) = delete;
  EngineRig& operator=(const EngineRig&) = delete;

  // The save command's device part: stop if playing, then render one block into WaveBuf1.
  void Save() {
    if (engine.Playing) engine.StopSound();
    synth.FillWaveBuf(synth.WaveBuf1);
  }

  MessageQueue queue;
  FakeWaveOut device{queue};
  Synthesizer synth{256, 128};
  RecordingView view{&device};
  SpyEngine engine{synth, device, queue, view};
};

// Hash of the block that the synthesizer renders next, without moving its phase.
inline uint64_t NextBlockHash(const Synthesizer& synth, int blocksAhead = 0) {
  Synthesizer copy = synth;
  copy.AfterBuild = nullptr;
  PAudio block(static_cast<std::size_t>(copy.MaxWaveBufSize));
  for (int i = 0; i <= blocksAhead; ++i) copy.FillWaveBuf(block);
  return FakeWaveOut::HashOf(reinterpret_cast<const char*>(block.data()), block.size() * 2);
}
