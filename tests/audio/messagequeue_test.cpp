// The notification queue: delivery later and in order, ahead of user input, and a wait that
// sleeps, ends at its deadline and holds input back.
#include "audio/messagequeue.h"

#include <gtest/gtest.h>
#include <time.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <vector>

#include "support/eventloop.h"
#include "support/recorder.h"

using testsupport::CpuSeconds;
using testsupport::Recorder;

namespace {

// Logs the user input it receives into the same log as the notifications.
class InputSink : public QObject {
 public:
  explicit InputSink(std::vector<uint32_t>& log) : log_(log) {}
  bool event(QEvent* e) override {
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::MouseButtonPress) {
      log_.push_back(kInputMark + static_cast<uint32_t>(e->type()));
      return true;
    }
    return QObject::event(e);
  }
  static constexpr uint32_t kInputMark = 0x10000;

 private:
  std::vector<uint32_t>& log_;
};

TEST(MessageQueue, PostNeverDeliversAndTheEventLoopDeliversInOrder) {
  MessageQueue queue;
  Recorder target;
  queue.Post(&target, 1, 7, 8);
  queue.Post(&target, 2, 0, 0);
  EXPECT_TRUE(target.msgs.empty());
  EXPECT_TRUE(queue.HasPending());
  QCoreApplication::processEvents();
  EXPECT_EQ(target.msgs, (std::vector<uint32_t>{1, 2}));
  EXPECT_FALSE(queue.HasPending());
}

TEST(MessageQueue, CarriesTheMessageRecord) {
  MessageQueue queue;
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
  MessageQueue queue;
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

TEST(MessageQueue, WaitingNotificationsGoAheadOfUserInput) {
  MessageQueue queue;
  Recorder target;
  InputSink sink(target.msgs);
  // Input handed straight to the application, as the window system does, and input that was
  // posted before the notifications.
  QCoreApplication::postEvent(&sink, new QEvent(QEvent::MouseButtonPress));
  queue.Post(&target, 1, 0, 0);
  QEvent key(QEvent::KeyPress);
  QCoreApplication::sendEvent(&sink, &key);
  queue.Post(&target, 2, 0, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(target.msgs, (std::vector<uint32_t>{1, InputSink::kInputMark + QEvent::KeyPress, 2,
                                                InputSink::kInputMark + QEvent::MouseButtonPress}));
}

TEST(MessageQueue, ForgetDropsWhatWaitsForATarget) {
  MessageQueue queue;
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

TEST(MessageQueue, WaitEndsWhenDoneWithNotificationsThatArriveLater) {
  MessageQueue queue;
  Recorder target;
  bool done = false;
  target.onDispatch = [&](TMessage&) { done = true; };
  // A device that answers from the event loop after a while.
  QTimer::singleShot(30, [&] { queue.Post(&target, MM_WOM_CLOSE, 0, 0); });
  EXPECT_TRUE(queue.WaitUntil([&] { return done; }, QDeadlineTimer(10'000)));
  EXPECT_EQ(target.msgs, std::vector<uint32_t>{MM_WOM_CLOSE});
}

TEST(MessageQueue, WaitEndsAtTheDeadlineAndSleeps) {
  MessageQueue queue;
  const double cpu = CpuSeconds();
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(queue.WaitUntil([] { return false; }, QDeadlineTimer(400)));
  const double waited =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_GE(waited, 0.39);
  EXPECT_LT(CpuSeconds() - cpu, 0.5 * waited);  // a spinning wait burns all of it
}

TEST(MessageQueue, WaitWithAPassedDeadlineStillDeliversWhatWaits) {
  MessageQueue queue;
  Recorder target;
  bool done = false;
  target.onDispatch = [&](TMessage&) { done = true; };
  queue.Post(&target, 1, 0, 0);
  EXPECT_TRUE(queue.WaitUntil([&] { return done; }, QDeadlineTimer(0)));
}

TEST(MessageQueue, InputDuringAWaitIsHeldBackAndThenDeliveredInOrder) {
  MessageQueue queue;
  Recorder target;
  InputSink sink(target.msgs);
  bool done = false;
  QCoreApplication::postEvent(&sink, new QEvent(QEvent::KeyPress));
  QCoreApplication::postEvent(&sink, new QEvent(QEvent::MouseButtonPress));
  QTimer::singleShot(20, [&] {
    QEvent key(QEvent::KeyPress);
    QCoreApplication::sendEvent(&sink, &key);
    queue.Post(&target, 9, 0, 0);
    done = true;
  });
  EXPECT_TRUE(queue.WaitUntil([&] { return done; }, QDeadlineTimer(10'000)));
  EXPECT_EQ(target.msgs, std::vector<uint32_t>{9});
  QCoreApplication::processEvents();
  EXPECT_EQ(target.msgs, (std::vector<uint32_t>{9, InputSink::kInputMark + QEvent::KeyPress,
                                                InputSink::kInputMark + QEvent::MouseButtonPress,
                                                InputSink::kInputMark + QEvent::KeyPress}));
}

}  // namespace
