// Holding input back during a wait, with events handed to the application as the window system
// hands them; tests/ui/holdback_xtest.cpp does it with real X input during a stop.
#include "desktop/inputholdback.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <vector>

namespace {

// Logs the key presses it receives, each with a number that tells them apart.
class KeySink : public QObject {
 public:
  explicit KeySink(std::vector<int>& log, int id) : log_(log), id_(id) {}
  bool event(QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return QObject::event(e);
    log_.push_back(id_);
    return true;
  }

 private:
  std::vector<int>& log_;
  int id_;
};

void SendKey(QObject* to) {
  QEvent key(QEvent::KeyPress);
  QCoreApplication::sendEvent(to, &key);
}

TEST(InputHoldBack, NestedHoldsReleaseInOrderOnlyAtTheOutermostEnd) {
  InputHoldBack holdBack;
  std::vector<int> log;
  KeySink first(log, 1), second(log, 2);
  {
    const InputHoldBack::Hold outer(holdBack);
    SendKey(&first);
    {
      const InputHoldBack::Hold inner(holdBack);
      SendKey(&second);
    }
    EXPECT_TRUE(holdBack.Holding());
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.empty());
    SendKey(&first);
  }
  EXPECT_FALSE(holdBack.Holding());
  EXPECT_TRUE(log.empty());  // posted again, not delivered inside the hold's end
  QCoreApplication::processEvents();
  EXPECT_EQ(log, (std::vector<int>{1, 2, 1}));
}

TEST(InputHoldBack, InputForAReceiverThatWentAwayIsDropped) {
  InputHoldBack holdBack;
  std::vector<int> log;
  KeySink kept(log, 1);
  {
    const InputHoldBack::Hold hold(holdBack);
    auto gone = std::make_unique<KeySink>(log, 2);
    SendKey(gone.get());
    SendKey(&kept);
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(log, std::vector<int>{1});
}

TEST(InputHoldBack, ADeeperEventLoopGetsItsInput) {
  InputHoldBack holdBack;
  std::vector<int> log;
  KeySink dialog(log, 1);
  bool holdingInside = true;
  const InputHoldBack::Hold hold(holdBack);
  // A modal dialog's loop opened during the hold.
  QEventLoop loop;
  QTimer::singleShot(0, &loop, [&] {
    holdingInside = holdBack.Holding();
    SendKey(&dialog);
    loop.quit();
  });
  loop.exec();
  EXPECT_FALSE(holdingInside);
  EXPECT_EQ(log, std::vector<int>{1});
  EXPECT_TRUE(holdBack.Holding());
}

}  // namespace
