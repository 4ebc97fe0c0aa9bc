// Real window-system input during a stop: under Xvfb, XTEST clicks the play button or presses its
// key while a stop waits for a device that does not answer. The input must wait for the stop and
// then act on the stopped session: it starts the tone again.
#include <QTimer>
#include <QtTest>
#include <vector>

#include "support/qtry.h"
#include "windowfixture.h"
#include "xinput.h"

class HoldBackXTest : public QObject {
  Q_OBJECT

 private slots:
  void inputDuringAStopActsAfterIt_data() {
    QTest::addColumn<bool>("useKey");
    QTest::newRow("click on Start") << false;
    QTest::newRow("space on the focused button") << true;
  }
  void inputDuringAStopActsAfterIt() {
    QFETCH(bool, useKey);
    XInput x;
    QVERIFY2(x.Connected(), "needs an X server (tests/support/with-xvfb)");
    WindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    auto* play = f.Child<QPushButton>("PlayBtn");
    play->click();
    TRY_COMPARE(f.device->HeldBy(f.window->Engine().FWaveOut()), std::size_t{2});
    if (useKey) {
      x.Focus(f.window->winId());
      TRY_VERIFY(f.window->isActiveWindow());
      play->setFocus();
      TRY_VERIFY(play->hasFocus());
    }

    // The device stops answering: the stop waits its whole bound (one second).
    f.device->KeepHeaders = true;
    const HWAVEOUT first = f.window->Engine().FWaveOut();
    bool stopReturned = false;
    bool inputSent = false;
    struct Seen {
      bool afterStop;
      bool playing;
      HWAVEOUT waveOut;
    };
    std::vector<Seen> seen;
    connect(play, &QPushButton::pressed, this, [&] {
      seen.push_back({stopReturned, f.window->Engine().Playing(), f.window->Engine().FWaveOut()});
    });
    QTimer::singleShot(100, this, [&] {
      if (useKey) {
        x.Space();
      } else {
        x.Click(play->mapToGlobal(play->rect().center()));
      }
      inputSent = true;
    });
    f.window->Session().PlayBtnClick();  // Stop: returns once the stop has ended
    stopReturned = true;
    QVERIFY(inputSent);
    QVERIFY(seen.empty());
    QCOMPARE(f.window->Engine().FWaveOut(), HWAVEOUT{0});
    f.device->KeepHeaders = false;

    // Then the input is handled, on the stopped session: it starts a new device.
    TRY_VERIFY_WITH_TIMEOUT(!seen.empty(), 10'000);
    QCOMPARE(seen.size(), std::size_t{1});
    QVERIFY(seen[0].afterStop);
    QVERIFY(!seen[0].playing);
    QCOMPARE(seen[0].waveOut, HWAVEOUT{0});
    TRY_VERIFY_WITH_TIMEOUT(f.window->Engine().Playing(), 10'000);
    QVERIFY(f.window->Engine().FWaveOut() != first);
    QCOMPARE(f.device->CountOf(FakeWaveOut::Op::Open), std::size_t{2});
  }
};

QTEST_MAIN(HoldBackXTest)
#include "holdback_xtest.moc"
