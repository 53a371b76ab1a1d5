// The built program never leaves the film quieter: however it ends while the film is lowered
// under the voice (its menu, SIGTERM, SIGINT), the player's stream is back at the user's level;
// killed outright, its next start puts the film back, and a new stream of the player starts at
// the user's level. On private services: Xvfb, PulseAudio with its stream memory, mpv playing a
// tone film to it.
#include "support/services/MpvPlayer.h"
#include "support/services/SinkInputs.h"
#include "support/TestMain.h"
#include "support/UserFolders.h"
#include "support/services/UserSession.h"

#include <QDeadlineTimer>

#include <csignal>

using testsupport::SinkInputOf;

namespace {

constexpr int kUserPercent = 80;
constexpr int kBoundMs = 20000;

} // namespace

class DuckingProgramTest : public QObject {
    Q_OBJECT

    UserFolders folder_;
    QString film_;

    // The player's stream below the user's level once the level has come there: waits for it.
    static bool Reaches(UserSession& session, qint64 player, double userDb, bool lowered)
    {
        QDeadlineTimer deadline(kBoundMs);
        while (!deadline.hasExpired()) {
            const auto input = SinkInputOf(player);
            if (input && (lowered ? input->Db() - userDb <= -11.5 : input->Db() == userDb))
                return true;
            session.Listen(15);
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder_.Valid());
        film_ = MpvPlayer::MakeToneFilm(folder_.Path(), 300);
        QVERIFY(!film_.isEmpty());
    }

    void filmIsBackAfterEveryEnd_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("Program > Konec") << "menu";
        QTest::newRow("SIGTERM") << "term";
        QTest::newRow("SIGINT") << "int";
        QTest::newRow("SIGKILL, then the next start") << "kill";
    }
    void filmIsBackAfterEveryEnd()
    {
        QFETCH(QString, end);
        UserSession session;
        QVERIFY2(session.Start(film_, MpvPlayer::Sound::ToSoundServer), qPrintable(session.Error()));
        QProcess pactl;
        pactl.setStandardOutputFile(QProcess::nullDevice());
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("load-module"), QStringLiteral("module-stream-restore")});
        QVERIFY(pactl.waitForFinished() && pactl.exitCode() == 0);
        const qint64 player = session.Player().ProcessId();
        QVERIFY(session.Player().Play());
        QTRY_VERIFY_WITH_TIMEOUT(SinkInputOf(player).has_value(), kBoundMs);
        QVERIFY(testsupport::SetSinkInputVolume(SinkInputOf(player)->index, kUserPercent));
        QTRY_VERIFY_WITH_TIMEOUT(SinkInputOf(player)->volume.front() != 65536, kBoundMs);
        const double userDb = SinkInputOf(player)->Db();

        QVERIFY2(session.Launch(folder_.Path()), qPrintable(session.Error()));
        // The voice's confirmation of the choice is heard: the film goes down under it.
        QVERIFY2(session.PressKeys({QStringLiteral("c"), QStringLiteral("z"), QStringLiteral("e"),
                                    QStringLiteral("c"), QStringLiteral("h"), QStringLiteral("Return")}),
                 qPrintable(session.Error()));
        QVERIFY(Reaches(session, player, userDb, true));

        const pid_t program = pid_t(session.ProgramId());
        if (end == "menu") {
            QVERIFY2(session.Quit(), qPrintable(session.Error()));
        } else if (end == "kill") {
            ::kill(program, SIGKILL);
            session.WaitForEnd();
            // Nobody was there to put it back.
            session.Listen(1500);
            QVERIFY(SinkInputOf(player)->Db() - userDb <= -11.5);
            QVERIFY2(session.Launch(folder_.Path()), qPrintable(session.Error()));
        } else {
            ::kill(program, end == "term" ? SIGTERM : SIGINT);
            session.WaitForEnd();
        }
        QVERIFY(Reaches(session, player, userDb, false));

        // The server's memory was not taught the lowered level: a stream of the player made now
        // starts where the user wants the film.
        MpvPlayer another(film_, MpvPlayer::Sound::ToSoundServer);
        QVERIFY(another.Ready());
        QVERIFY(another.Play());
        QTRY_VERIFY_WITH_TIMEOUT(SinkInputOf(another.ProcessId()).has_value(), kBoundMs);
        QCOMPARE(SinkInputOf(another.ProcessId())->Db(), userDb);
        QVERIFY2(session.SanitizerReports().isEmpty(), qPrintable(session.SanitizerReports()));
    }
};

KAVENOR_TEST_MAIN_ON_PRIVATE_BUS(DuckingProgramTest)
#include "tst_ducking_program.moc"
