// The rule that decides how much faster than the set speed the engine speaks a queue that is
// behind.
#include "platform/sapi/CatchUp.h"

#include <QtTest>

using sapi::CatchUp;
using Clock = CatchUp::Clock;
using std::chrono::milliseconds;

namespace {

// A waiting text: due this many milliseconds after the start, lasting this many seconds at
// 175 words per minute by the rule's first estimate (15 characters a second).
struct Text {
    int dueMs;
    double seconds;
};

} // namespace

Q_DECLARE_METATYPE(std::vector<Text>)

class CatchUpTest : public QObject {
    Q_OBJECT

private slots:
    void factor_data()
    {
        QTest::addColumn<int>("soundFreeMs");
        QTest::addColumn<std::vector<Text>>("waiting");
        QTest::addColumn<double>("factor");
        QTest::newRow("a text on time") << 0 << std::vector<Text>{{0, 2}} << 1.0;
        QTest::newRow("late by less than the allowance") << 300 << std::vector<Text>{{0, 2}} << 1.0;
        QTest::newRow("texts that fit in their own time") << 0 << std::vector<Text>{{0, 2}, {2000, 2}, {4500, 1}} << 1.0;
        // 2 s of speech in the 1.4 s left before 0.4 s after its own end.
        QTest::newRow("the text about to be said ends late") << 1000 << std::vector<Text>{{0, 2}, {2000, 2}} << 2 / 1.4;
        // The second ends 4 s after the sound is free, 2.9 s after it was due, 0.4 s allowed.
        QTest::newRow("a text queued behind it ends late") << 0 << std::vector<Text>{{0, 2}, {500, 2}} << 4 / 2.9;
        QTest::newRow("far behind: the limit") << 10000 << std::vector<Text>{{0, 2}, {2000, 2}} << CatchUp::kLimit;
        QTest::newRow("due long before the sound is free") << 5000 << std::vector<Text>{{0, 1}} << CatchUp::kLimit;
    }

    void factor()
    {
        QFETCH(int, soundFreeMs);
        QFETCH(std::vector<Text>, waiting);
        QFETCH(double, factor);
        const Clock::time_point start = Clock::now();
        std::vector<CatchUp::Waiting> queue;
        for (const Text& text : waiting)
            queue.push_back({start + milliseconds(text.dueMs), static_cast<size_t>(15 * text.seconds), 175});
        QVERIFY2(std::abs(CatchUp().Factor(start + milliseconds(soundFreeMs), queue) - factor) < 1e-3,
                 qPrintable(QString::number(CatchUp().Factor(start + milliseconds(soundFreeMs), queue))));
    }

    void wordsPerMinute_data()
    {
        QTest::addColumn<int>("set");
        QTest::addColumn<double>("factor");
        QTest::addColumn<int>("spoken");
        QTest::newRow("not behind") << 175 << 1.0 << 175;
        QTest::newRow("behind, never above the factor") << 175 << 1.5 << 262;
        QTest::newRow("up to the fastest settable speed") << 300 << 1.5 << 350;
        QTest::newRow("the fastest speed stays") << 350 << 1.5 << 350;
    }

    void wordsPerMinute()
    {
        QFETCH(int, set);
        QFETCH(double, factor);
        QFETCH(int, spoken);
        QCOMPARE(CatchUp::WordsPerMinute(set, factor, 350), spoken);
    }

    void lengthLearntFromTheTextsSpoken()
    {
        CatchUp rule;
        // A voice that says 20 characters a second at 175 words per minute, some texts sped up.
        for (int i = 0; i < 40; ++i)
            rule.Spoken(40, i % 2 ? 175 : 262, milliseconds(i % 2 ? 2000 : 2000 * 175 / 262));
        const double atSetSpeed = std::chrono::duration<double>(rule.Length(40, 175)).count();
        const double twiceAsFast = std::chrono::duration<double>(rule.Length(40, 350)).count();
        QVERIFY2(std::abs(atSetSpeed - 2.0) < 0.1, qPrintable(QString::number(atSetSpeed)));
        QVERIFY2(std::abs(twiceAsFast - 1.0) < 0.05, qPrintable(QString::number(twiceAsFast)));
    }

    // One long text at its own pace, between lines of dialogue at 20 characters a second: ten
    // lines later the pace learnt is the dialogue's again, within 10 %.
    void aLongTextWeighsNoMoreThanALine_data()
    {
        QTest::addColumn<double>("charactersPerSecond");
        QTest::newRow("a slower long text") << 10.0;
        QTest::newRow("a faster long text") << 40.0;
    }

    void aLongTextWeighsNoMoreThanALine()
    {
        QFETCH(double, charactersPerSecond);
        CatchUp rule;
        for (int i = 0; i < 40; ++i)
            rule.Spoken(40, 175, milliseconds(2000));
        rule.Spoken(2000, 175, std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(2000 / charactersPerSecond)));
        for (int i = 0; i < 10; ++i)
            rule.Spoken(40, 175, milliseconds(2000));
        const double seconds = std::chrono::duration<double>(rule.Length(40, 175)).count();
        QVERIFY2(std::abs(seconds - 2.0) < 0.2, qPrintable(QString::number(seconds)));
    }

    // Texts reach the engine in UTF-8 or in Windows-1250, where š ť ž „ “ … – are bytes that
    // UTF-8 uses inside its characters.
    void charactersCountedNotBytes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("characters");
        QTest::newRow("UTF-8") << QByteArray("Příliš žluťoučký") << 16;
        QTest::newRow("Windows-1250") << QByteArray("\x84Ticho!\x93 \x96 \x8Akoda\x85 \x9A\x9D\x9E\x8A\x8D\x8E") << 24;
        QTest::newRow("the same in UTF-8") << QByteArray("„Ticho!“ – Škoda… šťžŠŤŽ") << 24;
        QTest::newRow("empty") << QByteArray() << 0;
    }

    void charactersCountedNotBytes()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, characters);
        QCOMPARE(sapi::CharacterCount(text.toStdString()), size_t(characters));
    }
};

QTEST_APPLESS_MAIN(CatchUpTest)
#include "tst_catch_up.moc"
