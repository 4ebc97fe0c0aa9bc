// The notification queue: delivery later and in order, from the loop, and a wait that sleeps and
// ends at its deadline. (The Qt loop's own part, input going after notifications and held back
// during a wait, is tests/audio/qteventloop_test.cpp.)
#include "audio/messagequeue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include "loopcases.h"
#include "support/pollloop.h"
#include "support/recorder.h"

using loopcases::In;
using std::chrono::milliseconds;
using testsupport::Recorder;

namespace {

TEST(MessageQueue, PostNeverDeliversAndTheEventLoopDeliversInOrder) {
  PollLoop loop;
  loopcases::DeliversInOrderAfterThePost(
      loop, [&](milliseconds time, const std::function<bool()>& stop) { loop.RunFor(time, stop); });
}

TEST(MessageQueue, CarriesTheMessageRecord) {
  PollLoop loop;
  MessageQueue queue(loop);
  Recorder target;
  TMessage seen;
  target.onDispatch = [&](TMessage& m) { seen = m; };
  queue.Post(&target, MM_WOM_DONE, 0x1234, -5);
  queue.DeliverPending();
  EXPECT_EQ(seen.Msg, MM_WOM_DONE);
  EXPECT_EQ(seen.WParam, 0x1234u);
  EXPECT_EQ(seen.LParam, -5);
}

TEST(MessageQueue, HandlerThatPostsOrDeliversKeepsTheOrder) {
  PollLoop loop;
  MessageQueue queue(loop);
  Recorder target;
  target.onDispatch = [&](TMessage& m) {
    if (m.Msg == 1) {
      queue.Post(&target, 4, 0, 0);  // behind what is waiting
      queue.DeliverPending();        // a handler that waits delivers the rest itself
    }
  };
  queue.Post(&target, 1, 0, 0);
  queue.Post(&target, 2, 0, 0);
  queue.Post(&target, 3, 0, 0);
  queue.DeliverPending();
  EXPECT_EQ(target.msgs, (std::vector<uint32_t>{1, 2, 3, 4}));
}

TEST(MessageQueue, ForgetDropsWhatWaitsForATarget) {
  PollLoop loop;
  MessageQueue queue(loop);
  Recorder kept;
  Recorder gone;
  queue.Post(&kept, 1, 0, 0);
  queue.Post(&gone, 2, 0, 0);
  queue.Post(&kept, 3, 0, 0);
  queue.Forget(&gone);
  queue.DeliverPending();
  EXPECT_EQ(kept.msgs, (std::vector<uint32_t>{1, 3}));
  EXPECT_TRUE(gone.msgs.empty());
}

TEST(MessageQueue, AQueueThatGoesAwayIsNotWokenLater) {
  PollLoop loop;
  Recorder target;
  {
    MessageQueue queue(loop);
    queue.Post(&target, 1, 0, 0);
  }
  loop.RunFor(milliseconds(20));  // under AddressSanitizer, a wake of the queue gone would show
  EXPECT_TRUE(target.msgs.empty());
}

TEST(MessageQueue, WaitEndsWhenDoneWithNotificationsThatArriveLater) {
  PollLoop loop;
  loopcases::WaitEndsWithNotificationsThatArriveLater(
      loop,
      [&](milliseconds delay, std::function<void()> fn) { loop.After(delay, std::move(fn)); });
}

TEST(MessageQueue, WaitEndsAtTheDeadlineAndSleeps) {
  PollLoop loop;
  loopcases::WaitEndsAtTheDeadlineAndSleeps(loop);
}

TEST(MessageQueue, WaitWithAPassedDeadlineStillDeliversWhatWaits) {
  PollLoop loop;
  MessageQueue queue(loop);
  Recorder target;
  bool done = false;
  target.onDispatch = [&](TMessage&) { done = true; };
  queue.Post(&target, 1, 0, 0);
  EXPECT_TRUE(queue.WaitUntil([&] { return done; }, In(milliseconds(0))));
}

}  // namespace
