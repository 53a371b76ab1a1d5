// The program's end. The built program, closed from its menu or by its window's close button,
// ends at once with exit code 0; it runs under Xvfb on a private session bus where this test
// holds a player's name, and the test acts as the user and the window manager. And in this
// process, on the real speech engine: closing the window while the timer runs and speech is
// queued ends without waiting for the speech.
#include "platform/sapi/SpeechEngine.h"
#include "player/PlayerLink.h"
#include "speech/SpeechLink.h"
#include "support/services/PulseServer.h"
#include "support/services/XServer.h"
#include "support/doubles/ScriptedPlayer.h"
#include "support/TestMain.h"
#include "ui/Program.h"
#include "ui/Unit1.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QProcess>

class ProgramEndTest : public QObject {
    Q_OBJECT

    XServer xserver_;
    testsupport::PulseServer sound_; // the program lists its voices through the sound server

    // What a window manager sends when the user presses a window's close button.
    static bool SendCloseRequest(const QString& window)
    {
        return QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys
from Xlib import X, display, protocol
d = display.Display()
w = d.create_resource_object('window', int(sys.argv[1]))
close = protocol.event.ClientMessage(window=w, client_type=d.intern_atom('WM_PROTOCOLS'),
    data=(32, [d.intern_atom('WM_DELETE_WINDOW'), X.CurrentTime, 0, 0, 0]))
w.send_event(close, event_mask=X.NoEventMask)
d.flush()
)"), window}) == 0;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(sound_.Start(&error), qPrintable(error));
        QVERIFY(QDBusConnection::sessionBus().registerService(QStringLiteral("org.mpris.MediaPlayer2.kavenortest")));
        QVERIFY2(xserver_.Start(&error), qPrintable(error));
    }

    void closedProgramEndsAtOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Program > Konec from the keyboard") << "menu";
        QTest::newRow("close button") << "close button";
    }
    void closedProgramEndsAtOnce()
    {
        QFETCH(QString, how);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../kavenor"));
        QVERIFY(program.waitForStarted());

        // The main window, not a message box of the same title.
        QString window;
        QTRY_VERIFY2_WITH_TIMEOUT(
            [&] {
                for (const QString& w : VisibleWindows(QStringLiteral("Kavenor")))
                    if (WindowGeometry(w).contains(QStringLiteral("544x375")))
                        window = w;
                return !window.isEmpty();
            }(),
            qPrintable(QString::fromUtf8(program.readAllStandardError())), 20000);

        // Timed from the first key: Alt+P opens the menu, K 300 ms later picks "Konec".
        QElapsedTimer clock;
        clock.start();
        if (how == "menu") {
            QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                                       {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window,
                                        QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("300"),
                                        QStringLiteral("alt+p"), QStringLiteral("k")}),
                     0);
        } else {
            QVERIFY(SendCloseRequest(window));
        }

        const bool ended = program.waitForFinished(10000);
        qInfo("ended %lld ms after the first key or the close request", clock.elapsed());
        QVERIFY2(ended, qPrintable(QString::fromUtf8(program.readAllStandardError())));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    void queuedSpeechIsNotWaitedFor()
    {
        sapi::RegisterSpeechEngine();
        ScriptedPlayerClass player(player::PlayerClassName);
        QVERIFY(ui::StartUp());
        QVERIFY(ui::Form1->hlaslist->Count() > 0);
        speech::SelectVoice();
        for (int i = 0; i < 20; ++i)
            speech::SpeakText("Toto je dlouhá věta, kterou hlas nestihne dočíst dřív, než okno zavřete.");
        ui::PendingCue = {0x7FFFFFFF, "Ahoj"}; // never due: the timer ticks on
        ui::Form1->Timer->SetEnabled(true);
        QTest::qWait(300);

        ui::Form1->Konec1->Action()->trigger();
        QVERIFY(!ui::Form1->isVisible());
        QElapsedTimer clock;
        clock.start();
        ui::End();
        const qint64 took = clock.elapsed();
        qInfo("the end took %lld ms with speech queued", took);
        // The queue holds minutes of speech; a bound far above the expected tens of
        // milliseconds still tells waiting for it apart on a loaded machine.
        QVERIFY2(took < 5000, qPrintable(QString::number(took)));
        QVERIFY(!ui::Form1);
    }
};

KAVENOR_TEST_MAIN_ON_PRIVATE_BUS(ProgramEndTest)
#include "tst_program_end.moc"
