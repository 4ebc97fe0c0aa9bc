// Qt's own texts follow the user's language (the save dialog's title and buttons), while the
// program's own texts stay as they are.
#include "desktop/qttranslation.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QTranslator>
#include <QtTest>
#include <functional>

#include "windowfixture.h"

namespace {

// One character in the range is enough, so a Japanese button text with a Latin mnemonic counts.
// Empty text and Latin text, German umlauts included, do not.
bool HasJapanese(const QString& text) {
  for (QChar c : text) {
    if (c.unicode() >= 0x3040 && c.unicode() <= 0x9FFF) return true;  // kana and kanji
  }
  return false;
}

// The title and button texts of the save dialog the window opens, which is then cancelled.
QStringList SaveDialogTexts(WindowFixture& f) {
  QStringList texts;
  // Runs from the event loop while the click below is still in progress, and tries again every 10
  // ms until a file dialog is the active modal widget. It holds references to this function's
  // locals, so the click must not return before the dialog is closed.
  std::function<void()> poll = [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      QTimer::singleShot(10, poll);
      return;
    }
    texts << dialog->windowTitle();
    for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons()) {
      texts << button->text();
    }
    dialog->reject();
  };
  // Set before the click, since nothing after the click runs until the dialog is gone.
  QTimer::singleShot(0, poll);
  f.Child<QPushButton>("SaveBtn")->click();
  return texts;
}

}  // namespace

class QtTranslationTest : public QObject {
  Q_OBJECT

 private slots:
  void followsTheLocale_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("translated");
    QTest::addColumn<bool>("japanese");
    QTest::newRow("Japanese") << "ja_JP" << true << true;
    QTest::newRow("German") << "de_DE" << true << false;
    QTest::newRow("English") << "en_US" << false << false;
  }
  void followsTheLocale() {
    QFETCH(QString, locale);
    QFETCH(bool, translated);
    QFETCH(bool, japanese);
    // Installed before any window exists, so that Qt's texts are looked up in this language from
    // the start. A null result means no translation, which is what the English row expects.
    QTranslator* translator = InstallQtTranslation(*qApp, QLocale(locale));
    QCOMPARE(translator != nullptr, translated);
    {
      // The block destroys this window before the second fixture is made and before the translator
      // is deleted.
      WindowFixture f;
      f.window->show();
      QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
      const QStringList dialog = SaveDialogTexts(f);
      QVERIFY(dialog.size() >= 3);  // title, save, cancel
      for (const QString& text : dialog) {
        // Works in both directions: for ja_JP every text must have Japanese characters, for de_DE
        // and en_US none may.
        QVERIFY2(HasJapanese(text) == japanese, qPrintable(dialog.join(QLatin1String(" | "))));
      }
      // Tells German from English, which the check above cannot: an untranslated title would still
      // be "Save As".
      QCOMPARE(dialog.first() != QLatin1String("Save As"), translated);

      // The program's own texts are the same in every language.
      QCOMPARE(f.window->windowTitle(), QStringLiteral("音の合成"));
      QCOMPARE(f.PlayCaption(), QStringLiteral("Start"));
      QCOMPARE(f.Child<QPushButton>("SaveBtn")->text(), QStringLiteral("音を保存"));
      QCOMPARE(f.Child<QPushButton>("CloseBtn")->text(), QStringLiteral("閉じる(&X)"));
      QCOMPARE(f.Text("Label19"), QStringLiteral("基本振動数"));
    }
    {
      // The second window cannot open its audio, so pressing play brings up the program's warning,
      // whose title and text must also stay Japanese under every locale.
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
    }
    // The test owns the translator. It is removed so that the next row does not start with this
    // row's language.
    if (translator) {
      QCoreApplication::removeTranslator(translator);
      delete translator;
    }
  }
};

QTEST_MAIN(QtTranslationTest)
#include "qttranslation_test.moc"
