/*
 * Runs the main window at a 1.5 scale factor and checks that the trace is computed and drawn in
 * device pixels, 384 × 240 for the 256 × 160 area, not enlarged afterwards.
 */
#include <QtTest>

#include "windowfixture.h"

// The window at 144 dots per inch: everything scaled by 1.5.
class WindowScaleTest : public QObject {
  Q_OBJECT

 private slots:
  void traceAreaInDevicePixels() {
    WindowFixture f;
    QCOMPARE(f.window->devicePixelRatioF(), 1.5);
    QCOMPARE(f.window->Session().Trace().Points.size(), std::size_t{384});
    const QImage& surface = f.window->PaintBox()->Surface();
    QCOMPARE(surface.size(), QSize(384, 240));
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    // h = 120: +0.5 on row 60, -0.5 on row 180, one column per table entry.
    for (auto [x, y] : {std::pair{43, 60}, {129, 180}, {0, 120}, {215, 60}, {383, 61}}) {
      QVERIFY2(surface.pixel(x, y) == qRgb(255, 255, 255), qPrintable(QString::number(x)));
    }
    QCOMPARE(f.window->Session().Trace().Points[383].X, 383);
  }
};

int main(int argc, char** argv) {
  // Qt reads this variable while the application object is constructed, so it has to be set before
  // app.
  qputenv("QT_SCALE_FACTOR", "1.5");
  QApplication app(argc, argv);
  WindowScaleTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "window_scale_test.moc"
