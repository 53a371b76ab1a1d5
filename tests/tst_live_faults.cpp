// The program on real parts while they fail under it: the sound server killed and started again,
// the player frozen. Each time the program keeps running, says so at most once, and speaks
// again once the part is back.
#include "platform/vcl/Application.h"
#include "support/services/LiveRig.h"
#include "support/TestMain.h"

#include <QtTest>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// Notes the longest time the event loop went without turning while it is watched.
class LoopWatch {
public:
    LoopWatch()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const auto now = LiveRig::Clock::now();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        last_ = LiveRig::Clock::now();
        timer_.start();
    }
    qint64 LongestGapMs() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(longest_).count();
    }

private:
    QTimer timer_;
    LiveRig::Clock::time_point last_;
    LiveRig::Clock::duration longest_{};
};

// Under two ticks, well over what a loaded machine adds.
constexpr qint64 kNoStall = 180;

} // namespace

class LiveFaultsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LiveRig> rig_;
    QStringList errors_;

private slots:
    void init()
    {
        errors_.clear();
        vcl::Application->OnException = [this](const std::exception& e) { errors_ << QString::fromUtf8(e.what()); };
        rig_ = std::make_unique<LiveRig>();
        QString error;
        QVERIFY2(rig_->Start(30, &error), qPrintable(error));
        QVERIFY2(rig_->SelectVoice("Czech"), "the voice's confirmation was not heard");
    }

    void cleanup()
    {
        rig_.reset();
        vcl::Application->OnException = nullptr;
    }

    void soundServerKilledWhileSpeakingIsToldOnceAndHeardAgain()
    {
        QVERIFY(rig_->OpenSubtitles("00:00:01:Tohle je dlouhá věta, která trvá několik sekund, "
                                    "aby ji bylo slyšet i ve chvíli, kdy zvukový server spadne.\n"
                                    "00:00:03:Dva\n00:00:04:Tři\n00:00:09:Čtyři\n00:00:12:Pět\n\n"));
        rig_->PressStart();
        rig_->Listen(1500);
        QVERIFY2(rig_->FirstSoundAfter(rig_->WhenFilmAt(900)), "the first line was not heard");

        // Gone while the first line sounds, for the lines due at 3 and 4 s.
        rig_->KillSoundServer();
        rig_->Listen(4000);
        QCOMPARE(errors_, QStringList{"The sound server has gone: speech is heard again once it runs"});
        QVERIFY(rig_->Form().Timer->Enabled());

        QString error;
        QVERIFY2(rig_->StartSoundServerAgain(&error), qPrintable(error));
        const auto back = LiveRig::Clock::now();
        LoopWatch loop;
        rig_->Listen(7000);
        QVERIFY2(rig_->FirstSoundAfter(back), "nothing was heard after the sound server came back");
        QVERIFY2(rig_->FirstSoundAfter(rig_->WhenFilmAt(12000) - 20ms), "the last line was not heard");
        qInfo("longest event-loop gap after the sound server came back: %lld ms", loop.LongestGapMs());
        QCOMPARE(errors_.size(), 1);
    }

    void frozenPlayerNeverHoldsTheWindowAndIsFollowedWhenItAnswers()
    {
        QVERIFY(rig_->OpenSubtitles("00:00:01:Jedna\n00:00:06:Dva\n\n"));
        rig_->PressStart();
        rig_->Listen(1500);
        QVERIFY(rig_->Player().Freeze());
        // Thawed from the event loop: the tick that meets the frozen player waits inside it.
        QTimer::singleShot(2000, [this] { rig_->Player().Thaw(); });
        LoopWatch loop;
        rig_->Listen(2500);
        const qint64 longest = loop.LongestGapMs();
        qInfo("longest event-loop gap with the player frozen: %lld ms", longest);
        QVERIFY2(longest < kNoStall, qPrintable(QString("the window stood still for %1 ms").arg(longest)));

        // Once it answers again the film is followed as before.
        rig_->Listen(6000);
        QVERIFY2(rig_->FirstSoundAfter(rig_->WhenFilmAt(5500)), "the line after the thaw was not heard");
        QCOMPARE(errors_, QStringList());
    }

    // The film paused past ten lines and the player stopped for a while around Start: once the
    // player answers, the passed lines are skipped unspoken and the film plays.
    void startAroundAFrozenPlayerSkipsThePassedLinesAndPlays()
    {
        std::string lines;
        for (int s = 1; s <= 10; ++s)
            lines += "00:00:" + std::string(s < 10 ? "0" : "") + std::to_string(s) + ":Řádek číslo " +
                     std::to_string(s) + "\n";
        QVERIFY(rig_->OpenSubtitles(lines + "00:00:17:Sedmnáct\n\n"));
        QVERIFY(rig_->Player().SeekTo(15000));
        QVERIFY(rig_->Player().Freeze());
        const auto pressed = LiveRig::Clock::now();
        QTimer::singleShot(1500, [this] { rig_->Player().Thaw(); });
        LoopWatch loop;
        rig_->PressStart();
        rig_->Listen(50); // the watch's first turn after Start shows a stall inside it too
        const qint64 longest = loop.LongestGapMs();
        rig_->Listen(4000);
        qInfo("longest event-loop gap while Start waited for the frozen player: %lld ms", longest);

        QCOMPARE(errors_, QStringList());
        QVERIFY2(rig_->Player().PositionMicroseconds() > 16'000'000, "the film did not play");
        const auto first = rig_->FirstSoundAfter(pressed);
        QVERIFY2(first, "the line after the paused place was not heard");
        QVERIFY2(*first > rig_->WhenFilmAt(16500), "a line the film had passed was spoken");
        QVERIFY2(longest < kNoStall, qPrintable(QString("the window stood still for %1 ms").arg(longest)));
    }

    // A player that never answers is told once, and Start works once it answers again.
    void playerThatNeverAnswersIsToldOnceAndStartWorksAfterIt()
    {
        QVERIFY(rig_->OpenSubtitles("00:00:01:Jedna\n00:00:04:Dva\n\n"));
        QVERIFY(rig_->Player().SeekTo(2000));
        QVERIFY(rig_->Player().Freeze());
        const auto pressed = LiveRig::Clock::now();
        rig_->PressStart();
        QCOMPARE(errors_, QStringList{"Přehrávač neodpovídá"});
        rig_->Player().Thaw();
        rig_->Listen(1000);
        QCOMPARE(errors_.size(), 1);

        rig_->PressStart();
        rig_->Listen(3000);
        QCOMPARE(errors_.size(), 1);
        const auto first = rig_->FirstSoundAfter(pressed);
        QVERIFY2(first, "the line after the paused place was not heard");
        QVERIFY2(*first > rig_->WhenFilmAt(3500), "a line the film had passed was spoken");
    }

    void playerKilledMidFilmIsFollowedToTheOneStartedAfterIt()
    {
        QVERIFY(rig_->OpenSubtitles("00:00:01:Jedna\n00:00:04:Dva\n\n"));
        rig_->PressStart();
        rig_->Listen(1500);
        QVERIFY(rig_->StartAnotherPlayer());
        rig_->Listen(500);

        // The user finds the place in the new player and plays on.
        QVERIFY(rig_->Player().SeekTo(3000));
        QVERIFY(rig_->Player().Play());
        const auto playing = LiveRig::Clock::now();
        rig_->Listen(3000);
        QVERIFY2(rig_->FirstSoundAfter(playing), "the line due in the new player was not heard");
        QCOMPARE(errors_, QStringList());
    }

    void oneLineOfFiftyMegabytesIsSpokenWithoutHoldingTheWindow()
    {
        std::string line = "00:00:01:";
        for (int i = 0; line.size() < 50'000'000; ++i)
            line += "Slovo číslo " + std::to_string(i) + ", ";
        LoopWatch opening;
        QVERIFY(rig_->OpenSubtitles(line));
        qInfo("longest event-loop gap while the file opened: %lld ms", opening.LongestGapMs());
        rig_->PressStart();
        LoopWatch speaking;
        rig_->Listen(8000); // the line is made fit to speak first, which takes seconds
        qInfo("longest event-loop gap while the line was handed over: %lld ms", speaking.LongestGapMs());
        QVERIFY2(speaking.LongestGapMs() < 1000,
                 qPrintable(QString("the window stood still for %1 ms").arg(speaking.LongestGapMs())));
        QVERIFY2(rig_->FirstSoundAfter(rig_->WhenFilmAt(900)), "the line was not heard");
        QCOMPARE(errors_, QStringList());
    }
};

KAVENOR_TEST_MAIN_ON_PRIVATE_BUS(LiveFaultsTest)
#include "tst_live_faults.moc"
