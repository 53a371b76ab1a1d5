// SubRip and WebVTT files: telling the formats apart, and reading their cue blocks into cues.
#include "cues/CueBlockReader.h"
#include "cues/SubtitleFormats.h"
#include "platform/rtl/SysUtils.h"
#include "support/TempFiles.h"

#include <QtTest>

using cues::TSubtitleFormat;

Q_DECLARE_METATYPE(TSubtitleFormat)

class SubtitleFormatsTest : public QObject {
    Q_OBJECT

private slots:
    void recognisesFormat_data();
    void recognisesFormat();
    void parsesTimestamps_data();
    void parsesTimestamps();
    void readsCueBlocks_data();
    void readsCueBlocks();
    void malformedBlockIsToldOnceAndReadingGoesOn();

private:
    // Every cue of the file as "due|text", and the error raised for passed-over blocks.
    QStringList ReadAll(const std::string& bytes, TSubtitleFormat format, QString* error);

    TempFiles files_;
};

void SubtitleFormatsTest::recognisesFormat_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<TSubtitleFormat>("format");

    auto row = [](const char* name, QByteArray head, TSubtitleFormat format) {
        QTest::newRow(name) << head << format;
    };
    const auto Timed = TSubtitleFormat::TimedLines;
    const auto Srt = TSubtitleFormat::SubRip;
    const auto Vtt = TSubtitleFormat::WebVtt;
    row("timed line", "00:00:01:Ahoj\n", Timed);
    row("SubRip", "1\n00:00:01,000 --> 00:00:02,000\nAhoj\n", Srt);
    row("SubRip with CR LF", "1\r\n00:00:01,000 --> 00:00:02,000\r\nAhoj\r\n", Srt);
    row("SubRip with a dot", "1\n00:00:01.000 --> 00:00:02.000\n", Srt);
    row("SubRip after mark and blanks", "\xEF\xBB\xBF\n\r\n7\n00:00:01,000 --> 00:00:02,000\n", Srt);
    row("SubRip head cut before its text", "1\n00:00:01,000 --> 00:00:02,000", Srt);
    row("WebVTT", "WEBVTT\n\n00:01.000 --> 00:02.000\nAhoj\n", Vtt);
    row("WebVTT with a title", "WEBVTT - Film\n", Vtt);
    row("WebVTT after a mark", "\xEF\xBB\xBFWEBVTT\r\n", Vtt);
    row("WEBVTT as a word's start", "WEBVTTX\n", Timed);
    row("number then a timed line", "12\n00:00:01:Ahoj\n", Timed);
    row("number alone", "12", Timed);
    row("SubRip with a negative first time", "1\n-00:00:02,000 --> 00:00:04,000\nAhoj\n", Srt);
    row("SubRip with letters in its first time", "1\n00:0x:01,000 --> 00:00:02,000\n", Srt);
    row("no arrow after number", "1\n00:00:01,000 -> 00:00:02,000\n", Timed);
    row("empty file", "", Timed);
    row("timed line with a mark", "\xEF\xBB\xBF" "00:00:01:x\n", Timed);
}

void SubtitleFormatsTest::recognisesFormat()
{
    QFETCH(QByteArray, head);
    QFETCH(TSubtitleFormat, format);
    QCOMPARE(cues::DetectSubtitleFormat(head.toStdString()), format);
}

void SubtitleFormatsTest::parsesTimestamps_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("ms"); // -1 when it does not parse

    QTest::newRow("SubRip") << QByteArray("01:02:03,456") << 3723456;
    QTest::newRow("dot") << QByteArray("00:00:02.350") << 2350;
    QTest::newRow("WebVTT without hours") << QByteArray("02:03.456") << 123456;
    QTest::newRow("one-digit hours") << QByteArray("1:00:00,000") << 3600000;
    QTest::newRow("hours above 99") << QByteArray("123:00:00,001") << 442800001;
    QTest::newRow("largest hours that fit") << QByteArray("596:31:23,647") << INT32_MAX;
    QTest::newRow("beyond 32 bits") << QByteArray("596:31:23,648") << -1;
    QTest::newRow("short fraction") << QByteArray("00:00:01,5") << 1500;
    QTest::newRow("minutes above 59") << QByteArray("00:60:00,000") << -1;
    QTest::newRow("no fraction") << QByteArray("00:00:01") << -1;
    QTest::newRow("letters") << QByteArray("00:0x:01,000") << -1;
    QTest::newRow("trailing text") << QByteArray("00:00:01,000x") << -1;
    QTest::newRow("seconds alone") << QByteArray("01,000") << -1;
    QTest::newRow("empty") << QByteArray("") << -1;
}

void SubtitleFormatsTest::parsesTimestamps()
{
    QFETCH(QByteArray, text);
    QFETCH(int, ms);
    QCOMPARE(cues::ParseCueTimestamp(text.toStdString()).value_or(-1), ms);
}

QStringList SubtitleFormatsTest::ReadAll(const std::string& bytes, TSubtitleFormat format,
    QString* error)
{
    cues::SubtitleFile file;
    file.Open(files_.Write("cues", bytes));
    cues::CueBlockReader reader(file);
    reader.Restart(format);
    QStringList cues;
    cues::TPendingCue cue;
    while (reader.ReadCue(cue))
        cues << QString::number(cue.DueTime) + '|' + QString::fromStdString(cue.Text);
    try {
        reader.RaiseSkippedBlocks();
    } catch (const rtl::EConvertError& e) {
        *error = QString::fromStdString(e.Message());
    }
    return cues;
}

void SubtitleFormatsTest::readsCueBlocks_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TSubtitleFormat>("format");
    QTest::addColumn<QStringList>("cues");

    const auto Srt = TSubtitleFormat::SubRip;
    const auto Vtt = TSubtitleFormat::WebVtt;
    QTest::newRow("SubRip, two blocks")
        << QByteArray("1\n00:00:02,350 --> 00:00:04,000\nAhoj\n\n2\n00:00:05,000 --> 00:00:06,000\nSbohem\n")
        << Srt << QStringList{"2350|Ahoj", "5000|Sbohem"};
    QTest::newRow("SubRip with CR LF and a mark")
        << QByteArray("\xEF\xBB\xBF" "1\r\n00:00:01,000 --> 00:00:02,000\r\nAhoj\r\n\r\n")
        << Srt << QStringList{"1000|Ahoj"};
    QTest::newRow("lines joined by a space")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n- Kdo je tam?\n- Já.\n")
        << Srt << QStringList{"1000|- Kdo je tam? - Já."};
    QTest::newRow("markup removed")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n{\\an8}<i>Ahoj</i>, <font color=\"red\">ty</font> <b>tam</b>\n")
        << Srt << QStringList{"1000|Ahoj, ty tam"};
    QTest::newRow("entities decoded")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nA &amp; B &lt;3&gt;&nbsp;&#33; &copy; a < b\n")
        << Srt << QStringList{"1000|A & B <3> ! &copy; a < b"};
    QTest::newRow("block without text")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n\n2\n00:00:03,000 --> 00:00:04,000\nDál\n")
        << Srt << QStringList{"1000|", "3000|Dál"};
    QTest::newRow("last block without a line end")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nKonec")
        << Srt << QStringList{"1000|Konec"};
    QTest::newRow("hours above 99")
        << QByteArray("1\n100:00:00,500 --> 100:00:01,000\nPozdě\n")
        << Srt << QStringList{"360000500|Pozdě"};
    QTest::newRow("Windows-1250 bytes as they are")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n\x8Elu\x9Dou\xE8k\xFD\n")
        << Srt << QStringList{QString::fromStdString("1000|\x8Elu\x9Dou\xE8k\xFD")};
    QTest::newRow("WebVTT header, note, style and settings skipped")
        << QByteArray("WEBVTT - Film\nKind: captions\n\nNOTE Tohle se nečte\nani tohle\n\n"
                      "STYLE\n::cue { color: red }\n\nuvod\n00:01.500 --> 00:03.000 align:start line:0\n"
                      "<v Marie>Dobrý <c.loud>den</c></v>\n\n00:00:04.000 --> 00:00:05.000\n"
                      "Karaoke <00:00:04.500>slovo\n\nNOTE na konci\n")
        << Vtt << QStringList{"1500|Dobrý den", "4000|Karaoke slovo"};
}

void SubtitleFormatsTest::readsCueBlocks()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TSubtitleFormat, format);
    QFETCH(QStringList, cues);

    QString error;
    QCOMPARE(ReadAll(bytes.toStdString(), format, &error), cues);
    QCOMPARE(error, QString());
}

void SubtitleFormatsTest::malformedBlockIsToldOnceAndReadingGoesOn()
{
    QString error;
    const QStringList cues = ReadAll("1\n00:00:01,000 --> 00:00:02,000\nPrvní\n\n"
                                     "2\n00:00:xx,000 --> 00:00:04,000\nRozbitý\n\n"
                                     "3\n00:00:05,000 --> 00:00:06,000\nTřetí\n",
        TSubtitleFormat::SubRip, &error);
    QCOMPARE(cues, (QStringList{"1000|První", "5000|Třetí"}));
    QCOMPARE(error, QStringLiteral("Titulek na řádku 6 nemá platný čas a byl vynechán"));

    // Told once: the next call has nothing left to tell.
    cues::SubtitleFile file;
    file.Open(files_.Write("two-bad", "x\n00:00:0 --> 1\n\n\nbez času\n\n"
                                      "1\n00:00:01,000 --> 00:00:02,000\nDobrý\n"));
    cues::CueBlockReader reader(file);
    reader.Restart(TSubtitleFormat::SubRip);
    cues::TPendingCue cue;
    QVERIFY(reader.ReadCue(cue));
    QCOMPARE(cue.Text, std::string("Dobrý"));
    QVERIFY(!reader.ReadCue(cue));
    QVERIFY_THROWS_EXCEPTION(rtl::EConvertError, reader.RaiseSkippedBlocks());
    reader.RaiseSkippedBlocks();
}

QTEST_GUILESS_MAIN(SubtitleFormatsTest)
#include "tst_subtitle_formats.moc"
