// The player link against a real MPRIS player (mpv with mpv-mpris) on a private session bus.
// Each test function starts its own player and finds it as the program does at start-up.
#include "support/MpvPlayer.h"
#include "support/TestMain.h"

#include "platform/win32/MprisWindow.h"
#include "platform/win32/Windows.h"
#include "player/PlayerLink.h"
#include "player/bsp.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <memory>

using namespace player;

class TestMprisPlayer : public QObject {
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

    void frozenPlayerGivesZeroWithinTheBound()
    {
        QVERIFY(mpv_->SeekTo(2000));
        QVERIFY(mpv_->Freeze());
        QElapsedTimer clock;
        clock.start();
        const int position = PlayerPosition();
        const qint64 elapsed = clock.elapsed();
        const uint8_t status = PlayerStatus();
        mpv_->Thaw();

        QCOMPARE(position, 0);
        QCOMPARE(status, uint8_t(0));
        // Within the reply bound, not the bus's own 25 s, with room for a loaded machine.
        QVERIFY2(elapsed < 2000, qPrintable(QStringLiteral("waited %1 ms").arg(elapsed)));
        // A player that stopped answering for a while is still the same player.
        QTRY_COMPARE_WITH_TIMEOUT(PlayerPosition(), 2000, 2000);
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

KAVENOR_TEST_MAIN_ON_PRIVATE_BUS(TestMprisPlayer)
#include "tst_mpris_player.moc"
