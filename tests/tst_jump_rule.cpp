// How a read of the film's position is told: moved along by the film's clock, or moved by the
// viewer, back or far ahead.
#include "viewer/JumpRule.h"

#include <QtTest>

using viewer::JumpRule;
using viewer::Move;

// Checks how a film position is judged against the read before it, with made-up clock times passed
// in, so no test waits or needs a player. A table drives single pairs of reads on a fresh rule,
// while the other tests keep one rule through several reads to show what it remembers and what
// forgetting clears. The enum is declared to Qt's meta-type system so that it can be a column of
// that table.
Q_DECLARE_METATYPE(viewer::Move)

class JumpRuleTest : public QObject {
    Q_OBJECT

private slots:
    void secondReadIsToldByTheFirst_data()
    {
        QTest::addColumn<int>("firstMs");
        QTest::addColumn<int>("afterMs"); // between the two reads
        QTest::addColumn<bool>("playing");
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("secondMs");
        QTest::addColumn<Move>("expected");

        QTest::newRow("played on for a tick") << 10'000 << 100 << true << 1.0 << 10'100 << Move::Along;
        QTest::newRow("standing still while paused") << 10'000 << 5'000 << false << 1.0 << 10'000 << Move::Along;
        QTest::newRow("a frame's stray back") << 10'000 << 100 << true << 1.0 << 9'960 << Move::Along;
        QTest::newRow("just within the stray back") << 10'000 << 100 << true << 1.0 << 9'500 << Move::Along;
        // One millisecond parts this row from the one above: 500 ms under the first read is still
        // a stray, 501 ms is a move back.
        QTest::newRow("just past the stray back") << 10'000 << 100 << true << 1.0 << 9'499 << Move::Back;
        QTest::newRow("back five seconds") << 20'000 << 100 << true << 1.0 << 15'000 << Move::Back;
        QTest::newRow("back to the start while paused") << 20'000 << 100 << false << 1.0 << 0 << Move::Back;
        QTest::newRow("an arrow key's skip ahead") << 10'000 << 100 << true << 1.0 << 15'100 << Move::Along;
        QTest::newRow("ahead just within the catch-up") << 10'000 << 100 << true << 1.0 << 18'100 << Move::Along;
        // The film's clock accounts for 100 ms, so 10'100 is expected, and 8'000 ms beyond that is
        // still allowed: 18'100 passes, 18'101 does not.
        QTest::newRow("ahead just past the catch-up") << 10'000 << 100 << true << 1.0 << 18'101 << Move::Ahead;
        QTest::newRow("a minute ahead") << 10'000 << 100 << true << 1.0 << 70'100 << Move::Ahead;
        // While paused the 5'000 ms between reads count for nothing, so the limit stays at 10'000
        // + 8'000.
        QTest::newRow("ahead while paused") << 10'000 << 5'000 << false << 1.0 << 18'001 << Move::Ahead;
        // A window that stood still (a loaded machine, a modal box) saw the film play on.
        QTest::newRow("ten seconds between reads") << 10'000 << 10'000 << true << 1.0 << 20'000 << Move::Along;
        QTest::newRow("twice as fast for ten seconds") << 10'000 << 10'000 << true << 2.0 << 30'000 << Move::Along;
        // Ten seconds at half speed explain 5'000 ms, which puts the limit at 10'000 + 5'000 +
        // 8'000 = 23'000.
        QTest::newRow("half as fast, then ahead") << 10'000 << 10'000 << true << 0.5 << 23'001 << Move::Ahead;
        QTest::newRow("a rate of 0 explains nothing") << 10'000 << 10'000 << true << 0.0 << 18'001 << Move::Ahead;
    }

    void secondReadIsToldByTheFirst()
    {
        QFETCH(int, firstMs);
        QFETCH(int, afterMs);
        QFETCH(bool, playing);
        QFETCH(double, rate);
        QFETCH(int, secondMs);
        QFETCH(Move, expected);

        JumpRule rule;
        const auto at = JumpRule::Clock::time_point{} + std::chrono::hours(1);
        // A first read has nothing to be compared with, so it counts as moved along and only sets
        // the starting point.
        QCOMPARE(rule.Read(at, firstMs, playing, rate), Move::Along);
        QCOMPARE(rule.Read(at + std::chrono::milliseconds(afterMs), secondMs, playing, rate), expected);
    }

    // Each read is told against the one just before it, the jump's landing place included.
    void readsAfterAJumpFollowFromItsLandingPlace()
    {
        JumpRule rule;
        auto at = JumpRule::Clock::time_point{} + std::chrono::hours(1);
        const auto tick = std::chrono::milliseconds(100);
        QCOMPARE(rule.Read(at, 30'000, true, 1.0), Move::Along);
        QCOMPARE(rule.Read(at += tick, 10'000, true, 1.0), Move::Back);
        // Measured from 30'000 this would be another move back; it passes because the landing
        // place at 10'000 has replaced it.
        QCOMPARE(rule.Read(at += tick, 10'100, true, 1.0), Move::Along);
        QCOMPARE(rule.Read(at += tick, 60'000, true, 1.0), Move::Ahead);
        QCOMPARE(rule.Read(at += tick, 60'100, true, 1.0), Move::Along);
    }

    // Another player's clock: its first read is no jump, wherever it stands.
    void forgottenReadsStartOver()
    {
        JumpRule rule;
        const auto at = JumpRule::Clock::time_point{} + std::chrono::hours(1);
        QCOMPARE(rule.Read(at, 30'000, true, 1.0), Move::Along);
        rule.Forget();
        // Without the call to forget, 30'000 to 0 within 100 ms would be told as a move back.
        QCOMPARE(rule.Read(at + std::chrono::milliseconds(100), 0, true, 1.0), Move::Along);
    }
};

QTEST_GUILESS_MAIN(JumpRuleTest)
#include "tst_jump_rule.moc"
