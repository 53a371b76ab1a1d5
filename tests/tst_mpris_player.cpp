// The player link against a real MPRIS player (mpv with mpv-mpris) on a private session bus.
// Each test function starts its own player and finds it as the program does at start-up.
#include "support/services/MpvPlayer.h"
#include "support/TestMain.h"

#include "platform/win32/MprisWindow.h"
#include "platform/win32/Windows.h"
#include "player/PlayerLink.h"
#include "player/bsp.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using namespace player;

class MprisPlayerTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    QString film_;
    std::unique_ptr<MpvPlayer> mpv_;

    void StartPlayer()
    {
        mpv_ = std::make_unique<MpvPlayer>(film_);
        QVERIFY2(mpv_->Ready(), "mpv did not publish its film on the bus");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder_.isValid());
        film_ = MpvPlayer::MakeFilm(folder_.path());
        QVERIFY2(!film_.isEmpty(), "ffmpeg could not make the test film");
        win32::RegisterMprisPlayerWindows();
    }

    void init()
    {
        StartPlayer();
        if (QTest::currentTestFailed())
            return;
        PlayerWindow = nullptr;
        FindPlayer();
        QVERIFY(PlayerWindow != nullptr);
    }

    void cleanup()
    {
        mpv_.reset();
        PlayerWindow = nullptr;
    }

    void playerThatLeftTheBusLeavesNoWindow()
    {
        mpv_->Quit();
        QCOMPARE(win32::FindWindowA(PlayerClassName, nullptr), nullptr);
    }

    void findPlayerUsesTheRunningPlayer()
    {
        QCOMPARE(win32::FindWindowA(PlayerClassName, nullptr), PlayerWindow);
        QVERIFY(mpv_->SeekTo(3000));
        QCOMPARE(PlayerPosition(), 3000);
    }

    void positionIsTheFilmsMilliseconds_data()
    {
        QTest::addColumn<int>("milliseconds");
        QTest::newRow("a frame time reported a microsecond short") << 4440;
        QTest::newRow("a whole second") << 3000;
        QTest::newRow("the last frame") << 9960;
        QTest::newRow("the start") << 0;
    }
    void positionIsTheFilmsMilliseconds()
    {
        QFETCH(int, milliseconds);
        QVERIFY(mpv_->SeekTo(milliseconds));
        QCOMPARE(PlayerPosition(), milliseconds);
    }

    void playFollowsTheFilmsClockAndPauseStopsIt()
    {
        QVERIFY(mpv_->SeekTo(1000));
        QVERIFY(PlayerStatus() != bsp::BSP_StatusPlaying);

        PlayerPlay();
        QTRY_COMPARE_WITH_TIMEOUT(PlayerStatus(), bsp::BSP_StatusPlaying, 2000);
        QElapsedTimer clock;
        clock.start();
        const int from = PlayerPosition();
        QTest::qWait(1500);
        const int advanced = PlayerPosition() - from;
        const qint64 elapsed = clock.elapsed();
        // Milliseconds of the film, neither microseconds nor seconds; the bounds are loose, since
        // on a loaded machine the player's clock and ours need not keep step.
        QVERIFY2(advanced > elapsed / 2 && advanced < elapsed * 2,
                 qPrintable(QStringLiteral("position moved %1 ms in %2 ms").arg(advanced).arg(elapsed)));

        QVERIFY(mpv_->Pause());
        QTRY_VERIFY_WITH_TIMEOUT(PlayerStatus() != bsp::BSP_StatusPlaying, 2000);
        const int stopped = PlayerPosition();
        QTest::qWait(300);
        QCOMPARE(PlayerPosition(), stopped);
    }

    void onlyTheFirstPlayerIsAddressed()
    {
        QVERIFY(mpv_->SeekTo(2000));
        MpvPlayer second(film_);
        QVERIFY(second.Ready());
        QVERIFY(second.SeekTo(6000));
        QVERIFY(mpv_->BusName() < second.BusName());

        QCOMPARE(win32::FindWindowA(PlayerClassName, nullptr), PlayerWindow);
        QCOMPARE(PlayerPosition(), 2000);
    }

    // A player busy for a while is waited for with the event loop turning, and what it answers
    // late is the answer: never a made-up 0.
    void lateAnswerIsWaitedForWithTheEventLoopTurning()
    {
        QVERIFY(mpv_->SeekTo(2000));
        QVERIFY(mpv_->Freeze());
        QTimer::singleShot(1500, [this] { mpv_->Thaw(); });
        int turns = 0;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&turns] { ++turns; });
        watch.start(10);
        const int position = PlayerPosition();
        const int turnsWhileWaiting = turns;
        QCOMPARE(position, 2000);
        QVERIFY2(turnsWhileWaiting > 0, "the event loop stood still while the player was asked");
        QVERIFY(PlayerStatus() != bsp::BSP_StatusPlaying);
    }

    // A player that never answers is no answer, told at once from then on, and the same player
    // again once it answers.
    void playerThatNeverAnswersGivesNoAnswerUntilItAnswersAgain()
    {
        QVERIFY(mpv_->SeekTo(2000));
        QVERIFY(mpv_->Freeze());
        QVERIFY_THROWS_EXCEPTION(EPlayerNoAnswer, PlayerPosition());
        QVERIFY_THROWS_EXCEPTION(EPlayerNoAnswer, PlayerStatus());
        mpv_->Thaw();
        const auto position = [] {
            try {
                return PlayerPosition();
            } catch (const EPlayerNoAnswer&) {
                return -1;
            }
        };
        QTRY_COMPARE_WITH_TIMEOUT(position(), 2000, 5000);
    }

    // The window of a player that quit is gone for good; the commands follow the player that
    // the user starts after it.
    void playerThatQuitIsGoneForGoodAndTheNextOneFollowed()
    {
        const win32::HWND found = PlayerWindow;
        QCOMPARE(win32::SetForegroundWindow(found), 1);
        mpv_->Quit();

        QCOMPARE(PlayerPosition(), 0);
        QCOMPARE(PlayerStatus(), uint8_t(0));
        QCOMPARE(win32::SetForegroundWindow(found), 0);
        QCOMPARE(win32::IsWindow(found), 0);

        StartPlayer();
        QVERIFY(mpv_->SeekTo(5000));
        QCOMPARE(PlayerPosition(), 5000);
        const win32::HWND fresh = win32::FindWindowA(PlayerClassName, nullptr);
        QVERIFY(fresh != nullptr);
        QVERIFY(fresh != found);
        QCOMPARE(PlayerWindow, fresh);
        QCOMPARE(win32::SetForegroundWindow(found), 0);
    }
};

KAVENOR_TEST_MAIN_ON_PRIVATE_BUS(MprisPlayerTest)
#include "tst_mpris_player.moc"
