// How the player link follows a player's position between the moments the player changes it.
#include "platform/win32/PositionClock.h"

#include <QtTest>

#include <vector>

using win32::PositionClock;

namespace {

// One read of the player, made `atMs` after the first, and the position the clock should give.
struct Read {
    int atMs;
    long long positionMs;
    bool playing;
    double rate;
    long long expectedMs;
};

Read Playing(int atMs, long long positionMs, long long expectedMs)
{
    return {atMs, positionMs, true, 1.0, expectedMs};
}

// VLC 3.0 as measured: the sound at 5000 ms when the reads begin, Position set to the sound's
// place every 280 ms and standing still in between; read every 100 ms, 20 ms after one step.
std::vector<Read> SteppingPlayerFor1000Ms()
{
    return {Playing(0, 5000, 5000),    Playing(100, 5000, 5000), Playing(200, 5000, 5000),
            Playing(300, 5280, 5280),  Playing(400, 5280, 5280), Playing(500, 5280, 5480),
            Playing(600, 5560, 5580),  Playing(700, 5560, 5680), Playing(800, 5560, 5780),
            Playing(900, 5840, 5880),  Playing(1000, 5840, 5980)};
}

std::vector<Read> FirstOf(std::vector<Read> reads, size_t count)
{
    reads.resize(count);
    return reads;
}

std::vector<Read> operator+(std::vector<Read> first, const std::vector<Read>& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<Read>)

class PositionClockTest : public QObject {
    Q_OBJECT

private slots:
    void estimates_data()
    {
        QTest::addColumn<std::vector<Read>>("reads");

        // mpv: a new frame time at every read, up to a frame ahead of its sound. Following it
        // from the rate would run further ahead and make a line early.
        QTest::newRow("a player that moves at every read is given as it reports")
            << std::vector<Read>{Playing(0, 1040, 1040), Playing(100, 1160, 1160), Playing(200, 1240, 1240),
                                 Playing(300, 1360, 1360), Playing(400, 1440, 1440)};
        QTest::newRow("a player that stands still between steps is followed from the rate")
            << SteppingPlayerFor1000Ms();
        QTest::newRow("a pause gives the player's own and play starts anew")
            << SteppingPlayerFor1000Ms() +
                   std::vector<Read>{{1100, 5840, false, 1.0, 5840}, {1200, 5840, false, 1.0, 5840},
                                     Playing(1300, 5840, 5840), Playing(1400, 5840, 5840),
                                     Playing(1500, 5840, 5840), Playing(1600, 6080, 6080)};
        QTest::newRow("a new rate starts anew and is followed")
            << SteppingPlayerFor1000Ms() +
                   std::vector<Read>{{1100, 5840, true, 2.0, 5840}, {1200, 6000, true, 2.0, 6000},
                                     {1300, 6000, true, 2.0, 6000}, {1360, 6000, true, 2.0, 6320}};
        QTest::newRow("a jump back starts anew and its first place is not run on")
            << SteppingPlayerFor1000Ms() + std::vector<Read>{Playing(1100, 3000, 3000),
                                                             Playing(1200, 3000, 3000),
                                                             Playing(1300, 3000, 3000)};
        QTest::newRow("a short jump back that still reports more starts anew")
            << SteppingPlayerFor1000Ms() + std::vector<Read>{Playing(1100, 5850, 5850),
                                                             Playing(1200, 5850, 5850),
                                                             Playing(1300, 5850, 5850)};
        QTest::newRow("a player that stops without saying so is run on only so far")
            << FirstOf(SteppingPlayerFor1000Ms(), 7) +
                   std::vector<Read>{Playing(700, 5560, 5680), Playing(1000, 5560, 5960),
                                     Playing(1400, 5560, 5960)};
        QTest::newRow("a stand-still long past no longer makes a player a stepping one")
            << std::vector<Read>{Playing(0, 1000, 1000),    Playing(100, 1100, 1100),
                                 Playing(200, 1100, 1100),  Playing(300, 1100, 1300),
                                 Playing(400, 1400, 1400),  Playing(1000, 2000, 2000),
                                 Playing(1600, 2600, 2600), Playing(2200, 3240, 3240),
                                 Playing(2400, 3400, 3400)};
    }
    void estimates()
    {
        QFETCH(std::vector<Read>, reads);
        PositionClock clock;
        const PositionClock::Clock::time_point start{std::chrono::hours(1)};
        for (const Read& read : reads) {
            const long long given = clock.Read(start + std::chrono::milliseconds(read.atMs), read.positionMs,
                                               read.playing, read.rate);
            QVERIFY2(given == read.expectedMs,
                     qPrintable(QStringLiteral("at %1 ms: %2, expected %3")
                                    .arg(read.atMs).arg(given).arg(read.expectedMs)));
        }
    }
};

QTEST_APPLESS_MAIN(PositionClockTest)
#include "tst_position_clock.moc"
