// The main window destroyed by another X client, under Xvfb: the window closes as on the close
// button, and the tone stops for good. Only a real destruction of its own window counts. That the
// closed window ends the event loop and the program is the end-to-end run's part
// (tests/e2e/windowloss_e2e.sh).
#include <QSignalSpy>
#include <QtTest>

#include "desktop/windowlossfilter.h"
#include "support/qtry.h"
#include "windowfixture.h"
#include "xinput.h"

class WindowLossXTest : public QObject {
  Q_OBJECT

 private slots:
  void destroyedWindowClosesAndStopsTheTone() {
    XInput x;
    QVERIFY2(x.Connected(), "needs an X server (tests/support/with-xvfb)");
    WindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.Child<QPushButton>("PlayBtn")->click();
    TRY_VERIFY(f.window->Engine().Playing());

    x.Destroy(f.window->winId());
    TRY_VERIFY(!f.window->isVisible());
    QVERIFY(!f.window->Engine().Playing());
    QVERIFY(f.window->Engine().ShutOff());  // the close path: nothing restarts it
  }

  void onlyTheServerDestroyingItsOwnWindowCounts() {
    XInput x;
    QVERIFY2(x.Connected(), "needs an X server (tests/support/with-xvfb)");
    WindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.Child<QPushButton>("PlayBtn")->click();
    TRY_VERIFY(f.window->Engine().Playing());
    // A second window, whose loss tells when the server's events up to it have been handled.
    QWidget other;
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    WindowLossFilter marker(&other);
    QSignalSpy otherLost(&marker, &WindowLossFilter::Lost);

    x.SendDestroyNotify(f.window->winId());
    x.Destroy(other.winId());
    TRY_COMPARE(otherLost.count(), 1);
    QVERIFY(f.window->isVisible());
    QVERIFY(f.window->Engine().Playing());
  }
};

QTEST_MAIN(WindowLossXTest)
#include "windowloss_xtest.moc"
