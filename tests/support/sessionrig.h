#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "session/synthsession.h"
#include "support/countingwaveout.h"
#include "support/fakewaveout.h"
#include "support/recordingview.h"
#include "support/testfolder.h"
#include "support/testloop.h"

// The engine's flags and handle at one moment.
struct EngineState {
  bool playing = false;
  bool shutOff = false;
  bool closed = false;
  HWAVEOUT waveOut = 0;
  friend bool operator==(const EngineState&, const EngineState&) = default;
};

// The program's own session around the device a factory makes and a recording view. The device
// is reached through a counting relay (CountingWaveOut), which counts the notifications the
// engine is handed.
class SessionRig {
 public:
  // On the test program's loop (testsupport::TestLoop) unless given another.
  explicit SessionRig(const SynthSession::DeviceFactory& makeDevice,
                      SaveCommand::Clock now = std::chrono::system_clock::now,
                      EventLoop& loop = testsupport::TestLoop());
  virtual ~SessionRig() = default;
  SessionRig(const SessionRig&) = delete;
  SessionRig& operator=(const SessionRig&) = delete;

  EngineState State() const;
  // The notifications with this message number that the engine has been handed so far.
  virtual std::size_t Notices(uint32_t msg) const;
  // The save button, with a name confirmed in the dialog (a file in the rig's own folder).
  void Save();

  testsupport::TestFolder folder{testsupport::TestFolder::InMemory()};
  RecordingView view;

 protected:
  enum class Wiring {
    kRelayed,  // the engine opens the relay, which opens the device
    kDirect,   // the engine opens the device itself; Notices is the derived rig's to answer
  };
  SessionRig(const SynthSession::DeviceFactory& makeDevice, SaveCommand::Clock now, Wiring wiring,
             EventLoop& loop);

 private:
  WaveOut* made_ = nullptr;
  CountingWaveOut* relay_ = nullptr;

 public:
  SynthSession session;
  WaveOut& device;  // the one the factory made
  Synthesizer& synth;
  PlaybackEngine& engine;
  MessageQueue& queue;
};

// The session around a fake device wired straight to the engine (the engine's tests check what
// it passes to the device), with a trace of every notification the device sent: the engine's
// state before and after its handler, and the device calls the handler made.
class FakeSessionRig : public SessionRig {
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

  explicit FakeSessionRig(SaveCommand::Clock now = std::chrono::system_clock::now,
                          EventLoop& loop = testsupport::TestLoop());

  std::size_t CountHandled(uint32_t msg, std::size_t from = 0) const;
  // Read from the trace: the notifications handled so far.
  std::size_t Notices(uint32_t msg) const override { return CountHandled(msg); }

 private:
  std::vector<Handled> handling_;  // begun and not yet ended, innermost last

 public:
  FakeWaveOut& device;
  std::vector<Handled> trace;
};

// Hash of the block that the synthesizer renders blocksAhead blocks from now, without moving its
// phase.
uint64_t NextBlockHash(const Synthesizer& synth, int blocksAhead = 0);
