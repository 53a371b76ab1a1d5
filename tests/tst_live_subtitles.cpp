// The program on real parts: subtitle lines are heard through PulseAudio when mpv's film
// reaches them, in order, and not before; a film's own track is heard the same way, and the
// file beside the film mpv plays is the one the dialog offers.
#include "support/FileDialogAnswer.h"
#include "support/TempFiles.h"
#include "support/services/LiveRig.h"
#include "support/films/PictureSubtitleFilm.h"
#include "support/films/TestFilms.h"
#include "support/TestMain.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {

// What is wrong with when the line due then was heard: nothing from 20 ms before it on, or its
// first sound 400 ms late or more; empty when it came in time.
QString HeardInTime(const LiveRig& rig, int dueMs)
{
    // The search begins 20 ms early, so a sound slightly ahead of its time still counts as this
    // line's. For a line due at 3000 ms, a sound at 3150 ms is 150 ms late and passes, while one
    // at 3400 ms fails.
    const auto heard = rig.FirstSoundAfter(rig.WhenFilmAt(dueMs) - 20ms);
    if (!heard)
        return QString("nothing heard after %1 ms").arg(dueMs);
    // Negative when the sound came within the 20 ms before the due time, which passes the check
    // below.
    const auto late = std::chrono::duration_cast<std::chrono::milliseconds>(*heard - rig.WhenFilmAt(dueMs));
    qInfo("line due at %d ms heard %lld ms after", dueMs, (long long)late.count());
    if (late >= 400ms)
        return QString("the line due at %1 ms was heard %2 ms late").arg(dueMs).arg(late.count());
    return {};
}

} // namespace

// Each test builds its own rig, so player, window and recording start afresh. Sound is judged only
// after Listen has returned, from what was recorded, and by its loudness and time: the words
// themselves are not checked.
class LiveSubtitlesTest : public QObject {
    Q_OBJECT

private slots:
    void linesAreHeardWhenTheFilmReachesThem()
    {
        LiveRig rig;
        QString error;
        QVERIFY2(rig.Start(10, &error), qPrintable(error));
        QVERIFY2(rig.SelectVoice("Czech"), "the voice's confirmation was not heard");

        rig.OpenSubtitles("00:00:01:Jedna\r\n00:00:03:Dva\r\n00:00:05:Tři\r\n");
        QVERIFY(rig.Form().Button1->isEnabled());
        rig.PressStart();
        QVERIFY(rig.Form().Timer->Enabled());
        // Long enough to pass the last line at 5 s, the 400 ms it may be late and the timer's stop
        // checked at the end.
        rig.Listen(6500);

        // Searched from the film's start, so that a line read too early is caught here; the loop
        // below looks only from 20 ms before each due time.
        auto first = rig.FirstSoundAfter(rig.WhenFilmAt(0));
        QVERIFY2(first && *first >= rig.WhenFilmAt(1000) - 20ms,
                 "a sound came before the first line was due");
        // After the line due at 1000 ms, the next sound from 2500 ms on may come no earlier than
        // 2980 ms. An empty optional compares less than any time, so hearing nothing fails as
        // well. The line at 5000 ms has no successor to check against.
        for (int due : {1000, 3000, 5000}) {
            const QString fault = HeardInTime(rig, due);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            // Each short line is over well before the next one is due.
            if (due < 5000)
                QVERIFY(rig.FirstSoundAfter(rig.WhenFilmAt(due) + 1500ms) >= rig.WhenFilmAt(due + 2000) - 20ms);
        }
        QVERIFY(!rig.Form().Timer->Enabled()); // the file's end stopped it
    }

    void filmsOwnTrackInTheDesktopsLanguageIsHeard()
    {
        // Declared before the rig, so the Czech locale is in force before the window exists and
        // until the rig is gone.
        const ScopedDesktopLocale czech("cs_CZ.UTF-8");
        LiveRig rig;
        QString error;
        QVERIFY2(rig.StartOn(MakeThreeTrackFilm(rig.Folder()), &error), qPrintable(error));
        QVERIFY2(rig.SelectVoice("Czech"), "the voice's confirmation was not heard");

        // The film itself is opened in place of a subtitle file, so the lines come from a track
        // inside it.
        QVERIFY(rig.OpenFile(rig.Folder() + "/film.mkv"));
        rig.PressStart();
        rig.Listen(5500);

        auto first = rig.FirstSoundAfter(rig.WhenFilmAt(0));
        // The first entry of CzechCues is taken as the earliest.
        QVERIFY2(first && *first >= rig.WhenFilmAt(CzechCues.front().dueMs) - 20ms,
                 "a sound came before the Czech track's first line was due");
        for (const ExpectedCue& cue : CzechCues) {
            const QString fault = HeardInTime(rig, cue.dueMs);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
        QVERIFY(!rig.Form().Timer->Enabled()); // the track's end stopped it
    }

    void filmsPictureTrackIsHeardAsItsLinesFallDue()
    {
        const ScopedDesktopLocale czech("cs_CZ.UTF-8");
        LiveRig rig;
        const std::string film = QDir(rig.Folder()).filePath("pictures.mkv").toStdString();
        // dvdsub stores subtitles as pictures, so the lines have to be turned into text before a
        // voice can say them. The start times 1000, 3000 and 5000 ms are the due times checked
        // below.
        QVERIFY(testsupport::WritePlayablePictureSubtitleFilm(
            film, {{1'000, 2'000, "Jedna."}, {3'000, 4'000, "Dva."}, {5'000, 6'000, "Tři."}},
            {"dvdsub", "cze", 26}, 7));
        QString error;
        QVERIFY2(rig.StartOn(QString::fromStdString(film), &error), qPrintable(error));
        QVERIFY2(rig.SelectVoice("Czech"), "the voice's confirmation was not heard");

        QVERIFY(rig.OpenFile(QString::fromStdString(film)));
        QVERIFY(rig.Form().Button1->isEnabled());
        rig.PressStart();
        rig.Listen(6500);

        auto first = rig.FirstSoundAfter(rig.WhenFilmAt(0));
        QVERIFY2(first && *first >= rig.WhenFilmAt(1000) - 20ms, "a sound came before the first line was due");
        for (int due : {1000, 3000, 5000}) {
            const QString fault = HeardInTime(rig, due);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
        QVERIFY(!rig.Form().Timer->Enabled()); // the track's end stopped it
    }

    void dialogOffersTheFileBesideThePlayedFilm()
    {
        const ScopedDesktopLocale czech("cs_CZ.UTF-8");
        LiveRig rig;
        QString error;
        QVERIFY2(rig.StartOn(MakeThreeTrackFilm(rig.Folder()), &error), qPrintable(error));
        QVERIFY2(rig.SelectVoice("Czech"), "the voice's confirmation was not heard");
        // Each file has its only line at a different second, so the pending cue's time tells which
        // of them was read.
        for (const auto& [name, line] : {std::pair{"film.srt", "00:00:02:Bez jazyka\n"},
                                         std::pair{"film.cs.srt", "1\n00:00:03,000 --> 00:00:04,000\nČesky\n"},
                                         std::pair{"film.en.srt", "00:00:04:English\n"}}) {
            QVERIFY(testsupport::WriteFile(rig.Folder() + "/" + name, line));
        }

        std::string offered;
        // The answer is set up before the click, because the dialog opens and is answered while
        // the click is handled.
        AnswerFileDialog([&offered](QFileDialog& d) { offered = AcceptOfferedName(d); });
        QTest::mouseClick(rig.Form().Button2, Qt::LeftButton);

        QCOMPARE(QString::fromStdString(offered), QDir(rig.Folder()).filePath("film.cs.srt"));
        QVERIFY(rig.Form().Button1->isEnabled());
        // Opening the file already fills the pending cue, without Start: 00:00:03,000 gives 3000.
        QCOMPARE(ui::PendingCue.DueTime, 3000);
        QCOMPARE(ui::PendingCue.Text, std::string("Česky"));
    }

    void subRipMillisecondsAreKept()
    {
        LiveRig rig;
        QString error;
        QVERIFY2(rig.Start(10, &error), qPrintable(error));
        QVERIFY2(rig.SelectVoice("Czech"), "the voice's confirmation was not heard");

        rig.OpenSubtitles("1\r\n00:00:01,000 --> 00:00:01,500\r\nAno\r\n\r\n"
                          "2\r\n00:00:02,350 --> 00:00:03,000\r\n<i>Ne</i>\r\n");
        rig.PressStart();
        rig.Listen(3500);

        // Silence from well after the first line until the second falls due, not from 2 s on.
        auto second = rig.FirstSoundAfter(rig.WhenFilmAt(1900));
        QVERIFY2(second, "the second line was not heard");
        // Were the milliseconds dropped, the line would come at about 2000 ms, be found by the
        // search from 1900 ms and fail here, being earlier than 2330 ms.
        QVERIFY2(*second >= rig.WhenFilmAt(2350) - 20ms, "the second line came before 2.350 s");
        auto late = std::chrono::duration_cast<std::chrono::milliseconds>(*second - rig.WhenFilmAt(2350));
        qInfo("line due at 2350 ms heard %lld ms after", (long long)late.count());
        QVERIFY2(late < 400ms, qPrintable(QString("heard %1 ms late").arg(late.count())));
    }
};

// The .moc file included next holds the meta-object code for the class above, which Q_OBJECT needs
// when a class is defined in a .cpp file.
KAVENOR_TEST_MAIN_ON_PRIVATE_BUS(LiveSubtitlesTest)
#include "tst_live_subtitles.moc"
