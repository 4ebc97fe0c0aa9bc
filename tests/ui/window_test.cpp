#include <QElapsedTimer>
#include <QFileDialog>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "support/qtry.h"
#include "support/tone.h"
#include "synth/tracepoints.h"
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

// The surface shows the polyline through points, white on teal, and nothing else: every vertex
// white, only teal and white, no white off the line.
void CheckShowsTrace(const QImage& surface, const std::vector<TPoint>& points) {
  for (const TPoint& p : points) {
    QVERIFY2(surface.pixel(p.X, p.Y) == kWhitePixel,
             qPrintable(QStringLiteral("(%1, %2)").arg(p.X).arg(p.Y)));
  }
  for (int y = 0; y < surface.height(); ++y) {
    for (int x = 0; x < surface.width(); ++x) {
      const QRgb p = surface.pixel(x, y);
      QVERIFY2(p == kTealPixel || p == kWhitePixel, "only teal and white in the trace area");
    }
  }
  QCOMPARE(WhiteOutside(surface, points), 0);
}

// The trace of a tone in the window's 256 × 160 area at one pixel per unit.
std::vector<TPoint> TraceOf(const testsupport::Tone& tone) {
  TracePoints trace(256, 160);
  trace.Compute(testsupport::Built(tone));
  return trace.Points;
}

// Counts the paint events of the widgets it watches.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
  // Handles events until no paint has come for quietMs, for at most limitMs; false if the
  // paints never stopped.
  bool WaitUntilQuiet(int quietMs = 300, int limitMs = 10000) {
    QElapsedTimer total, quiet;
    total.start();
    quiet.start();
    for (int seen = paints; total.elapsed() < limitMs; QTest::qWait(20)) {
      if (paints != seen) {
        seen = paints;
        quiet.restart();
      } else if (quiet.elapsed() >= quietMs) {
        return true;
      }
    }
    return false;
  }
};

// A style that sets the thumb where the left button clicks in the channel.
class LeftClickSetsTheThumb : public QProxyStyle {
 public:
  LeftClickSetsTheThumb() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_Slider_AbsoluteSetButtons) return Qt::LeftButton;
    if (hint == SH_Slider_PageSetButtons) return Qt::MiddleButton;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// A left click in the channel, halfway between the thumb and the channel's end past it in the
// direction of rising position (side +1) or falling position (side -1).
void ClickBesideTheThumb(QSlider* bar, int side) {
  // The slider's own style option, as its mouse handling makes it (the function is protected).
  struct Access : QSlider {
    using QSlider::initStyleOption;
  };
  void (QSlider::*init)(QStyleOptionSlider*) const = &Access::initStyleOption;
  QStyleOptionSlider option;
  (bar->*init)(&option);
  const QRect handle =
      bar->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, bar);
  const QRect groove =
      bar->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, bar);
  // Rising position runs down a vertical slider here (position 0 at the top) and right along a
  // horizontal one.
  QPoint at = handle.center();
  if (bar->orientation() == Qt::Vertical) {
    at.setY(side > 0 ? (handle.bottom() + groove.bottom()) / 2 : (handle.top() + groove.top()) / 2);
  } else {
    at.setX(side > 0 ? (handle.right() + groove.right()) / 2 : (handle.left() + groove.left()) / 2);
  }
  QTest::mouseClick(bar, Qt::LeftButton, {}, at);
}

// What the save dialog asked, answered with a file name.
struct SaveDialogSeen {
  bool shown = false;
  bool wasPlaying = true;
  QStringList filters;
  QString suffix;
  bool confirmsOverwrite = true;
};

// Clicks the save button and answers its dialog with name, as the dialog's Save button does.
SaveDialogSeen SaveThroughTheDialog(WindowFixture& f, const QString& name) {
  SaveDialogSeen seen;
  std::function<void()> poll = [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      QTimer::singleShot(10, poll);
      return;
    }
    seen.shown = true;
    seen.wasPlaying = f.window->Engine().Playing();
    seen.filters = dialog->nameFilters();
    seen.suffix = dialog->defaultSuffix();
    seen.confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
    dialog->selectFile(name);
    static_cast<QDialog*>(dialog)->accept();
  };
  QTimer::singleShot(0, poll);
  f.Child<QPushButton>("SaveBtn")->click();
  return seen;
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A saved file with its creation date ("yyyy-mm-dd" after the ICRD tag and size) blanked.
QByteArray WithoutDate(QByteArray file) {
  const qsizetype tag = file.indexOf("ICRD");
  if (tag >= 0 && tag + 18 <= file.size()) file.replace(tag + 8, 10, QByteArray(10, '?'));
  return file;
}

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

  // The worked rows of the trace are the trace tests' business; here the window shows, white on
  // teal, the trace of the tone its sliders set, and nothing of the previous one.
  void traceOfTheDefaults() {
    WindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    const QImage& surface = f.window->PaintBox()->Surface();
    QCOMPARE(surface.size(), QSize(256, 160));
    QCOMPARE(f.window->Session().Trace().Points, TraceOf({256, {{1, 50}}}));
    CheckShowsTrace(surface, f.window->Session().Trace().Points);
    // What the window shows is the surface: the positive peak and the pixel below it.
    const QImage shown =
        f.window->PaintBox()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.pixel(43, 40), kWhitePixel);
    QCOMPARE(shown.pixel(43, 41), kTealPixel);
  }

  void traceFollowsChanges_data() {
    QTest::addColumn<QString>("bar");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("freq");
    QTest::addColumn<QList<QPoint>>("levels");  // (harmonic index, level)
    QTest::newRow("all levels 0") << "TrackBar1" << 100 << 256 << QList<QPoint>{};
    QTest::newRow("0.5 times added")
        << "TrackBar05" << 50 << 256 << QList<QPoint>{{-1, 50}, {1, 50}};
    QTest::newRow("3 times added") << "TrackBar3" << 20 << 256 << QList<QPoint>{{1, 50}, {3, 80}};
    QTest::newRow("1.5倍 added to the base")
        << "TrackBar15" << 50 << 256 << QList<QPoint>{{0, 50}, {1, 50}};
    QTest::newRow("1280 Hz") << "BaseFreqBar" << 1024 << 1280 << QList<QPoint>{{1, 50}};
  }
  void traceFollowsChanges() {
    QFETCH(QString, bar);
    QFETCH(int, position);
    QFETCH(int, freq);
    QFETCH(QList<QPoint>, levels);
    WindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.window->findChild<TTrackBar*>(bar)->setValue(position);
    QCoreApplication::processEvents();
    testsupport::Tone tone{freq, {}};
    for (QPoint l : levels) tone.levels.emplace_back(l.x(), l.y());
    QCOMPARE(f.window->Session().Trace().Points, TraceOf(tone));
    CheckShowsTrace(f.window->PaintBox()->Surface(), f.window->Session().Trace().Points);
  }

  // The trace area paints when asked and when the table changes, never on its own.
  void traceRepaintsOnlyWhenNeeded() {
    WindowFixture f;
    PaintCounter counter;
    f.window->PaintBox()->installEventFilter(&counter);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    // The first showing may paint more than once; it is over once no paint has come for a while.
    TRY_VERIFY(counter.paints > 0);
    QVERIFY(counter.WaitUntilQuiet());

    counter.paints = 0;
    QTest::qWait(400);
    QCOMPARE(counter.paints, 0);

    f.Child<TTrackBar>("TrackBar3")->setValue(20);
    TRY_VERIFY(counter.paints > 0);
    QVERIFY(counter.WaitUntilQuiet());
    QCOMPARE(counter.paints, 1);
    CheckShowsTrace(f.window->PaintBox()->Surface(), TraceOf({256, {{1, 50}, {3, 80}}}));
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

  // A left click in the channel beside the thumb moves it one page toward the click under every
  // style: under those Qt has here, and under one that sets the thumb where the left button
  // clicks, as some desktops' styles do.
  void channelClickPagesUnderEveryStyle_data() {
    QTest::addColumn<QString>("style");
    for (const QString& key : QStyleFactory::keys()) QTest::newRow(qPrintable(key)) << key;
    QTest::newRow("left click sets the thumb") << QString();
  }
  void channelClickPagesUnderEveryStyle() {
    QFETCH(QString, style);
    WindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    auto* level = f.Child<TTrackBar>("TrackBar1");
    auto* base = f.Child<TTrackBar>("BaseFreqBar");
    for (TTrackBar* bar : {level, base}) {
      auto* proxy = qobject_cast<QProxyStyle*>(bar->style());
      QVERIFY(proxy);
      proxy->setBaseStyle(style.isEmpty() ? new LeftClickSetsTheThumb
                                          : QStyleFactory::create(style));
    }
    base->setValue(500);  // room on both sides

    // Level 50 is position 50 of 0 (top, level 100) to 100 (bottom, level 0).
    ClickBesideTheThumb(level, +1);
    QCOMPARE(level->value(), 55);
    QCOMPARE(f.Text("Label1"), QStringLiteral("45"));
    QCOMPARE(f.window->Synth().Amp[1], 45);
    ClickBesideTheThumb(level, -1);
    ClickBesideTheThumb(level, -1);
    QCOMPARE(level->value(), 45);
    QCOMPARE(f.Text("Label1"), QStringLiteral("55"));

    ClickBesideTheThumb(base, +1);
    QCOMPARE(base->value(), 520);
    QCOMPARE(f.Text("Label0"), QStringLiteral("776 Hz"));
    QCOMPARE(f.window->Synth().BaseFreq, 776);
    ClickBesideTheThumb(base, -1);
    ClickBesideTheThumb(base, -1);
    QCOMPARE(base->value(), 480);
    QCOMPARE(f.Text("Label0"), QStringLiteral("736 Hz"));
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
    TRY_COMPARE(f.device->HeldBy(f.window->Engine().FWaveOut()), std::size_t{2});  // streaming
    QCOMPARE(f.PlayCaption(), QStringLiteral("Stop"));
    slider->setFocus();
    if (key >= 0) {
      QTest::keyClick(slider, Qt::Key(key));
    } else {
      slider->setSliderDown(true);
      slider->setSliderDown(false);
    }
    QCOMPARE(changes.count(), 1);
    QVERIFY(!f.window->Engine().Playing());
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
    TRY_COMPARE(f.device->HeldBy(f.window->Engine().FWaveOut()), std::size_t{2});
    QTest::keyClick(f.window.get(), Qt::Key_X, Qt::AltModifier);
    TRY_VERIFY(!f.window->isVisible());
    // Closing stopped the tone and closed the device first.
    QVERIFY(!f.window->Engine().Playing());
    QVERIFY(f.window->Engine().ShutOff());
    QCOMPARE(f.window->Engine().FWaveOut(), HWAVEOUT{0});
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
    QVERIFY(!f.window->Engine().Playing());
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
    TRY_COMPARE(f.device->HeldBy(f.window->Engine().FWaveOut()), std::size_t{2});

    const SaveDialogSeen seen = SaveThroughTheDialog(f, dir.filePath(QStringLiteral("tone")));
    QVERIFY(seen.shown);
    QVERIFY(!seen.wasPlaying);
    QCOMPARE(f.PlayCaption(), QStringLiteral("Start"));
    QCOMPARE(seen.filters, QStringList{QStringLiteral("wavfiles (*.wav)")});
    QCOMPARE(seen.suffix, QStringLiteral("wav"));
    QVERIFY(!seen.confirmsOverwrite);
    QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("tone.wav"))).size(), 34514);
    QVERIFY(!f.window->Engine().Playing());
  }

  // The slider headed "1.5倍" adds to the term at the base frequency: with only it at 50 the
  // saved file is the one of only "基本" at 50 (the defaults), byte for byte, dates aside.
  void sliderHeadedOneAndAHalfSavesTheBaseTermsFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QVERIFY(SaveThroughTheDialog(f, dir.filePath(QStringLiteral("base"))).shown);
    f.Child<TTrackBar>("TrackBar15")->setValue(50);
    f.Child<TTrackBar>("TrackBar1")->setValue(100);
    QCOMPARE(f.Text("Label15"), QStringLiteral("50"));
    QCOMPARE(f.Text("Label1"), QStringLiteral("0"));
    QVERIFY(SaveThroughTheDialog(f, dir.filePath(QStringLiteral("other"))).shown);

    const QByteArray base = WithoutDate(ReadAll(dir.filePath(QStringLiteral("base.wav"))));
    const QByteArray other = WithoutDate(ReadAll(dir.filePath(QStringLiteral("other.wav"))));
    QCOMPARE(base.size(), 34514);
    QCOMPARE(other, base);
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
