// The program itself on a desktop with no player and no player program: it tells the user and
// ends with exit code 0, its main window never shown. Runs the built program under Xvfb on a
// private session bus, with its player program's path mapped to a missing file whatever this
// machine has installed there, and closes the message box as a user would.
#include "support/TestMain.h"

#include "player/PlayerLink.h"
#include "support/services/ChildProcesses.h"
#include "support/services/PulseServer.h"
#include "support/services/XServer.h"

#include <QProcess>
#include <QTemporaryDir>

class EarlyEndTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    XServer xserver_;
    testsupport::PulseServer sound_; // voices load before the player is looked for

private slots:
    void initTestCase()
    {
        QVERIFY(folder_.isValid());
        QString error;
        QVERIFY2(sound_.Start(&error), qPrintable(error));
        QVERIFY2(xserver_.Start(&error), qPrintable(error));
    }

    void noPlayerTellsTheUserAndEndsWithoutTheMainWindow()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        const QString playerProgram = QString::fromUtf8(player::PlayerProgramPath);
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TEST_PATH_MAP_LIBRARY));
        environment.insert(QStringLiteral("KAVENOR_TEST_PATH_MAP"),
                           playerProgram + QLatin1Char('=') + folder_.filePath(QStringLiteral("absent")));
        QProcess program;
        program.setProcessEnvironment(environment);
        testsupport::EndWithTest(program);
        program.start(QStringLiteral(KAVENOR_PROGRAM));
        QVERIFY(program.waitForStarted());
        // Everything the program has written to its standard error stream so far.
        QByteArray said;
        const auto Said = [&] { return (said += program.readAllStandardError()).constData(); };

        QStringList windows;
        QTRY_VERIFY2_WITH_TIMEOUT(!(windows = VisibleWindows(QStringLiteral("Kavenor"))).isEmpty(), Said(),
                                  20000);
        QTest::qWait(300);
        windows = VisibleWindows(QStringLiteral("Kavenor"));
        QCOMPARE(windows.size(), 1);
        // The message box, not the main window of 544 x 375.
        QVERIFY2(!WindowGeometry(windows.first()).contains(QStringLiteral("544x375")),
                 qPrintable(WindowGeometry(windows.first())));
        QCOMPARE(program.state(), QProcess::Running); // waits for the user

        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                                   {QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                                    windows.first(), QStringLiteral("key"), QStringLiteral("Return")}),
                 0);
        QVERIFY(program.waitForFinished(5000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        // Without the mapping, an installed player would have been started instead.
        QVERIFY2(QString::fromUtf8(Said()).contains(QStringLiteral("no player program at ") + playerProgram),
                 said.constData());
    }
};

KAVENOR_TEST_MAIN_ON_PRIVATE_BUS(EarlyEndTest)
#include "tst_early_end.moc"
