// The built program as a user meets it, driven by the keyboard on real parts, while things go
// wrong around it: a FIFO chosen as the subtitle file, the sound server killed and started again
// during the film, the player frozen for a while. Each fault is told in one error box, speech
// comes back, and the program ends from its menu with exit code 0.
#include "support/TempFiles.h"
#include "support/TestMain.h"
#include "support/services/UserSession.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

class ProgramFaultsTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    UserSession session_;

    void ListenUntilFilmAt(int filmMs)
    {
        for (int waited = 0; !session_.WhenFilmReached(filmMs) && waited < 60000; waited += 20)
            session_.Listen(20);
        QVERIFY2(session_.WhenFilmReached(filmMs), qPrintable(QString("the film never reached %1 ms").arg(filmMs)));
    }

private slots:
    void faultsAreToldOnceAndTheProgramEndsWithZero()
    {
        const QString film = MpvPlayer::MakeFilm(folder_.path(), 30);
        QVERIFY2(!film.isEmpty(), "ffmpeg made no film");
        const QString subtitles = folder_.filePath(QStringLiteral("titulky.txt"));
        QVERIFY(testsupport::WriteFile(subtitles, "00:00:02:Jedna\n00:00:05:Dva\n00:00:08:T\xf8i\n00:00:11:\xc8ty\xf8i\n\n"));
        const QString fifo = folder_.filePath(QStringLiteral("fronta"));
        QCOMPARE(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);

        QVERIFY2(session_.Start(film), qPrintable(session_.Error()));
        QVERIFY2(session_.Launch(folder_.path()), qPrintable(session_.Error()));
        QVERIFY2(session_.SelectCzechVoice(), qPrintable(session_.Error()));

        QVERIFY2(session_.OpenSubtitles(fifo), qPrintable(session_.Error()));
        QVERIFY2(session_.CloseErrorBox(), qPrintable(session_.Error()));
        QVERIFY2(session_.ChooseSubtitles(subtitles), qPrintable(session_.Error()));
        QCOMPARE(session_.OtherWindows(), 0);
        QVERIFY2(session_.PressStart(), qPrintable(session_.Error()));

        // The sound server gone from 3 s, while the line due at 5 s is offered.
        ListenUntilFilmAt(3000);
        session_.KillSoundServer();
        ListenUntilFilmAt(6500);
        QVERIFY2(session_.CloseErrorBox(), qPrintable(session_.Error()));
        session_.Listen(500);
        QCOMPARE(session_.OtherWindows(), 0);
        QVERIFY2(session_.StartSoundServerAgain(), qPrintable(session_.Error()));
        const size_t back = session_.RecordedSamples();
        ListenUntilFilmAt(9500);
        QVERIFY2(session_.HeardFromSample(back), "nothing was heard after the sound server came back");
        QCOMPARE(session_.OtherWindows(), 0);

        QVERIFY(session_.Player().Freeze());
        session_.Listen(1500);
        session_.Player().Thaw();
        session_.Listen(500);
        QCOMPARE(session_.OtherWindows(), 0);

        QVERIFY2(session_.Quit(), qPrintable(session_.Error()));
    }
};

KAVENOR_TEST_MAIN_ON_PRIVATE_BUS(ProgramFaultsTest)
#include "tst_program_faults.moc"
