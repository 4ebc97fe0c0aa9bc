#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "session/synthsession.h"
#include "support/fakewaveout.h"
#include "support/recordingview.h"
#include "support/testfolder.h"

// The engine's flags and handle at one moment.
struct EngineState {
  bool playing = false;
  bool shutOff = false;
  bool closed = false;
  HWAVEOUT waveOut = 0;
  friend bool operator==(const EngineState&, const EngineState&) = default;
};

// The program's own session around a fake device and a recording view, with a trace of every
// notification the device sent: the engine's state before and after its handler, and the device
// calls the handler made.
class SessionRig {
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

  explicit SessionRig(SaveCommand::Clock now = std::chrono::system_clock::now);
  SessionRig(const SessionRig&) = delete;
  SessionRig& operator=(const SessionRig&) = delete;

  EngineState State() const;
  std::size_t CountHandled(uint32_t msg, std::size_t from = 0) const;
  // The save button, with a name confirmed in the dialog (a file in the rig's own folder).
  void Save();

  testsupport::TestFolder folder{testsupport::TestFolder::InMemory()};
  RecordingView view;

 private:
  FakeWaveOut* made_ = nullptr;
  std::vector<Handled> handling_;  // begun and not yet ended, innermost last

 public:
  SynthSession session;
  FakeWaveOut& device;
  Synthesizer& synth;
  PlaybackEngine& engine;
  MessageQueue& queue;
  std::vector<Handled> trace;
};

// Hash of the block that the synthesizer renders blocksAhead blocks from now, without moving its
// phase.
uint64_t NextBlockHash(const Synthesizer& synth, int blocksAhead = 0);
