// Every text a session report becomes, word for word: the session and the engine are tested on
// what they report, these on what the user reads.
#include "desktop/usertexts.h"

#include <QtTest>
#include <cerrno>
#include <system_error>

using Kind = SessionView::Warning::Kind;
// Lets Kind be stored in a QVariant, which the data table needs for its column and QFETCH.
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

  // Qt Test runs this before warnings() and then calls that once per row. Column names and types
  // must match the QFETCH lines there, and each row must supply its values in this order.
  void warnings_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<uint>("result");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    // Taken from the same category as the error code built in warnings(), so the expected text
    // follows the C library's own wording.
    const QString reason = QString::fromStdString(std::generic_category().message(ENOENT));
    // Typed as uint because a row's values must have exactly the column's type; the braces around
    // the other result codes do the same.
    const uint none = MMSYSERR_NOERROR;
    // The open warning is the same whatever the device answered; its reason goes to the log.
    QTest::newRow("device open") << Kind::kDeviceOpen << uint{MMSYSERR_NODRIVER} << QString() << 0
                                 << QStringLiteral("ウエーブフォームオーディオが開けません");
    QTest::newRow("prepare header") << Kind::kPrepareHeader << uint{MMSYSERR_NOMEM} << QString()
                                    << 0 << QStringLiteral("Error: WaveOutPrepareHeader");
    QTest::newRow("device lost") << Kind::kDeviceLost << uint{MMSYSERR_NODRIVER} << QString() << 0
                                 << QStringLiteral(
                                        "再生中にウエーブフォームオーディオが止まりました。\n"
                                        "サウンドデバイスとの接続が切れました。");
    // The same kind as the row above, but the result decides the second line: MMSYSERR_NODRIVER
    // reads as a lost connection, while MMSYSERR_NOMEM names the failed call with its number, 7.
    QTest::newRow("block refused") << Kind::kDeviceLost << uint{MMSYSERR_NOMEM} << QString() << 0
                                   << QStringLiteral(
                                          "再生中にウエーブフォームオーディオが止まりました。\n"
                                          "Error: WaveOutWrite (7)");
    QTest::newRow("device stalled") << Kind::kDeviceStalled << none << QString() << 0
                                    << QStringLiteral(
                                           "再生中にウエーブフォームオーディオが止まりました。\n"
                                           "サウンドデバイスが応答しません。");
    // The path and the system's reason each get a line of their own, and the non-ASCII folder name
    // must survive the conversion to a UTF-8 std::string and back.
    QTest::newRow("save") << Kind::kSave << none << QStringLiteral("/home/me/音/tone.wav") << ENOENT
                          << QStringLiteral(
                                 "音のファイルを保存できませんでした。\n/home/me/音/tone.wav\n") +
                                 reason;
    // A path that looks like a placeholder is shown as it is.
    QTest::newRow("save, %1 in the path")
        << Kind::kSave << none << QStringLiteral("/tmp/%1 %2.wav") << ENOENT
        << QStringLiteral("音のファイルを保存できませんでした。\n/tmp/%1 %2.wav\n") + reason;
  }
  void warnings() {
    QFETCH(Kind, kind);
    QFETCH(uint, result);
    QFETCH(QString, path);
    QFETCH(int, error);
    QFETCH(QString, text);
    // Rows with error 0 give an error code that means no error; only the save rows carry a real
    // one.
    const SessionView::Warning warning{kind, result, path.toStdString(),
                                       std::error_code(error, std::generic_category())};
    QCOMPARE(UserTexts::Warning(warning), text);
  }
};

// Runs with a QCoreApplication, so the texts can be tested without a display.
QTEST_GUILESS_MAIN(UserTextsTest)
#include "usertexts_test.moc"
