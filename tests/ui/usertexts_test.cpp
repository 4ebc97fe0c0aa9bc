// Every text a session report becomes, word for word: the session and the engine are tested on
// what they report, these on what the user reads.
#include "ui/usertexts.h"

#include <QtTest>
#include <cerrno>
#include <system_error>

using Kind = SessionView::Warning::Kind;
Q_DECLARE_METATYPE(Kind)

class UserTextsTest : public QObject {
  Q_OBJECT

 private slots:
  void captionsTitleAndFilter() {
    QCOMPARE(UserTexts::PlayCaption(false), QStringLiteral("Start"));
    QCOMPARE(UserTexts::PlayCaption(true), QStringLiteral("Stop"));
    QCOMPARE(UserTexts::WarningTitle(), QStringLiteral("警告"));
    QCOMPARE(UserTexts::SaveFilter(), QStringLiteral("wavfiles (*.wav)"));
  }

  void warnings_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    const QString reason = QString::fromStdString(std::generic_category().message(ENOENT));
    QTest::newRow("device open") << Kind::kDeviceOpen << QString() << 0
                                 << QStringLiteral("ウエーブフォームオーディオが開けません");
    QTest::newRow("prepare header")
        << Kind::kPrepareHeader << QString() << 0 << QStringLiteral("Error: WaveOutPrepareHeader");
    QTest::newRow("save") << Kind::kSave << QStringLiteral("/home/me/音/tone.wav") << ENOENT
                          << QStringLiteral(
                                 "音のファイルを保存できませんでした。\n/home/me/音/tone.wav\n") +
                                 reason;
    // A path that looks like a placeholder is shown as it is.
    QTest::newRow("save, %1 in the path")
        << Kind::kSave << QStringLiteral("/tmp/%1 %2.wav") << ENOENT
        << QStringLiteral("音のファイルを保存できませんでした。\n/tmp/%1 %2.wav\n") + reason;
  }
  void warnings() {
    QFETCH(Kind, kind);
    QFETCH(QString, path);
    QFETCH(int, error);
    QFETCH(QString, text);
    const SessionView::Warning warning{kind, MMSYSERR_NOERROR, path.toStdString(),
                                       std::error_code(error, std::generic_category())};
    QCOMPARE(UserTexts::Warning(warning), text);
  }
};

QTEST_GUILESS_MAIN(UserTextsTest)
#include "usertexts_test.moc"
