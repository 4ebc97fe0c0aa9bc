#pragma once
// Steps that bring the engine, on the fake device inside a session rig, to where a case starts,
// the way the event loop would, and the checks the engine's tests share.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/sessionrig.h"

namespace enginesteps {

using Op = FakeWaveOut::Op;
using Button = RecordingView::Button;
using Kind = SessionView::Warning::Kind;
inline constexpr Button kStart = Button::kStart;
inline constexpr Button kStop = Button::kStop;
using Kinds = std::vector<Kind>;

// Where a case starts; each step drives the engine the way the event loop would.
inline void Opening(FakeSessionRig& r) {
  r.session.PlayBtnClick();
}
inline void Streaming(FakeSessionRig& r) {
  Opening(r);
  r.queue.DeliverPending();
}
inline void IdleAfterStop(FakeSessionRig& r) {
  Streaming(r);
  r.session.PlayBtnClick();
}

// What a test remembers from before the event.
struct Before {
  std::size_t calls;
  std::size_t captions;
  std::size_t trace;
  EngineState state;
  HWAVEOUT handle;
  uint64_t nextBlock;
  uint64_t blockAfter;
};

inline std::vector<FakeWaveOut::Call> CallsSince(const FakeSessionRig& r, std::size_t from) {
  return {r.device.Calls.begin() + static_cast<std::ptrdiff_t>(from), r.device.Calls.end()};
}

// The handlers run during the stop that the act began, in order.
inline std::vector<FakeSessionRig::Handled> HandledSince(const FakeSessionRig& r,
                                                         std::size_t from) {
  return {r.trace.begin() + static_cast<std::ptrdiff_t>(from), r.trace.end()};
}

inline void ExpectIdleAfterStop(const FakeSessionRig& r, HWAVEOUT handle) {
  EXPECT_FALSE(r.engine.Playing());
  EXPECT_TRUE(r.engine.ShutOff());
  EXPECT_TRUE(r.engine.Closed());
  EXPECT_EQ(r.engine.FWaveOut(), HWAVEOUT{});
  EXPECT_EQ(r.view.Caption(), kStart);
  EXPECT_FALSE(r.device.IsOpen(handle));
  EXPECT_FALSE(r.queue.HasPending());
}

// The stop that began with the act, seen from its notifications: reset first; the first done
// closes; later dones reset and close a closed handle; the close notification ends it.
inline void ExpectStopSequence(const FakeSessionRig& r, const Before& before) {
  const auto calls = CallsSince(r, before.calls);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].op, Op::Reset);
  EXPECT_EQ(calls[0].handle, before.handle);
  EXPECT_EQ(r.view.captions.back(), kStart);
  const auto handled = HandledSince(r, before.trace);
  ASSERT_EQ(handled.size(), 3u);
  // Flags are set after the reset call; its notifications are handled only in the wait.
  EXPECT_EQ(handled[0].before, (EngineState{false, true, false, before.handle}));
  EXPECT_EQ(handled[0].msg, MM_WOM_DONE);
  EXPECT_EQ(handled[1].msg, MM_WOM_DONE);
  EXPECT_EQ(handled[2].msg, MM_WOM_CLOSE);
}

// Plays n blocks to their end, handling each done notification.
inline void PlayBlocks(FakeSessionRig& r, int n) {
  for (int i = 0; i < n; ++i) {
    r.device.PlayOldest();
    r.queue.DeliverPending();
  }
}

inline std::vector<PWaveHdr> WrittenHeaders(const FakeSessionRig& r, std::size_t from) {
  std::vector<PWaveHdr> written;
  for (std::size_t i = from; i < r.device.Calls.size(); ++i) {
    if (r.device.Calls[i].op == Op::Write) written.push_back(r.device.Calls[i].header);
  }
  return written;
}

inline void CheckProgressTimes(FakeSessionRig& r, int n) {
  for (int i = 0; i < n; ++i) r.engine.CheckProgress();
}

}  // namespace enginesteps
