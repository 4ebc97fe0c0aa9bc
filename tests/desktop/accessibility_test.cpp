// What a screen reader finds in the window, through Qt's accessibility interfaces: every control
// named and with its role, the sliders' values as the window shows them (levels, hertz).
#include <QAccessible>
#include <QtTest>

#include "windowfixture.h"

namespace {

QAccessibleInterface* Of(QObject* object) {
  return QAccessible::queryAccessibleInterface(object);
}

// The interfaces of the window's descendants, depth first.
void Collect(QAccessibleInterface* node, QList<QAccessibleInterface*>& all) {
  for (int i = 0; i < node->childCount(); ++i) {
    QAccessibleInterface* child = node->child(i);
    if (!child) continue;
    all << child;
    Collect(child, all);
  }
}

}  // namespace

class AccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  // Each level slider: named by the heading above it, its value the level, not the position.
  void levelSliders_data() {
    QTest::addColumn<QString>("bar");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("levelLabel");
    QTest::newRow("0.5") << "TrackBar05"
                         << "Label45"
                         << "Label05";
    QTest::newRow("1.5") << "TrackBar15"
                         << "Label35"
                         << "Label15";
    QTest::newRow("1") << "TrackBar1"
                       << "Label21"
                       << "Label1";
    QTest::newRow("2") << "TrackBar2"
                       << "Label22"
                       << "Label2";
    QTest::newRow("3") << "TrackBar3"
                       << "Label23"
                       << "Label3";
    QTest::newRow("4") << "TrackBar4"
                       << "Label24"
                       << "Label4";
    QTest::newRow("5") << "TrackBar5"
                       << "Label25"
                       << "Label5";
    QTest::newRow("6") << "TrackBar6"
                       << "Label26"
                       << "Label6";
    QTest::newRow("7") << "TrackBar7"
                       << "Label27"
                       << "Label7";
    QTest::newRow("8") << "TrackBar8"
                       << "Label28"
                       << "Label8";
  }
  void levelSliders() {
    QFETCH(QString, bar);
    QFETCH(QString, heading);
    QFETCH(QString, levelLabel);
    WindowFixture f;
    auto* slider = f.window->findChild<TTrackBar*>(bar);
    QAccessibleInterface* a = Of(slider);
    QVERIFY(a);
    QCOMPARE(a->role(), QAccessible::Slider);
    QCOMPARE(a->text(QAccessible::Name), f.Child<QLabel>(qPrintable(heading))->text());
    QVERIFY(!a->text(QAccessible::Description).isEmpty());
    // The heading is the slider's label for assistive technology too.
    const auto labels = a->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().first->object(), f.window->findChild<QLabel*>(heading));

    QAccessibleValueInterface* value = a->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->minimumValue().toInt(), 0);
    QCOMPARE(value->maximumValue().toInt(), 100);
    QCOMPARE(value->minimumStepSize().toInt(), 1);
    const int level = f.window->Synth().Amp[slider->Tag];
    QCOMPARE(value->currentValue().toInt(), level);
    QCOMPARE(a->text(QAccessible::Value), f.Text(qPrintable(levelLabel)));

    // The user moves the thumb near the top: a high level.
    slider->setValue(20);
    QCOMPARE(value->currentValue().toInt(), 80);
    QCOMPARE(a->text(QAccessible::Value), QStringLiteral("80"));
    // A screen reader sets a level: the slider, the figure and the tone follow.
    value->setCurrentValue(35);
    QCOMPARE(slider->value(), 65);
    QCOMPARE(f.Text(qPrintable(levelLabel)), QStringLiteral("35"));
    QCOMPARE(f.window->Synth().Amp[slider->Tag], 35);
    QCOMPARE(value->currentValue().toInt(), 35);
  }

  void baseFrequencySliderInHertz() {
    WindowFixture f;
    auto* slider = f.Child<TTrackBar>("BaseFreqBar");
    QAccessibleInterface* a = Of(slider);
    QVERIFY(a);
    QCOMPARE(a->role(), QAccessible::Slider);
    QCOMPARE(a->text(QAccessible::Name), f.Text("Label19"));
    QCOMPARE(a->text(QAccessible::Description), QStringLiteral("256〜1280 Hz"));
    QAccessibleValueInterface* value = a->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->minimumValue().toInt(), f.window->Synth().MinFreq);
    QCOMPARE(value->maximumValue().toInt(), f.window->Synth().MinFreq + slider->maximum());
    QCOMPARE(value->currentValue().toInt(), f.window->Synth().BaseFreq);
    QCOMPARE(a->text(QAccessible::Value), f.Text("Label0"));
    value->setCurrentValue(1000);
    QCOMPARE(f.window->Synth().BaseFreq, 1000);
    QCOMPARE(f.Text("Label0"), QStringLiteral("1000 Hz"));
    QCOMPARE(a->text(QAccessible::Value), QStringLiteral("1000 Hz"));
  }

  // Buttons by their text (the mnemonic's marker dropped), the close button with its shortcut.
  void buttons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shortcut");
    QTest::newRow("PlayBtn") << "PlayBtn"
                             << "Start"
                             << "";
    QTest::newRow("SaveBtn") << "SaveBtn"
                             << "音を保存"
                             << "";
    QTest::newRow("CloseBtn")
        << "CloseBtn"
        << "閉じる(X)" << QKeySequence(Qt::ALT | Qt::Key_X).toString(QKeySequence::NativeText);
  }
  void buttons() {
    QFETCH(QString, button);
    QFETCH(QString, name);
    QFETCH(QString, shortcut);
    WindowFixture f;
    QAccessibleInterface* a = Of(f.window->findChild<QPushButton*>(button));
    QVERIFY(a);
    QCOMPARE(a->role(), QAccessible::Button);
    QCOMPARE(a->text(QAccessible::Name), name);
    QAccessibleActionInterface* actions = a->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    QStringList keys = actions->keyBindingsForAction(QAccessibleActionInterface::pressAction());
    keys.removeAll(QString());  // a button without a shortcut lists an empty one
    if (shortcut.isEmpty()) {
      QVERIFY2(keys.isEmpty(), qPrintable(keys.join(QLatin1Char(' '))));
    } else {
      QVERIFY2(keys.contains(shortcut), qPrintable(keys.join(QLatin1Char(' '))));
    }
  }

  void traceAreaDescribed() {
    WindowFixture f;
    QAccessibleInterface* a = Of(f.window->PaintBox());
    QVERIFY(a);
    QCOMPARE(a->role(), QAccessible::Graphic);
    QVERIFY(!a->text(QAccessible::Name).isEmpty());
    QVERIFY(!a->text(QAccessible::Description).isEmpty());
  }

  // Whatever can take the focus has a name and a role of its own; the window is a window named
  // by its title.
  void everyControlNamed() {
    WindowFixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QAccessibleInterface* window = Of(f.window.get());
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("音の合成"));
    // The panels only group: no name, nothing a screen reader would call a window or frame.
    for (const char* name : {"Panel1", "Panel2", "Panel3"}) {
      QCOMPARE(Of(f.Child<QWidget>(name))->role(), QAccessible::Pane);
    }
    QList<QAccessibleInterface*> all;
    Collect(window, all);
    int focusable = 0;
    for (QAccessibleInterface* a : all) {
      if (!a->state().focusable) continue;
      ++focusable;
      const QString what = a->object()->objectName();
      QVERIFY2(!a->text(QAccessible::Name).isEmpty(), qPrintable(what));
      QVERIFY2(a->role() == QAccessible::Slider || a->role() == QAccessible::Button,
               qPrintable(what));
    }
    QCOMPARE(focusable, 14);  // ten levels, the frequency, three buttons
  }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
