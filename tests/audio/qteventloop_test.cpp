// The core's loop on Qt's: notifications go ahead of the user's input, a wait holds input back and
// sleeps until its deadline, a signal raised on another thread runs its handler on the GUI thread,
// and warnings go to the program's logging categories.
#include "desktop/qteventloop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <thread>
#include <vector>

#include "audio/messagequeue.h"
#include "loopcases.h"
#include "support/eventloop.h"
#include "support/logcapture.h"
#include "support/recorder.h"
#include "support/sessionrig.h"

using loopcases::In;
using std::chrono::milliseconds;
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

TEST(QtEventLoop, TheLoopDeliversInOrderAfterThePost) {
  QtEventLoop loop;
  loopcases::DeliversInOrderAfterThePost(
      loop, [](milliseconds time, const std::function<bool()>& stop) {
        testsupport::RunEventLoop(static_cast<int>(time.count()), stop);
      });
}

TEST(QtEventLoop, WaitingNotificationsGoAheadOfUserInput) {
  QtEventLoop loop;
  MessageQueue queue(loop);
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

TEST(QtEventLoop, WaitEndsWhenDoneWithNotificationsThatArriveLater) {
  QtEventLoop loop;
  loopcases::WaitEndsWithNotificationsThatArriveLater(
      loop, [](milliseconds delay, std::function<void()> fn) { QTimer::singleShot(delay, fn); });
}

TEST(QtEventLoop, WaitEndsAtTheDeadlineAndSleeps) {
  QtEventLoop loop;
  loopcases::WaitEndsAtTheDeadlineAndSleeps(loop);
}

TEST(QtEventLoop, InputDuringAWaitIsHeldBackAndThenDeliveredInOrder) {
  QtEventLoop loop;
  MessageQueue queue(loop);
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
  EXPECT_TRUE(queue.WaitUntil([&] { return done; }, In(milliseconds(10'000))));
  EXPECT_EQ(target.msgs, std::vector<uint32_t>{9});
  QCoreApplication::processEvents();
  EXPECT_EQ(target.msgs, (std::vector<uint32_t>{9, InputSink::kInputMark + QEvent::KeyPress,
                                                InputSink::kInputMark + QEvent::MouseButtonPress,
                                                InputSink::kInputMark + QEvent::KeyPress}));
}

TEST(QtEventLoop, ASignalRaisedOnAnotherThreadRunsItsHandlerOnTheLoop) {
  QtEventLoop loop;
  int raised = 0;
  const auto gui = std::this_thread::get_id();
  std::thread::id ranOn;
  const std::unique_ptr<EventLoop::Signal> signal = loop.MakeSignal([&] {
    ++raised;
    ranOn = std::this_thread::get_id();
  });
  std::thread other([&] { signal->Raise(); });
  other.join();
  EXPECT_EQ(raised, 0);  // only from the loop
  testsupport::RunEventLoop(5'000, [&] { return raised > 0; });
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(ranOn, gui);
}

TEST(QtEventLoop, WarningsGoToTheProgramsCategoriesWhichAreOnByDefault) {
  // Warnings are on unless the user turns them off; debug detail is off.
  if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) {
    for (const QLoggingCategory* category : {&lcAudio(), &lcSave()}) {
      EXPECT_TRUE(category->isWarningEnabled()) << category->categoryName();
      EXPECT_FALSE(category->isDebugEnabled()) << category->categoryName();
    }
  }
  QtEventLoop loop;
  LogCapture log(QStringLiteral("synthsound.*=true"));
  loop.Warn(LogCategory::kSave, "could not save \"/tmp/音.wav\" - No such file");
  loop.Warn(LogCategory::kAudio, "open failed with device status 6");
  EXPECT_EQ(log.In("synthsound.save"),
            std::vector<QString>{QStringLiteral("could not save \"/tmp/音.wav\" - No such file")});
  EXPECT_EQ(log.In("synthsound.audio"),
            std::vector<QString>{QStringLiteral("open failed with device status 6")});
}

// Stands for a widget: a key press is a click on the play button.
class PlayButtonStandIn : public QObject {
 public:
  explicit PlayButtonStandIn(FakeSessionRig& r) : r_(r) {}
  bool event(QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return QObject::event(e);
    seen.push_back(EngineState{r_.engine.Playing(), r_.engine.ShutOff(), r_.engine.Closed(),
                               r_.engine.FWaveOut()});
    r_.session.PlayBtnClick();
    return true;
  }
  std::vector<EngineState> seen;

 private:
  FakeSessionRig& r_;
};

TEST(QtEventLoop, InputDuringAStopIsHeldBackThenHandledInOrder) {
  FakeSessionRig r;  // on the program's Qt loop
  r.engine.SetStopBound(std::chrono::milliseconds(200));
  r.session.PlayBtnClick();
  r.queue.DeliverPending();
  r.device.KeepHeaders = true;  // the wait lasts until the bound
  PlayButtonStandIn button(r);
  // Two clicks that arrive while the stop waits.
  QCoreApplication::postEvent(&button, new QEvent(QEvent::KeyPress));
  QCoreApplication::postEvent(&button, new QEvent(QEvent::KeyPress));
  const HWAVEOUT first = r.engine.FWaveOut();
  r.session.PlayBtnClick();
  EXPECT_TRUE(button.seen.empty());
  EXPECT_EQ(r.engine.FWaveOut(), 0);
  r.device.KeepHeaders = false;
  QCoreApplication::processEvents();
  ASSERT_EQ(button.seen.size(), 2u);
  // The first click found the stop complete and started; its open notification went ahead of
  // the second click, which found the stream running and stopped it.
  EXPECT_EQ(button.seen[0], (EngineState{false, true, true, 0}));
  EXPECT_TRUE(button.seen[1].playing);
  EXPECT_NE(button.seen[1].waveOut, first);
  EXPECT_EQ(r.device.CountOf(FakeWaveOut::Op::Open), 2u);
  EXPECT_FALSE(r.engine.Playing());
  EXPECT_EQ(r.engine.FWaveOut(), 0);
}

}  // namespace
