#include <QFileDialog>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "support/qtry.h"
#include "windowfixture.h"

namespace {

const QRgb kTealPixel = qRgb(0, 128, 128);
const QRgb kWhitePixel = qRgb(255, 255, 255);

QStringList LevelTexts(const WindowFixture& f) {
  QStringList texts;
  for (const char* name : {"Label05", "Label15", "Label1", "Label2", "Label3", "Label4", "Label5",
                           "Label6", "Label7", "Label8"}) {
    texts << f.Text(name);
  }
  return texts;
}

// Every pixel that is neither teal nor white, and whether each listed point is white.
void CheckTrace(const QImage& surface, const std::vector<std::pair<int, int>>& whitePoints) {
  for (auto [x, y] : whitePoints) {
    QVERIFY2(surface.pixel(x, y) == kWhitePixel,
             qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
  }
  for (int y = 0; y < surface.height(); ++y) {
    for (int x = 0; x < surface.width(); ++x) {
      const QRgb p = surface.pixel(x, y);
      QVERIFY2(p == kTealPixel || p == kWhitePixel, "only teal and white in the trace area");
    }
  }
}

// White pixels that no segment of the polyline through Points can have lit: each segment only
// lights pixels inside the box its two end points span.
int WhiteOutside(const QImage& surface, const std::vector<TPoint>& points) {
  int stray = 0;
  for (int y = 0; y < surface.height(); ++y) {
    for (int x = 0; x < surface.width(); ++x) {
      if (surface.pixel(x, y) != kWhitePixel) continue;
      bool onLine = false;
      for (std::size_t i = 1; i < points.size() && !onLine; ++i) {
        const TPoint a = points[i - 1], b = points[i];
        onLine = x >= std::min(a.X, b.X) && x <= std::max(a.X, b.X) && y >= std::min(a.Y, b.Y) &&
                 y <= std::max(a.Y, b.Y);
      }
      stray += !onLine;
    }
  }
  return stray;
}

// Counts the paint events of the widgets it watches.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

}  // namespace

class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  void startUpState() {
    WindowFixture f;
    QCOMPARE(f.window->windowTitle(), QStringLiteral("音の合成"));
    QCOMPARE(f.window->size(), QSize(384, 365));
    QCOMPARE(LevelTexts(f), QStringList({"0", "0", "50", "0", "0", "0", "0", "0", "0", "0"}));
    QCOMPARE(f.Text("Label0"), QStringLiteral("256 Hz"));
    QCOMPARE(f.PlayCaption(), QStringLiteral("Start"));
    QVERIFY(!f.window->windowIcon().isNull());
    QCOMPARE(f.window->windowIcon().availableSizes().value(0), QSize(32, 32));
  }

  void layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("Panel2") << "Panel2" << QRect(8, 5, 264, 170);
    QTest::newRow("Panel1") << "Panel1" << QRect(8, 180, 369, 141);
    QTest::newRow("Panel3") << "Panel3" << QRect(280, 5, 97, 170);
    QTest::newRow("CloseBtn") << "CloseBtn" << QRect(288, 328, 75, 25);
    QTest::newRow("SaveBtn") << "SaveBtn" << QRect(192, 328, 75, 25);
    QTest::newRow("PaintBox1") << "PaintBox1" << QRect(5, 5, 256, 160);
    QTest::newRow("TrackBar05") << "TrackBar05" << QRect(10, 72, 30, 50);
    QTest::newRow("TrackBar15") << "TrackBar15" << QRect(40, 72, 30, 50);
    QTest::newRow("TrackBar1") << "TrackBar1" << QRect(75, 32, 30, 90);
    QTest::newRow("TrackBar8") << "TrackBar8" << QRect(320, 32, 30, 90);
    QTest::newRow("BaseFreqBar") << "BaseFreqBar" << QRect(2, 24, 87, 33);
    QTest::newRow("PlayBtn") << "PlayBtn" << QRect(8, 128, 75, 25);
  }
  void layout() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    WindowFixture f;
    auto* widget = f.window->findChild<QWidget*>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), geometry);
  }

  void sliderSettings() {
    WindowFixture f;
    const std::pair<const char*, int> levels[] = {{"TrackBar05", -1}, {"TrackBar15", 0},
                                                  {"TrackBar1", 1},   {"TrackBar2", 2},
                                                  {"TrackBar5", 5},   {"TrackBar8", 8}};
    for (auto [name, tag] : levels) {
      auto* bar = f.Child<TTrackBar>(name);
      QCOMPARE(bar->Tag, tag);
      QCOMPARE(bar->orientation(), Qt::Vertical);
      QCOMPARE(bar->minimum(), 0);
      QCOMPARE(bar->maximum(), 100);
      QCOMPARE(bar->singleStep(), 1);
      QCOMPARE(bar->pageStep(), 5);
      QCOMPARE(bar->tickInterval(), 10);
      QCOMPARE(bar->tickPosition(), QSlider::TicksBothSides);
      QCOMPARE(bar->value(), tag == 1 ? 50 : 100);
      QCOMPARE(bar->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, bar), 10);
    }
    auto* base = f.Child<TTrackBar>("BaseFreqBar");
    QCOMPARE(base->orientation(), Qt::Horizontal);
    QCOMPARE(base->maximum(), 1024);
    QCOMPARE(base->pageStep(), 20);
    QCOMPARE(base->tickInterval(), 80);
    QCOMPARE(base->value(), 0);
    QCOMPARE(base->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, base), 10);
  }

  void traceOfTheDefaults() {
    WindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    const QImage& surface = f.window->PaintBox()->Surface();
    QCOMPARE(surface.size(), QSize(256, 160));
    CheckTrace(surface, {{0, 80},
                         {1, 79},
                         {2, 77},
                         {3, 76},
                         {43, 40},
                         {86, 80},
                         {129, 120},
                         {171, 81},
                         {172, 80},
                         {173, 79},
                         {255, 76}});
    QCOMPARE(WhiteOutside(surface, f.window->Session().Trace().Points), 0);
    // What the window shows is the surface.
    const QImage shown =
        f.window->PaintBox()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.pixel(43, 40), kWhitePixel);
    QCOMPARE(shown.pixel(43, 41), kTealPixel);
  }

  void traceFollowsChanges_data() {
    QTest::addColumn<QString>("bar");
    QTest::addColumn<int>("position");
    QTest::addColumn<QList<QPoint>>("white");
    QTest::newRow("all levels 0") << "TrackBar1" << 100
                                  << QList<QPoint>{{0, 80}, {128, 80}, {255, 80}};
    QTest::newRow("0.5 times added") << "TrackBar05" << 50 << QList<QPoint>{{51, 40}, {141, 88}};
    QTest::newRow("3 times added")
        << "TrackBar3" << 20 << QList<QPoint>{{10, 46}, {16, 40}, {43, 91}, {102, 120}};
    QTest::newRow("1.5 times added") << "TrackBar15" << 50 << QList<QPoint>{};
    QTest::newRow("1280 Hz") << "BaseFreqBar" << 1024
                             << QList<QPoint>{{8, 40},   {9, 40},  {25, 120},
                                              {26, 120}, {33, 87}, {42, 40}};
  }
  void traceFollowsChanges() {
    QFETCH(QString, bar);
    QFETCH(int, position);
    QFETCH(QList<QPoint>, white);
    WindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.window->findChild<TTrackBar*>(bar)->setValue(position);
    QCoreApplication::processEvents();
    const QImage& surface = f.window->PaintBox()->Surface();
    std::vector<std::pair<int, int>> points;
    for (QPoint p : white) points.emplace_back(p.x(), p.y());
    CheckTrace(surface, points);
    // Nothing of the previous line is left.
    QCOMPARE(WhiteOutside(surface, f.window->Session().Trace().Points), 0);
  }

  // The trace area paints when asked and when the table changes, never on its own.
  void traceRepaintsOnlyWhenNeeded() {
    WindowFixture f;
    PaintCounter counter;
    f.window->PaintBox()->installEventFilter(&counter);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    TRY_VERIFY(counter.paints > 0);
    QTest::qWait(100);  // lets the first showing settle

    counter.paints = 0;
    QTest::qWait(400);
    QCOMPARE(counter.paints, 0);

    f.Child<TTrackBar>("TrackBar3")->setValue(20);
    TRY_VERIFY(counter.paints > 0);
    QTest::qWait(400);
    QCOMPARE(counter.paints, 1);
    CheckTrace(f.window->PaintBox()->Surface(), {{16, 40}, {102, 120}});
  }

  void levelSliderExtremesAndKeys() {
    WindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    auto* bar = f.Child<TTrackBar>("TrackBar3");
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Home);  // thumb to the top
    QCOMPARE(f.Text("Label3"), QStringLiteral("100"));
    QCOMPARE(f.window->Synth().Amp[3], 100);
    QTest::keyClick(bar, Qt::Key_Down);
    QCOMPARE(f.Text("Label3"), QStringLiteral("99"));
    QTest::keyClick(bar, Qt::Key_PageDown);
    QCOMPARE(f.Text("Label3"), QStringLiteral("94"));
    QTest::keyClick(bar, Qt::Key_Up);
    QCOMPARE(f.Text("Label3"), QStringLiteral("95"));
    QTest::keyClick(bar, Qt::Key_End);  // to the bottom
    QCOMPARE(f.Text("Label3"), QStringLiteral("0"));
    QCOMPARE(f.window->Synth().Amp[3], 0);

    auto* base = f.Child<TTrackBar>("BaseFreqBar");
    base->setFocus();
    QTest::keyClick(base, Qt::Key_End);
    QCOMPARE(f.Text("Label0"), QStringLiteral("1280 Hz"));
    QCOMPARE(f.window->Synth().BaseFreq, 1280);
    QCOMPARE(f.window->Synth().CycleCount, 34);
    QTest::keyClick(base, Qt::Key_PageUp);
    QCOMPARE(f.Text("Label0"), QStringLiteral("1260 Hz"));
    QTest::keyClick(base, Qt::Key_Left);
    QCOMPARE(f.Text("Label0"), QStringLiteral("1259 Hz"));
    QTest::keyClick(base, Qt::Key_Home);
    QCOMPARE(f.Text("Label0"), QStringLiteral("256 Hz"));
  }

  void dragToTheEnds() {
    WindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    auto* bar = f.Child<TTrackBar>("TrackBar7");
    // A drag as the style reports it: the thumb held down, moved, let go.
    bar->setSliderDown(true);
    bar->setSliderPosition(0);
    bar->setSliderDown(false);
    QCOMPARE(f.Text("Label7"), QStringLiteral("100"));
    bar->setSliderDown(true);
    bar->setSliderPosition(100);
    bar->setSliderDown(false);
    QCOMPARE(f.Text("Label7"), QStringLiteral("0"));
  }

  // A movement at an unchanged position still runs the handler: it rebuilds, and stops the tone.
  void unchangedPositionRunsTheHandler_data() {
    QTest::addColumn<QString>("bar");
    QTest::addColumn<int>("key");
    QTest::newRow("down at the bottom") << "TrackBar05" << int(Qt::Key_Down);
    QTest::newRow("up at the top") << "TrackBar2" << int(Qt::Key_Home);
    QTest::newRow("left at 256 Hz") << "BaseFreqBar" << int(Qt::Key_Left);
    QTest::newRow("end of a drag") << "TrackBar1" << -1;
  }
  void unchangedPositionRunsTheHandler() {
    QFETCH(QString, bar);
    QFETCH(int, key);
    WindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    auto* slider = f.window->findChild<TTrackBar*>(bar);
    if (bar == QLatin1String("TrackBar2")) slider->setValue(0);
    QSignalSpy changes(slider, &TTrackBar::Change);
    const QString before = f.Text("Label0") + f.Text("Label2") + f.Text("Label05");

    f.Child<QPushButton>("PlayBtn")->click();
    TRY_COMPARE(f.device->HeldBy(f.window->Engine().FWaveOut), std::size_t{2});  // streaming
    QCOMPARE(f.PlayCaption(), QStringLiteral("Stop"));
    slider->setFocus();
    if (key >= 0) {
      QTest::keyClick(slider, Qt::Key(key));
    } else {
      slider->setSliderDown(true);
      slider->setSliderDown(false);
    }
    QCOMPARE(changes.count(), 1);
    QVERIFY(!f.window->Engine().Playing);
    QCOMPARE(f.PlayCaption(), QStringLiteral("Start"));
    QCOMPARE(f.Text("Label0") + f.Text("Label2") + f.Text("Label05"), before);
  }

  void programSetPositionRaisesOnlyOnChange() {
    WindowFixture f;
    auto* bar = f.Child<TTrackBar>("TrackBar4");
    QSignalSpy changes(bar, &TTrackBar::Change);
    bar->setValue(100);  // already there
    QCOMPARE(changes.count(), 0);
    bar->setValue(150);  // clamped to 100: the same
    QCOMPARE(changes.count(), 0);
    bar->setValue(30);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(f.Text("Label4"), QStringLiteral("70"));
  }

  void tabOrder() {
    WindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    f.Child<TTrackBar>("TrackBar05")->setFocus();
    QStringList order{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 14; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order, QStringList({"TrackBar05", "TrackBar1", "TrackBar3", "TrackBar4", "TrackBar5",
                                 "TrackBar6", "TrackBar7", "TrackBar8", "TrackBar2", "TrackBar15",
                                 "BaseFreqBar", "PlayBtn", "CloseBtn", "SaveBtn", "TrackBar05"}));
  }

  void altXCloses() {
    WindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    f.Child<QPushButton>("PlayBtn")->click();
    TRY_COMPARE(f.device->HeldBy(f.window->Engine().FWaveOut), std::size_t{2});
    QTest::keyClick(f.window.get(), Qt::Key_X, Qt::AltModifier);
    TRY_VERIFY(!f.window->isVisible());
    // Closing stopped the tone and closed the device first.
    QVERIFY(!f.window->Engine().Playing);
    QVERIFY(f.window->Engine().ShutOff);
    QCOMPARE(f.window->Engine().FWaveOut, HWAVEOUT{0});
  }

  void openFailureWarns() {
    WindowFixture f(/*failOpen=*/true);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    MessageBoxWatcher watcher;
    watcher.Arm();
    f.Child<QPushButton>("PlayBtn")->click();
    QVERIFY(watcher.seen);
    QCOMPARE(watcher.title, QStringLiteral("警告"));
    QCOMPARE(watcher.text, QStringLiteral("ウエーブフォームオーディオが開けません"));
    QCOMPARE(watcher.buttons, 1);
    QCOMPARE(f.PlayCaption(), QStringLiteral("Start"));
    QVERIFY(!f.window->Engine().Playing);
    // The next click tries again.
    watcher = MessageBoxWatcher{};
    watcher.Arm();
    f.Child<QPushButton>("PlayBtn")->click();
    QVERIFY(watcher.seen);
  }

  // The save button stops the tone, then asks for a name in a dialog with one filter, the ".wav"
  // suffix and no question about replacing a file.
  void saveThroughTheDialog() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
      QFile existing(dir.filePath(QStringLiteral("tone.wav")));
      QVERIFY(existing.open(QIODevice::WriteOnly));
      existing.write("old");
    }
    WindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.Child<QPushButton>("PlayBtn")->click();
    TRY_COMPARE(f.device->HeldBy(f.window->Engine().FWaveOut), std::size_t{2});

    bool seen = false, wasPlaying = true;
    QStringList filters;
    QString suffix;
    bool confirmsOverwrite = true;
    std::function<void()> poll = [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) {
        QTimer::singleShot(10, poll);
        return;
      }
      seen = true;
      wasPlaying = f.window->Engine().Playing;
      filters = dialog->nameFilters();
      suffix = dialog->defaultSuffix();
      confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
      dialog->selectFile(dir.filePath(QStringLiteral("tone")));
      static_cast<QDialog*>(dialog)->accept();  // as the Save button does
    };
    QTimer::singleShot(0, poll);
    f.Child<QPushButton>("SaveBtn")->click();

    QVERIFY(seen);
    QVERIFY(!wasPlaying);
    QCOMPARE(f.PlayCaption(), QStringLiteral("Start"));
    QCOMPARE(filters, QStringList{QStringLiteral("wavfiles (*.wav)")});
    QCOMPARE(suffix, QStringLiteral("wav"));
    QVERIFY(!confirmsOverwrite);
    QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("tone.wav"))).size(), 34514);
    QVERIFY(!f.window->Engine().Playing);
  }

  void fonts() {
    WindowFixture f;
    const QFont window = f.window->font();
    QCOMPARE(window.pixelSize(), 12);
    QCOMPARE(window.families().value(0), QStringLiteral("ＭＳ Ｐゴシック"));
    // One of the Japanese faces is there to render the headings.
    const QFontInfo heading(f.Child<QLabel>("Label21")->font());
    QVERIFY2(QStringList({"IPAPGothic", "Noto Sans CJK JP", "MS PGothic", "ＭＳ Ｐゴシック"})
                 .contains(heading.family()),
             qPrintable(heading.family()));
    const QFontInfo level(f.Child<QLabel>("Label05")->font());
    QVERIFY2(QStringList({"Arial", "Liberation Sans"}).contains(level.family()),
             qPrintable(level.family()));
    QCOMPARE(f.Child<QLabel>("Label4")->font().families().value(0),
             QStringLiteral("ＭＳ Ｐゴシック"));
  }

  void panelsAndBevels() {
    WindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    const QImage shot = f.window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Inside Panel2's bevel but outside the trace area the panel's own teal shows.
    QCOMPARE(shot.pixel(8 + 2, 5 + 2), kTealPixel);
    QCOMPARE(shot.pixel(8 + 263 - 2, 5 + 169 - 2), kTealPixel);
    for (const char* name : {"Panel1", "Panel2", "Panel3"}) {
      auto* panel = f.Child<QFrame>(name);
      QCOMPARE(panel->frameShadow(), QFrame::Raised);
      QCOMPARE(panel->lineWidth(), 1);
    }
  }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
