// What the reading does with the viewer's acts in the player, on the real main window against a
// scripted player that tells its news and a speaking object that records what it is given.
#include "platform/sapi/VoiceHeard.h"
#include "support/CueWindowTest.h"
#include "support/TestMain.h"
#include "ui/Unit1.h"
#include "viewer/PlayerFollow.h"

#include <QtTest>

using Texts = std::vector<std::string>;

class ViewerActsTest : public CueWindowTest {
    Q_OBJECT

    void Open(const std::string& bytes) { OpenFile(files_->Write("cues.txt", bytes)); }
    Texts Spoken() const { return voice_->Texts(); }
    void At(int32_t position)
    {
        player_->position = position;
        Tick();
    }
    void Playing(bool playing) { player_->news.playing(playing); }
    // The engine reports the voice heard, or silent, as it does while a line sounds and after.
    static void VoiceHeard(bool heard)
    {
        sapi::VoiceHeardUntil(sapi::VoiceClock::now() + (heard ? std::chrono::hours(1) : std::chrono::hours(0)));
    }

private slots:
    void init() override
    {
        CueWindowTest::init();
        player_->tellsNews = true;
        VoiceHeard(false);
    }

    void pauseSilencesAndPlayingOnSaysTheCutLineWhileTheFilmIsWithinIt_data()
    {
        QTest::addColumn<bool>("heardAtThePause");
        QTest::addColumn<bool>("ownPause");
        QTest::addColumn<int>("playedOnAt");
        QTest::addColumn<int>("resets");
        QTest::addColumn<Texts>("spoken");

        QTest::newRow("cut mid-line") << true << false << 1500 << 1 << Texts{"a", "a"};
        QTest::newRow("played on past the next line's time") << true << false << 5000 << 1 << Texts{"a", "b"};
        QTest::newRow("paused after the line was over") << false << false << 1500 << 1 << Texts{"a"};
        QTest::newRow("Kavenor's own pause") << true << true << 1500 << 0 << Texts{"a"};
    }

    void pauseSilencesAndPlayingOnSaysTheCutLineWhileTheFilmIsWithinIt()
    {
        QFETCH(bool, heardAtThePause);
        QFETCH(bool, ownPause);
        QFETCH(int, playedOnAt);
        QFETCH(int, resets);
        QFETCH(Texts, spoken);

        Open("00:00:01:a\n00:00:05:b\n00:00:09:c\n");
        form_->Timer->SetEnabled(true);
        At(900);
        Playing(true);
        At(1000);
        QCOMPARE(Spoken(), Texts{"a"});

        VoiceHeard(heardAtThePause);
        if (ownPause)
            viewer::MarkOwnPause();
        Playing(false);
        QCOMPARE(voice_->audioResets, resets);
        At(1400);
        At(1400);
        Playing(true);
        At(playedOnAt);
        QCOMPARE(Spoken(), spoken);
        QCOMPARE(errors_, QStringList());
    }

    void jumpBackReadsTheFileAgainFromThere()
    {
        Open("00:00:01:a\n00:00:03:b\n00:00:05:c\n00:00:20:d\n");
        form_->Timer->SetEnabled(true);
        for (int position : {1000, 3000, 5000, 5100})
            At(position);
        QCOMPARE(Spoken(), (Texts{"a", "b", "c"}));

        At(2000); // back: the voice silenced, the line at 1 s passed
        QCOMPARE(voice_->audioResets, 1);
        QCOMPARE(Spoken(), (Texts{"a", "b", "c"}));
        At(3000);
        At(5000);
        QCOMPARE(Spoken(), (Texts{"a", "b", "c", "b", "c"}));
        QCOMPARE(errors_, QStringList());
    }

    void jumpFarAheadSkipsThePassedLines()
    {
        std::string bytes;
        for (int s = 1; s <= 20; ++s)
            bytes += QString::asprintf("00:00:%02d:cue %d\n", s, s).toStdString();
        Open(bytes + "\n");
        form_->Timer->SetEnabled(true);
        At(1000);
        At(15000); // ahead: the voice silenced, the lines before 15 s passed
        QCOMPARE(voice_->audioResets, 1);
        At(15000);
        At(15100);
        QCOMPARE(Spoken(), (Texts{"cue 1", "cue 15"}));
        QCOMPARE(errors_, QStringList());
    }

    // The player's word of a seek and the tick's own read of the place are one jump.
    void seekThePlayerTellsOfIsReadOnFromOnce()
    {
        Open("00:00:01:a\n00:00:03:b\n00:00:20:c\n");
        form_->Timer->SetEnabled(true);
        At(1000);
        At(3000);
        player_->news.moved(1000);
        At(1050);
        At(1100);
        QCOMPARE(voice_->audioResets, 1);
        At(3000);
        QCOMPARE(Spoken(), (Texts{"a", "b", "b"}));
        QCOMPARE(errors_, QStringList());
    }
};

KAVENOR_TEST_MAIN(ViewerActsTest)
#include "tst_viewer_acts.moc"
