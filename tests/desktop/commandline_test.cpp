// The program's command line and its start without a display, run as a user runs it.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Env = QList<std::pair<QString, QString>>;

// Outcome of one run of the program. The status stays -1 when the process had to be killed, so it
// matches none of the expected codes 0, 1 and 2.
struct Run {
  int status = -1;
  bool crashed = false;
  QString out, err;
};

// The program with no display in reach unless the case gives one.
Run Start(const QStringList& arguments, const Env& env) {
  // The child inherits the test's own environment apart from the four variables that could lead it
  // to a display or choose a Qt platform.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"}) {
    environment.remove(QLatin1String(name));
  }
  // Inserted after the removal, so a case can put back one of the four variables with its own
  // value, as the rows that set QT_QPA_PLATFORM do. An inherited variable of the same name is
  // replaced.
  for (const auto& [name, value] : env) environment.insert(name, value);
  QProcess process;
  process.setProcessEnvironment(environment);
  // The SYNTHSOUND variable holds the path of the program to test. The arguments go as a list with
  // no shell between, so each entry arrives as one word.
  process.start(qEnvironmentVariable("SYNTHSOUND"), arguments);
  Run run;
  // False after 60 seconds, but also when the program could not be started at all. Both count as
  // crashed, so a wrong SYNTHSOUND path fails at the first check of each test.
  if (!process.waitForFinished(60000)) {
    process.kill();
    // Waits for the killed process to end, so that the QProcess is not destroyed while its child
    // still runs.
    process.waitForFinished();
    run.crashed = true;
    return run;
  }
  // The exit code means something only after a normal exit, which is why the tests check crashed
  // before status.
  run.crashed = process.exitStatus() == QProcess::CrashExit;
  run.status = process.exitCode();
  run.out = QString::fromUtf8(process.readAllStandardOutput());
  run.err = QString::fromUtf8(process.readAllStandardError());
  return run;
}

// Empty parts are dropped, so the newline that ends the output adds no entry: "a\n" gives one
// line, not two. Blank lines inside the output vanish too.
QStringList Lines(const QString& text) {
  return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

class CommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  // The two answers: on standard output, status 0, no display needed.
  void answers_data() {
    QTest::addColumn<QStringList>("arguments");
    // The alias is needed as well as short: the comma inside the pair's type would split the
    // argument of the QFETCH macro.
    QTest::addColumn<Env>("env");
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("--help") << QStringList{"--help"} << Env{}
                            << QStringLiteral("Usage: synthsound [--help | --version]");
    // With xcb asked for and no DISPLAY, starting Qt's GUI would fail, so this row passes only if
    // the answer comes before that.
    QTest::newRow("--help with Qt told to use X")
        << QStringList{"--help"} << Env{{"QT_QPA_PLATFORM", "xcb"}}
        << QStringLiteral("Usage: synthsound [--help | --version]");
    QTest::newRow("--version") << QStringList{"--version"} << Env{}
                               << QStringLiteral("synthsound (音の合成) " SYNTH_VERSION);
    // Repeating a switch is accepted, and the answer starts with the same line as for one.
    QTest::newRow("--version twice") << QStringList{"--version", "--version"} << Env{}
                                     << QStringLiteral("synthsound (音の合成) " SYNTH_VERSION);
  }
  void answers() {
    QFETCH(QStringList, arguments);
    QFETCH(Env, env);
    QFETCH(QString, firstLine);
    const Run run = Start(arguments, env);
    QVERIFY(!run.crashed);
    QCOMPARE(run.status, 0);
    // value(0) gives an empty string when nothing was printed, so the comparison fails with a
    // message instead of indexing past the end.
    QCOMPARE(Lines(run.out).value(0), firstLine);
    QCOMPARE(run.err, QString());
    if (arguments.first() == QLatin1String("--help")) {
      QVERIFY(run.out.contains(QLatin1String("--version")));
    }
  }

  // Qt's own switches and unknown words: one line naming the word, the usage, status 2.
  void refusals_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("-reverse") << QStringList{"-reverse"}
                              << QStringLiteral("synthsound: unknown option '-reverse'");
    // The message names the switch, not the word after it: the first word that is not understood
    // is the one reported.
    QTest::newRow("-style") << QStringList{"-style", "fusion"}
                            << QStringLiteral("synthsound: unknown option '-style'");
    QTest::newRow("-platform") << QStringList{"-platform", "offscreen"}
                               << QStringLiteral("synthsound: unknown option '-platform'");
    QTest::newRow("unknown long option")
        << QStringList{"--verbose"} << QStringLiteral("synthsound: unknown option '--verbose'");
    QTest::newRow("a word") << QStringList{"tone.wav"}
                            << QStringLiteral("synthsound: unexpected argument 'tone.wav'");
    // A valid switch in front does not hide a later bad one. As standard output must stay empty,
    // the whole line has to be checked before the help is printed.
    QTest::newRow("after --help") << QStringList{"--help", "-reverse"}
                                  << QStringLiteral("synthsound: unknown option '-reverse'");
  }
  void refusals() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, firstLine);
    // No display is given here either, so status 2 instead of 1 shows that the arguments are
    // judged before the display is looked for.
    const Run run = Start(arguments, {});
    QVERIFY(!run.crashed);
    QCOMPARE(run.status, 2);
    QCOMPARE(run.out, QString());
    const QStringList lines = Lines(run.err);
    QCOMPARE(lines.value(0), firstLine);
    QCOMPARE(lines.value(1), QStringLiteral("Usage: synthsound [--help | --version]"));
  }

  // No display in reach: one line on standard error and status 1, not Qt's abort.
  void noDisplay_data() {
    QTest::addColumn<Env>("env");
    // Text the error line must contain, so that the user learns which display or variable was
    // tried.
    QTest::addColumn<QString>("mentions");
    QTest::newRow("nothing set") << Env{} << QStringLiteral("DISPLAY");
    QTest::newRow("X display gone") << Env{{"DISPLAY", ":32761"}} << QStringLiteral(":32761");
    QTest::newRow("X asked for, none set")
        << Env{{"QT_QPA_PLATFORM", "xcb"}} << QStringLiteral("DISPLAY is not set");
    QTest::newRow("Wayland display gone")
        << Env{{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "no-such-wayland"}}
        << QStringLiteral("no-such-wayland");
    // Wayland stands first in the platform list, and its display is the one the message must name.
    // In the next row no platform is asked for, and the X display must be named.
    QTest::newRow("Wayland then X, both gone") << Env{{"QT_QPA_PLATFORM", "wayland;xcb"},
                                                      {"WAYLAND_DISPLAY", "no-such-wayland"},
                                                      {"DISPLAY", ":32761"}}
                                               << QStringLiteral("no-such-wayland");
    QTest::newRow("session with both gone")
        << Env{{"WAYLAND_DISPLAY", "no-such-wayland"}, {"DISPLAY", ":32761"}}
        << QStringLiteral(":32761");
  }
  void noDisplay() {
    QFETCH(Env, env);
    QFETCH(QString, mentions);
    QTemporaryDir runtime;  // an empty runtime directory: no compositor socket in it
    QVERIFY(runtime.isValid());
    // XDG_RUNTIME_DIR is not among the variables Start removes, so it is overridden here, for this
    // row's copy of env. The directory lives until the test returns, after the program has ended.
    env.append({QStringLiteral("XDG_RUNTIME_DIR"), runtime.path()});
    const Run run = Start({}, env);
    QVERIFY(!run.crashed);
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QString());
    const QStringList lines = Lines(run.err);
    // This must come before lines[0]: a failed QCOMPARE leaves the test, so an empty list is never
    // indexed.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith(QLatin1String("synthsound: ")), qPrintable(lines[0]));
    QVERIFY2(lines[0].contains(mentions), qPrintable(lines[0]));
  }

  // Qt fails to start although the check let it try (here a platform it has no plugin for):
  // status 1 and a last line of the program's, not an abort.
  void platformFailsAfterTheCheck() {
    const Run run = Start({}, {{"QT_QPA_PLATFORM", "no-such-platform"}});
    QVERIFY(!run.crashed);
    QCOMPARE(run.status, 1);
    // Only the last line is compared, because Qt may write messages of its own before it.
    const QStringList lines = Lines(run.err);
    QVERIFY(!lines.isEmpty());
    QVERIFY2(lines.last().startsWith(QLatin1String("synthsound: cannot open the window: ")),
             qPrintable(run.err));
  }
};

// Without a GUI application the test itself needs no display; only the programs it starts deal
// with one.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "commandline_test.moc"
