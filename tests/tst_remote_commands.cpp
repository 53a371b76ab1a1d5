// The running program reached from outside its window, as a desktop shortcut or a second terminal
// reaches it: `kavenor --silence`, `--repeat`, `--pause` and `--resume` while the built program
// reads a film's lines under Xvfb on mpv, a private bus and a PulseAudio null sink; the same
// command with no Kavenor running; a second start of Kavenor. Checked as a user would notice:
// the commands' exit codes and words, what the sink played, which window has the keyboard. And a
// bus that lets other users in: their calls are refused.
#include "support/TempFiles.h"
#include "support/services/ChildProcesses.h"
#include "support/TestMain.h"
#include "support/services/UserSession.h"
#include "support/services/XServer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <unistd.h>

using namespace std::chrono_literals;
using Clock = UserSession::Clock;

namespace {

struct Line {
    int dueMs;
    const char* text;
};

// A line that sounds for seconds, then two short ones, each due well after the one before ends.
const Line kLines[] = {
    {2000, "Potom přišel průvodčí a dlouze nám vysvětloval, proč vlak stojí a kdy asi pojede dál."},
    {9000, "Kde jsi byl celý den?"},
    {14000, "Na nádraží."},
};
constexpr int kFilmSeconds = 20;
constexpr int kCommandAfterOnsetMs = 1000;

// Bounds for a loaded two-core machine; the figures themselves are the benchmarks' business.
constexpr auto kEarly = 60ms;       // the film's clock and the sink's, as read, may differ by this
constexpr auto kLateBound = 2000ms; // a line heard this long after its due time was not on time
constexpr auto kSilenceBound = 1000ms;

std::string SubtitleFile()
{
    std::string file;
    for (const Line& line : kLines)
        file += QString::asprintf("00:00:%02d:", line.dueMs / 1000).toStdString() + line.text + "\n";
    return file;
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The window the window manager holds active, as xdotool names it; empty when none is.
QString ActiveWindow()
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
    xdotool.waitForFinished(10000);
    return QString::fromLatin1(xdotool.readAllStandardOutput()).trimmed();
}

// A session bus that lets every user in, as a shared or carelessly set up one may: its address.
QString StartOpenBus(const QTemporaryDir& folder, QProcess& daemon)
{
    QFile::setPermissions(folder.path(), QFile::permissions(folder.path()) | QFile::ExeOther | QFile::ReadOther);
    const QString config = folder.filePath(QStringLiteral("bus.conf"));
    const QString text = QStringLiteral("<busconfig>\n"
                                        "  <type>session</type>\n"
                                        "  <listen>unix:path=%1</listen>\n"
                                        "  <auth>EXTERNAL</auth>\n"
                                        "  <policy context=\"default\">\n"
                                        "    <allow user=\"*\"/>\n"
                                        "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                        "    <allow eavesdrop=\"true\"/>\n"
                                        "    <allow own=\"*\"/>\n"
                                        "  </policy>\n"
                                        "</busconfig>\n")
                             .arg(folder.filePath(QStringLiteral("bus")));
    if (!testsupport::WriteFile(config, text.toUtf8()))
        return {};
    testsupport::EndWithTest(daemon);
    daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                                 QStringLiteral("--print-address=1")});
    while (daemon.waitForReadyRead(10000) && !daemon.canReadLine()) {
    }
    return QString::fromLatin1(daemon.readLine()).trimmed();
}

// Whether a window manager has taken the display.
bool WindowManagerRuns()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    xprop.waitForFinished(10000);
    return xprop.readAllStandardOutput().contains("window id");
}

} // namespace

class RemoteCommandsTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    QString film_;
    QString subtitles_;
    std::unique_ptr<UserSession> session_;

    Clock::time_point Due(size_t line) const { return *session_->WhenFilmReached(kLines[line].dueMs); }

    // The program started, the Czech voice chosen, the lines opened and Start pressed.
    bool StartReading()
    {
        return session_->Start(film_) && session_->Launch(folder_.path()) && session_->SelectCzechVoice() &&
               session_->OpenSubtitles(subtitles_) && session_->PressStart();
    }

    void ListenUntilFilmAt(int filmMs)
    {
        for (int waited = 0; !session_->WhenFilmReached(filmMs) && waited < 60000; waited += 20)
            session_->Listen(20);
    }

    // The first sound from a line's due time on, waited for.
    std::optional<UserSession::Sound> WaitForLine(size_t line)
    {
        ListenUntilFilmAt(kLines[line].dueMs);
        if (!session_->WhenFilmReached(kLines[line].dueMs))
            return std::nullopt;
        std::optional<UserSession::Sound> heard;
        for (int waited = 0; !(heard = session_->FirstSoundFrom(Due(line) - kEarly)) && waited < 10000; waited += 20)
            session_->Listen(20);
        return heard;
    }

    // Until the sink has played nothing for a second.
    void ListenUntilQuiet()
    {
        for (int waited = 0; waited < 20000; waited += 50) {
            session_->Listen(50);
            const std::vector<UserSession::Sound> sounds = session_->Sounds();
            if (sounds.empty() || Clock::now() - sounds.back().end > 1s)
                return;
        }
    }

    // `kavenor OPTION` from a second terminal; the moment it ended, none unless it ended with 0.
    std::optional<Clock::time_point> Command(const QString& option, QString* output)
    {
        const std::optional<int> exitCode = session_->RunProgramAgain({option}, output);
        if (exitCode != 0)
            return std::nullopt;
        return Clock::now();
    }

    double HeardMsBetween(Clock::time_point from, Clock::time_point to) const
    {
        double total = 0;
        for (const UserSession::Sound& sound : session_->Sounds())
            if (sound.start >= from && sound.start < to)
                total += Ms(std::min(sound.end, to) - sound.start);
        return total;
    }

    QString Timeline() const
    {
        QString timeline = QStringLiteral("sounds on the film's clock (ms):");
        for (const UserSession::Sound& sound : session_->Sounds())
            timeline += QString(" %1-%2").arg(session_->FilmMsAt(sound.start)).arg(session_->FilmMsAt(sound.end));
        return timeline;
    }

private slots:
    void initTestCase()
    {
        film_ = MpvPlayer::MakeFilm(folder_.path(), kFilmSeconds);
        QVERIFY2(!film_.isEmpty(), "ffmpeg made no film");
        subtitles_ = folder_.filePath(QStringLiteral("titulky.txt"));
        QVERIFY(testsupport::WriteFile(subtitles_, QByteArray::fromStdString(SubtitleFile())));
    }

    void init() { session_ = std::make_unique<UserSession>(); }
    void cleanup() { session_.reset(); }

    void commandWithNoKavenorRunningFailsAndSaysSo_data()
    {
        QTest::addColumn<QString>("option");
        for (const char* option : {"--silence", "--repeat", "--pause", "--resume"})
            QTest::newRow(option) << option;
    }
    void commandWithNoKavenorRunningFailsAndSaysSo()
    {
        QFETCH(QString, option);
        QProcess command;
        command.setProcessChannelMode(QProcess::MergedChannels);
        command.start(UserSession::Program(), {option});
        QVERIFY(command.waitForFinished(30000));
        QCOMPARE(command.exitStatus(), QProcess::NormalExit);
        QCOMPARE(command.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(command.readAll()), QStringLiteral("kavenor: Kavenor neběží.\n"));
    }

    void silenceStopsTheLineBeingSaidAndTheReadingGoesOn()
    {
        QVERIFY2(StartReading(), qPrintable(session_->Error()));
        const std::optional<UserSession::Sound> onset = WaitForLine(0);
        QVERIFY2(onset, qPrintable(Timeline()));
        session_->Listen(kCommandAfterOnsetMs);
        const Clock::time_point sent = Clock::now();
        QString output;
        const std::optional<Clock::time_point> done = Command(QStringLiteral("--silence"), &output);
        QVERIFY2(done, qPrintable(output));
        QVERIFY2(output.isEmpty(), qPrintable(output));

        const std::optional<UserSession::Sound> next = WaitForLine(1);
        ListenUntilQuiet();
        qInfo("%s; --silence sent at %d, done at %d", qPrintable(Timeline()), session_->FilmMsAt(sent),
              session_->FilmMsAt(*done));
        const std::optional<UserSession::Sound> cut = session_->FirstSoundFrom(Due(0) - kEarly);
        QVERIFY(cut);
        // The line sounded on until the command came, and then went quiet for good.
        QVERIFY2(cut->end >= sent - kEarly, qPrintable(Timeline()));
        QVERIFY2(
            cut->end - *done < kSilenceBound,
            qPrintable(QString("sound went on %1 ms after --silence; %2").arg(Ms(cut->end - *done)).arg(Timeline())));
        QVERIFY2(HeardMsBetween(cut->end + 1ms, Due(1) - kEarly) == 0, qPrintable(Timeline()));
        // As after Ctrl, the next line is said when due.
        QVERIFY2(next && next->start - Due(1) < kLateBound, qPrintable(Timeline()));
    }

    void pausedReadingSaysNothingAndResumesFromTheFilmsPosition()
    {
        QVERIFY2(StartReading(), qPrintable(session_->Error()));
        QVERIFY2(WaitForLine(0), qPrintable(Timeline()));
        session_->Listen(kCommandAfterOnsetMs);
        QString output;
        const std::optional<Clock::time_point> paused = Command(QStringLiteral("--pause"), &output);
        QVERIFY2(paused, qPrintable(output));
        // The second line falls due while the reading is paused.
        ListenUntilFilmAt(kLines[1].dueMs + 1500);
        const std::optional<Clock::time_point> resumed = Command(QStringLiteral("--resume"), &output);
        QVERIFY2(resumed, qPrintable(output));

        const std::optional<UserSession::Sound> third = WaitForLine(2);
        ListenUntilQuiet();
        qInfo("%s; paused at %d, resumed at %d", qPrintable(Timeline()), session_->FilmMsAt(*paused),
              session_->FilmMsAt(*resumed));
        const std::optional<UserSession::Sound> cut = session_->FirstSoundFrom(Due(0) - kEarly);
        QVERIFY(cut);
        QVERIFY2(cut->end - *paused < kSilenceBound, qPrintable(Timeline()));
        // Neither while paused nor once resumed: the line passed meanwhile is skipped unspoken.
        QVERIFY2(HeardMsBetween(cut->end + 1ms, Due(2) - kEarly) == 0, qPrintable(Timeline()));
        QVERIFY2(third && third->start - Due(2) < kLateBound, qPrintable(Timeline()));
    }

    void repeatSaysTheLastLineAgain()
    {
        QVERIFY2(StartReading(), qPrintable(session_->Error()));
        std::optional<UserSession::Sound> said = WaitForLine(1);
        QVERIFY2(said, qPrintable(Timeline()));
        ListenUntilQuiet();
        const Clock::time_point sent = Clock::now();
        QString output;
        const std::optional<Clock::time_point> done = Command(QStringLiteral("--repeat"), &output);
        QVERIFY2(done, qPrintable(output));
        ListenUntilQuiet();
        qInfo("%s; --repeat sent at %d", qPrintable(Timeline()), session_->FilmMsAt(sent));

        const std::optional<UserSession::Sound> again = session_->FirstSoundFrom(sent);
        QVERIFY2(again, qPrintable(Timeline()));
        QVERIFY2(!session_->WhenFilmReached(kLines[2].dueMs) || again->start < Due(2) - kEarly,
                 qPrintable(QString("nothing came before the next line; %1").arg(Timeline())));
        said = session_->FirstSoundFrom(Due(1) - kEarly);
        // That line, not the long one before it: about as long as it sounded the first time.
        const double first = Ms(said->end - said->start), repeated = Ms(again->end - again->start);
        QVERIFY2(repeated > 0.6 * first && repeated < 1.6 * first,
                 qPrintable(QString("said in %1 ms, again in %2 ms; %3").arg(first).arg(repeated).arg(Timeline())));
    }

    void callerOfAnotherUserIsRefused()
    {
        if (geteuid() != 0)
            QSKIP("calling as another user needs root");
        QTemporaryDir folder;
        QProcess daemon;
        const QString address = StartOpenBus(folder, daemon);
        QVERIFY2(!address.isEmpty(), "dbus-daemon did not start");
        QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("open"));
        QVERIFY(bus.isConnected());
        // A player's name for the program to find.
        QVERIFY(bus.registerService(QStringLiteral("org.mpris.MediaPlayer2.kavenortest")));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(folder.path());
        testsupport::EndWithTest(program);
        program.start(UserSession::Program());
        QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered(QStringLiteral("example.kavenor.Kavenor")),
                                 30000);

        // Another user's program on the same bus.
        QProcess stranger;
        stranger.setProcessChannelMode(QProcess::MergedChannels);
        stranger.start(QStringLiteral("setpriv"),
                       {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                        QStringLiteral("--clear-groups"), QStringLiteral("dbus-send"),
                        QStringLiteral("--bus=") + address, QStringLiteral("--print-reply"),
                        QStringLiteral("--dest=example.kavenor.Kavenor"), QStringLiteral("/example/kavenor/Kavenor"),
                        QStringLiteral("example.kavenor.Kavenor.Silence")});
        QVERIFY(stranger.waitForFinished(30000));
        const QString said = QString::fromUtf8(stranger.readAll());
        QVERIFY2(stranger.exitCode() != 0 && said.contains(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied")),
                 qPrintable(said));
        // The user's own command on that bus is taken.
        QProcess own;
        own.setProcessEnvironment(environment);
        own.setProcessChannelMode(QProcess::MergedChannels);
        own.start(UserSession::Program(), {QStringLiteral("--silence")});
        QVERIFY(own.waitForFinished(30000));
        QVERIFY2(own.exitCode() == 0, own.readAll().constData());

        for (QProcess* process : {&program, &daemon}) {
            process->terminate();
            process->waitForFinished();
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("open"));
    }

    void secondStartBringsTheFirstToTheFront()
    {
        QVERIFY2(session_->Start(film_), qPrintable(session_->Error()));
        QVERIFY2(session_->Launch(folder_.path()), qPrintable(session_->Error()));
        const QString window = session_->MainWindow();
        // A desktop's window manager, which decides what comes to the front.
        QProcess windowManager;
        testsupport::EndWithTest(windowManager);
        windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        QVERIFY(windowManager.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(WindowManagerRuns(), 20000);
        // Another program's window over it, with the keyboard.
        QProcess other;
        testsupport::EndWithTest(other);
        other.start(QStringLiteral("xmessage"), {QStringLiteral("Jiné okno")});
        QVERIFY(other.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!ActiveWindow().isEmpty() && ActiveWindow() != window, 20000);

        QString output;
        const std::optional<int> exitCode = session_->RunProgramAgain({}, &output);
        QVERIFY2(exitCode, "the second start did not end");
        QVERIFY2(*exitCode == 0, qPrintable(output));
        QTRY_COMPARE_WITH_TIMEOUT(ActiveWindow(), window, 10000);
        QCOMPARE(VisibleWindows(QStringLiteral("Kavenor")), QStringList{window});
        QCOMPARE(session_->OtherWindows(), 0);
        for (QProcess* process : {&other, &windowManager}) {
            process->kill();
            process->waitForFinished();
        }
    }
};

KAVENOR_TEST_MAIN_ON_PRIVATE_BUS(RemoteCommandsTest)
#include "tst_remote_commands.moc"
