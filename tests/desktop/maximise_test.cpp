// Maximising enlarges the window and leaves every control where it was; restored, the window is
// 384 x 365 again.
#include <QtTest>

#include "support/qtry.h"
#include "windowfixture.h"

namespace {

// Every widget's place in the window.
QMap<QString, QRect> Places(QWidget* window) {
  QMap<QString, QRect> places;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->objectName().isEmpty()) {
      places.insert(w->objectName(), QRect(w->mapTo(window, QPoint(0, 0)), w->size()));
    }
  }
  return places;
}

}  // namespace

class MaximiseTest : public QObject {
  Q_OBJECT

 private slots:
  void enlargesWithTheControlsInPlace() {
    WindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QCOMPARE(f.window->size(), QSize(384, 365));
    const QMap<QString, QRect> normal = Places(f.window.get());
    QVERIFY(normal.contains(QStringLiteral("PlayBtn")));

    f.window->showMaximized();
    TRY_VERIFY(f.window->width() > 384 && f.window->height() > 365);
    QCOMPARE(Places(f.window.get()), normal);
    QCOMPARE(f.window->PaintBox()->Surface().size(), QSize(256, 160));

    f.window->showNormal();
    TRY_COMPARE(f.window->size(), QSize(384, 365));
    QCOMPARE(Places(f.window.get()), normal);
  }

  // The user cannot make it smaller than its layout.
  void neverSmallerThanTheLayout() {
    WindowFixture f;
    QCOMPARE(f.window->minimumSize(), QSize(384, 365));
    f.window->resize(200, 100);
    QCOMPARE(f.window->size(), QSize(384, 365));
  }
};

QTEST_MAIN(MaximiseTest)
#include "maximise_test.moc"
