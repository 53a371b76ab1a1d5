// The built program maps FFmpeg and Tesseract only once something needs them: started with its
// window and a voice chosen, none of their libraries is in the process; a film chosen as the
// subtitles loads them, and the film's line is heard when due.
#include "support/films/TestFilms.h"
#include "support/TestMain.h"
#include "support/services/UserSession.h"

#include <QFile>
#include <QTemporaryDir>

class MediaOnDemandTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    UserSession session_;

    // Which of the libraries a film is read through the program has mapped.
    QStringList MediaLibrariesMapped()
    {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(session_.ProgramId()));
        if (!maps.open(QIODevice::ReadOnly))
            return {QStringLiteral("(the program's maps cannot be read)")};
        const QByteArray mapped = maps.readAll();
        QStringList found;
        for (const char* library : {"/libavformat.so", "/libavcodec.so", "/libswresample.so", "/libtesseract.so",
                                    "/kavenor-media.so"})
            if (mapped.contains(library))
                found << QString::fromLatin1(library + 1);
        return found;
    }

private slots:
    void filmLibrariesAreMappedOnlyOnceAFilmIsOpened()
    {
        const QString played = MpvPlayer::MakeFilm(folder_.path(), 10);
        QVERIFY2(!played.isEmpty(), "ffmpeg made no film");
        const QString subtitles = MakeTestFilm(folder_.path(), QStringLiteral("titulky.mkv"), 6,
                                               {{"srt", "1\n00:00:01,000 --> 00:00:02,500\nDobrý den\n\n", "cze", true}});
        QVERIFY2(!subtitles.isEmpty(), "ffmpeg made no film with subtitles");

        QVERIFY2(session_.Start(played), qPrintable(session_.Error()));
        QVERIFY2(session_.Launch(folder_.path()), qPrintable(session_.Error()));
        QCOMPARE(MediaLibrariesMapped(), QStringList());
        QVERIFY2(session_.SelectCzechVoice(), qPrintable(session_.Error()));
        QCOMPARE(MediaLibrariesMapped(), QStringList());

        QVERIFY2(session_.OpenSubtitles(subtitles), qPrintable(session_.Error()));
        const QStringList mapped = MediaLibrariesMapped();
        QVERIFY2(mapped.contains("libavformat.so") && mapped.contains("kavenor-media.so"), qPrintable(mapped.join(", ")));
        const size_t started = session_.RecordedSamples();
        QVERIFY2(session_.PressStart(), qPrintable(session_.Error()));
        session_.Listen(4000);
        QVERIFY2(session_.HeardFromSample(started), "the film's line was not heard");
        QCOMPARE(session_.OtherWindows(), 0);
        QVERIFY2(session_.Quit(), qPrintable(session_.Error()));
    }
};

KAVENOR_TEST_MAIN_ON_PRIVATE_BUS(MediaOnDemandTest)
#include "tst_media_on_demand.moc"
