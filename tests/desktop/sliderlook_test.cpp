// The level sliders' channel: filled from the bottom to the thumb, so the fill is the level (a
// slider at level 0 shows an empty channel), in screenshots of the window's own sliders.
#include <QPixmapCache>
#include <QStyle>
#include <QtTest>

#include "windowfixture.h"

namespace {

// Pixels of the fill: the style's highlight hue, strongly saturated. The channel, the thumb and
// the ticks are greys.
bool IsFill(QRgb pixel, const QColor& highlight) {
  const QColor c = QColor::fromRgb(pixel);
  return c.hsvSaturation() > 80 && std::abs(c.hsvHue() - highlight.hsvHue()) < 25;
}

struct Fill {
  int pixels = 0;
  int top = -1;     // first row with fill
  int bottom = -1;  // last row with fill
};

Fill FillOf(const QImage& shot, const QColor& highlight) {
  Fill fill;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      if (!IsFill(shot.pixel(x, y), highlight)) continue;
      ++fill.pixels;
      if (fill.top < 0) fill.top = y;
      fill.bottom = y;
    }
  }
  return fill;
}

}  // namespace

class SliderLookTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QApplication::setStyle(QStringLiteral("Fusion")); }

  void fillIsTheLevel_data() {
    QTest::addColumn<QString>("bar");
    QTest::addColumn<int>("level");
    QTest::newRow("level 0") << "TrackBar3" << 0;
    QTest::newRow("level 100") << "TrackBar3" << 100;
    QTest::newRow("level 30") << "TrackBar3" << 30;
    QTest::newRow("short slider, level 0") << "TrackBar05" << 0;
    QTest::newRow("short slider, level 100") << "TrackBar05" << 100;
  }
  void fillIsTheLevel() {
    QFETCH(QString, bar);
    QFETCH(int, level);
    WindowFixture f;
    auto* slider = f.window->findChild<TTrackBar*>(bar);
    slider->setValue(slider->maximum() - level);
    QCOMPARE(f.window->Synth().Amp[slider->Tag], level);
    const QImage shot = slider->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor highlight = slider->palette().color(QPalette::Highlight);
    const Fill fill = FillOf(shot, highlight);

    const int thumb = TTrackBar::kThumbLength;
    const int travel = shot.height() - thumb;  // the thumb's top moves over this many rows
    const int thumbTop = (100 - level) * travel / 100;
    if (level == 0) {
      QCOMPARE(fill.pixels, 0);
      return;
    }
    QVERIFY2(fill.pixels > 0, "no fill");
    // From just below the thumb down to the channel's end near the bottom edge.
    QVERIFY2(fill.top >= thumbTop + thumb - 2 && fill.top <= thumbTop + thumb + 3,
             qPrintable(QStringLiteral("fill starts at row %1, the thumb ends at %2")
                            .arg(fill.top)
                            .arg(thumbTop + thumb)));
    QVERIFY2(fill.bottom >= shot.height() - thumb / 2 - 3,
             qPrintable(
                 QStringLiteral("fill ends at row %1 of %2").arg(fill.bottom).arg(shot.height())));
  }

  // Sliders of one size at one level look the same, the first one painted too.
  void slidersOfOneSizeLookAlike() {
    QPixmapCache::clear();
    WindowFixture f;
    for (const QStringList& group : {QStringList{"TrackBar05", "TrackBar15"},
                                     QStringList{"TrackBar2", "TrackBar3", "TrackBar4", "TrackBar5",
                                                 "TrackBar6", "TrackBar7", "TrackBar8"}}) {
      const QImage first = f.window->findChild<TTrackBar*>(group[0])->grab().toImage();
      for (const QString& name : group) {
        QVERIFY2(f.window->findChild<TTrackBar*>(name)->grab().toImage() == first,
                 qPrintable(name));
      }
    }
  }

  // The base-frequency slider keeps the style's fill from the left to the thumb: the frequency.
  void baseFrequencyFillGrowsToTheRight() {
    WindowFixture f;
    auto* base = f.Child<TTrackBar>("BaseFreqBar");
    const QColor highlight = base->palette().color(QPalette::Highlight);
    auto fillWidth = [&] {
      const QImage shot = base->grab().toImage().convertToFormat(QImage::Format_RGB32);
      int right = -1;
      for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
          if (IsFill(shot.pixel(x, y), highlight)) right = std::max(right, x);
        }
      }
      return right;
    };
    const int atLowest = fillWidth();
    base->setValue(base->maximum());
    const int atHighest = fillWidth();
    QVERIFY2(atHighest > atLowest + base->width() / 2,
             qPrintable(QStringLiteral("%1 -> %2").arg(atLowest).arg(atHighest)));
  }
};

QTEST_MAIN(SliderLookTest)
#include "sliderlook_test.moc"
