#pragma once
// What every front end's event loop must do for the notification queue, written once and run on
// each loop: the poll loop (messagequeue_test.cpp) and Qt's (qteventloop_test.cpp).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

#include "audio/messagequeue.h"
#include "support/cputime.h"
#include "support/recorder.h"

namespace loopcases {

using std::chrono::milliseconds;

inline EventLoop::Clock::time_point In(milliseconds time) {
  return EventLoop::Clock::now() + time;
}

// Runs fn from the loop after a while; runs the loop until stop() or the time is up.
using Later = std::function<void(milliseconds, std::function<void()>)>;
using RunFor = std::function<void(milliseconds, const std::function<bool()>&)>;

// Posting delivers nothing; the loop delivers in order, afterwards.
inline void DeliversInOrderAfterThePost(EventLoop& loop, const RunFor& run) {
  MessageQueue queue(loop);
  testsupport::Recorder target;
  queue.Post(&target, 1, 7, 8);
  queue.Post(&target, 2, 0, 0);
  EXPECT_TRUE(target.msgs.empty());
  EXPECT_TRUE(queue.HasPending());
  run(milliseconds(5'000), [&] { return target.msgs.size() == 2; });
  EXPECT_EQ(target.msgs, (std::vector<uint32_t>{1, 2}));
  EXPECT_FALSE(queue.HasPending());
}

// A device that answers from the loop after a while ends the wait.
inline void WaitEndsWithNotificationsThatArriveLater(EventLoop& loop, const Later& later) {
  MessageQueue queue(loop);
  testsupport::Recorder target;
  bool done = false;
  target.onDispatch = [&](TMessage&) { done = true; };
  later(milliseconds(30), [&] { queue.Post(&target, MM_WOM_CLOSE, 0, 0); });
  EXPECT_TRUE(queue.WaitUntil([&] { return done; }, In(milliseconds(10'000))));
  EXPECT_EQ(target.msgs, std::vector<uint32_t>{MM_WOM_CLOSE});
}

// Nothing comes: the wait ends at its deadline, asleep meanwhile.
inline void WaitEndsAtTheDeadlineAndSleeps(EventLoop& loop) {
  MessageQueue queue(loop);
  const double cpu = testsupport::CpuSeconds();
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(queue.WaitUntil([] { return false; }, In(milliseconds(400))));
  const double waited =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_GE(waited, 0.39);
  EXPECT_LT(testsupport::CpuSeconds() - cpu, 0.5 * waited);  // a spinning wait burns all of it
}

}  // namespace loopcases
