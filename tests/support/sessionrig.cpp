/*
 * Builds a session around a factory's device and hands tests direct references to its parts. The
 * factory is wrapped so that the rig keeps a raw pointer to the device while the session's side
 * owns it, with a counting relay in between under kRelayed. The fake rig goes without the relay
 * and builds its trace from the device's own delivery hook instead.
 */
#include "support/sessionrig.h"

#include <utility>

SessionRig::SessionRig(const SynthSession::DeviceFactory& makeDevice, SaveCommand::Clock now,
                       EventLoop& loop)
    : SessionRig(makeDevice, std::move(now), Wiring::kRelayed, loop) {}

// The order of members matters: made_ and relay_ are declared ahead of session, so their null
// defaults are in place before the factory fills them, and device can then bind to *made_. The
// lambda holds makeDevice by reference, so it must run before this constructor returns.
SessionRig::SessionRig(const SynthSession::DeviceFactory& makeDevice, SaveCommand::Clock now,
                       Wiring wiring, EventLoop& loop)
    : session(
          view, loop,
          [this, &makeDevice, wiring](MessageQueue& notifications) {
            std::unique_ptr<WaveOut> made = makeDevice(notifications);
            made_ = made.get();
            if (wiring == Wiring::kDirect) return made;
            auto relay = std::make_unique<CountingWaveOut>(notifications, std::move(made));
            relay_ = relay.get();
            return std::unique_ptr<WaveOut>(std::move(relay));
          },
          256, 128, std::move(now)),
      device(*made_),
      synth(session.Synth()),
      engine(session.Engine()),
      queue(session.Queue()) {
  view.answer = (folder.Path() / "tone.wav").string();
}

EngineState SessionRig::State() const {
  return EngineState{engine.Playing(), engine.ShutOff(), engine.Closed(), engine.FWaveOut()};
}

std::size_t SessionRig::Notices(uint32_t msg) const {
  // relay_ stays null under kDirect, so a rig wired that way must override this.
  return relay_->Count(msg);
}

void SessionRig::Save() {
  session.SaveBtnClick();
}

FakeSessionRig::FakeSessionRig(SaveCommand::Clock now, EventLoop& loop)
    : SessionRig(
          [](MessageQueue& notifications) -> std::unique_ptr<WaveOut> {
            return std::make_unique<FakeWaveOut>(notifications);
          },
          std::move(now), Wiring::kDirect, loop),
      device(static_cast<FakeWaveOut&>(SessionRig::device)) {
  // Deliveries can nest, so those begun wait on a stack and reach the trace as they end: if B
  // arrives inside A's handler, the trace reads B, A.
  device.AroundDelivery = [this](const FakeWaveOut::Delivery& delivery, bool after) {
    if (!after) {
      handling_.push_back(Handled{
          delivery.msg, delivery.handle, delivery.lParam, State(), {}, delivery.firstCall, 0});
      return;
    }
    Handled handled = handling_.back();
    handling_.pop_back();
    handled.after = State();
    handled.endCall = delivery.endCall;
    trace.push_back(handled);
  };
  view.deviceCalls = [this] { return device.Calls.size(); };
}

std::size_t FakeSessionRig::CountHandled(uint32_t msg, std::size_t from) const {
  std::size_t n = 0;
  for (std::size_t i = from; i < trace.size(); ++i) n += trace[i].msg == msg ? 1 : 0;
  return n;
}

uint64_t NextBlockHash(const Synthesizer& synth, int blocksAhead) {
  Synthesizer copy = synth;
  PAudio block(static_cast<std::size_t>(copy.MaxWaveBufSize));
  // Renders blocksAhead + 1 times and keeps the last block: 0 hashes the very next one, 2 the
  // third.
  for (int i = 0; i <= blocksAhead; ++i) copy.FillWaveBuf(block);
  return FakeWaveOut::HashOf(reinterpret_cast<const char*>(block.data()), block.size() * 2);
}
