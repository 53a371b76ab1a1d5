// Subtitle files of every text format and encoding, as the cue reader opens them by their
// content: the class each is read by, every cue's due time and text as read, the files refused.
#include "cues/CueReader.h"
#include "cues/SubtitleFormats.h"
#include "platform/rtl/SysUtils.h"
#include "support/TempFiles.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtTest>

namespace {

// The size is passed on because a string_view need not end in a zero.
QString Name(std::string_view name)
{
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// The text in an encoding Qt knows by name ("UTF-16LE", "windows-1252"); QStringConverter names
// the Unicode ones, ICU the code pages.
QByteArray Encoded(const QString& text, const char* encoding)
{
    QStringEncoder encoder(encoding);
    // Naming the type QByteArray makes the encoding happen here; encode() returns a lazy object,
    // and hasError() below must be asked after the conversion. No byte order mark is written, so
    // rows that want one put it in front.
    QByteArray bytes = encoder.encode(text);
    // Empty bytes stand for an encoding that Qt does not know or a character it cannot hold.
    // readsEncodings_data turns that into a failure.
    return encoder.hasError() || !encoder.isValid() ? QByteArray() : bytes;
}

} // namespace

// Each slot ending in _data fills the table for the slot of the same name, which runs once a row.
// The reading tests share ReadAll, which takes a file through the reader from opening to the final
// report of skipped cues.
class SubtitleFormatsTest : public QObject {
    Q_OBJECT

private slots:
    void recognisesFormat_data();
    void recognisesFormat();
    void parsesTimestamps_data();
    void parsesTimestamps();
    void readsCues_data();
    void readsCues();
    void readsEncodings_data();
    void readsEncodings();
    void refusesWhatIsNoSubtitles_data();
    void refusesWhatIsNoSubtitles();
    void malformedBlockIsToldOnceAndReadingGoesOn();
    void microDvdWithoutItsFrameRateSaysSo();

private:
    // Every cue of the file as "due|text", its source's name, and the error raised for cues
    // passed over or for the file refused.
    QStringList ReadAll(const QByteArray& bytes, QString* source, QString* error);

    TempFiles files_;
};

// When the file is refused, the list is empty, *error holds the message and *source is left as it
// was. When cues were only passed over, the good ones are returned along with the message.
QStringList SubtitleFormatsTest::ReadAll(const QByteArray& bytes, QString* source, QString* error)
{
    cues::CueReader reader;
    try {
        // The name has no extension, so the format can be found from the content alone.
        reader.Open(files_.Write("titulky", bytes.toStdString()));
    } catch (const rtl::Exception& e) {
        *error = QString::fromStdString(e.Message());
        return {};
    }
    *source = Name(reader.SourceName());
    QStringList cues;
    // The first cue is asked for with ReadCue, later ones with ReadNextCue, and ParseCue comes
    // before the due time and text are used.
    for (bool more = reader.ReadCue(); more; more = reader.ReadNextCue()) {
        reader.ParseCue();
        cues << QString::number(reader.Cue().DueTime) + '|' + QString::fromStdString(reader.Cue().Text);
    }
    try {
        // Asked for only after the last cue, so that passed-over blocks do not cut the reading
        // short. It raises only if there is something to tell.
        reader.RaiseSkippedCues();
    } catch (const rtl::EConvertError& e) {
        *error = QString::fromStdString(e.Message());
    }
    return cues;
}

void SubtitleFormatsTest::recognisesFormat_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QString>("source");

    // The head is built from a zero-terminated literal, so a row here cannot hold a zero byte;
    // UTF-16 and binary content is tested in the tables further down.
    auto row = [](const char* name, QByteArray head, std::string_view source) {
        QTest::newRow(name) << head << Name(source);
    };
    const std::string_view Timed = cues::kTimedLines;
    const std::string_view Srt = cues::kSubRip;
    const std::string_view Vtt = cues::kWebVtt;
    row("timed line", "00:00:01:Ahoj\n", Timed);
    // Three timed lines outweigh one bad one. The opposite case, one timed line among three, is
    // among the refused files.
    row("timed lines, one of them bad", "00:00:01:Ahoj\n00:00:02:Dál\nbez času\n00:00:03:Konec\n", Timed);
    row("SubRip", "1\n00:00:01,000 --> 00:00:02,000\nAhoj\n", Srt);
    row("SubRip with CR LF", "1\r\n00:00:01,000 --> 00:00:02,000\r\nAhoj\r\n", Srt);
    row("SubRip with CR alone", "1\r00:00:01,000 --> 00:00:02,000\rAhoj\r", Srt);
    row("SubRip with a dot", "1\n00:00:01.000 --> 00:00:02.000\n", Srt);
    // The mark and blank lines are passed over, and the first number need not be 1.
    row("SubRip after mark and blanks", "\xEF\xBB\xBF\n\r\n7\n00:00:01,000 --> 00:00:02,000\n", Srt);
    // The number and the time line are enough; the head may end before any text.
    row("SubRip head cut before its text", "1\n00:00:01,000 --> 00:00:02,000", Srt);
    row("SubRip without numbers", "00:00:01,000 --> 00:00:02,000\nAhoj\n", Srt);
    row("SubRip without milliseconds", "1\n00:00:01 --> 00:00:02\nAhoj\n", Srt);
    row("WebVTT", "WEBVTT\n\n00:01.000 --> 00:02.000\nAhoj\n", Vtt);
    row("WebVTT with a title", "WEBVTT - Film\n", Vtt);
    row("WebVTT after a mark", "\xEF\xBB\xBFWEBVTT\r\n", Vtt);
    row("SubRip with a negative first time", "1\n-00:00:02,000 --> 00:00:04,000\nAhoj\n", Srt);
    // The arrow line decides the format even when its time cannot be read: "00:0x:01,000" is
    // refused by ParseCueTimestamp, but the file is still SubRip.
    row("SubRip with letters in its first time", "1\n00:0x:01,000 --> 00:00:02,000\n", Srt);
    // An arrow inside the spoken text must not turn timed lines into SubRip, so it counts only
    // between two times.
    row("timed line with an arrow in its text", "00:00:01:Tudy --> tam\n00:00:02:Dál\n", Timed);
    // The mark stands in a literal of its own because the following "00" are hex digits and would
    // be taken into the \xBF escape.
    row("timed line with a mark",
        "\xEF\xBB\xBF"
        "00:00:01:x\n",
        Timed);
    row("ASS", "[Script Info]\nScriptType: v4.00+\n", "ASS/SSA");
    row("SSA after a mark", "\xEF\xBB\xBF[Script Info]\r\n; made by hand\r\n", "ASS/SSA");
    row("MicroDVD", "{1}{1}25\n{25}{75}Ahoj\n", "MicroDVD");
    row("MicroDVD without its rate", "{25}{75}Ahoj|Nazdar\n", "MicroDVD");
    row("MPL2", "[10][25]Ahoj\n", "MPL2");
    row("SubViewer 2", "[INFORMATION]\n[TITLE]Film\n[END INFORMATION]\n", "SubViewer");
    row("SubViewer 2 without its header", "00:00:01.00,00:00:02.50\nAhoj\n", "SubViewer");
    row("SubViewer 1", "**START SCRIPT**\n[00:00:01]\nAhoj\n", "SubViewer");
    row("SAMI", "<SAMI>\n<HEAD><TITLE>Film</TITLE></HEAD>\n", "SAMI");
    row("TTML", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tt xmlns=\"http://www.w3.org/ns/ttml\">", "TTML");
    // The XML declaration alone proves nothing; the root element has to be the one of TTML.
    row("XML of another kind", "<?xml version=\"1.0\"?>\n<html><body>Ahoj</body></html>\n", cues::kNoFormat);
    // The signature has to end after its six letters. A blank or line end may follow, as in the
    // WebVTT rows above, but not another letter.
    row("WEBVTT as a word's start", "WEBVTTX\n", cues::kNoFormat);
    row("number then a timed line", "12\n00:00:01:Ahoj\n", cues::kNoFormat);
    row("no arrow after number", "1\n00:00:01,000 -> 00:00:02,000\n", cues::kNoFormat);
    row("empty file", "", cues::kNoFormat);
}

void SubtitleFormatsTest::recognisesFormat()
{
    QFETCH(QByteArray, head);
    QFETCH(QString, source);
    const std::string bytes = head.toStdString();
    // The same .txt name is given for each row, so differing results can come only from the bytes.
    QCOMPARE(Name(cues::RecognisedCueSource(bytes, "titulky.txt").name), source);
}

void SubtitleFormatsTest::parsesTimestamps_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("ms"); // -1 when it does not parse

    // 1 h is 3600000 ms, 2 min are 120000 and 3,456 s are 3456, which makes 3723456.
    QTest::newRow("SubRip") << QByteArray("01:02:03,456") << 3723456;
    QTest::newRow("dot") << QByteArray("00:00:02.350") << 2350;
    QTest::newRow("WebVTT without hours") << QByteArray("02:03.456") << 123456;
    QTest::newRow("one-digit hours") << QByteArray("1:00:00,000") << 3600000;
    QTest::newRow("hours above 99") << QByteArray("123:00:00,001") << 442800001;
    // 596 h, 31 min and 23,647 s come to exactly 2147483647 ms, the largest 32-bit signed value.
    // One millisecond more must be refused and not wrap to a negative time.
    QTest::newRow("largest hours that fit") << QByteArray("596:31:23,647") << INT32_MAX;
    QTest::newRow("beyond 32 bits") << QByteArray("596:31:23,648") << -1;
    // The fraction is read as a decimal part, so ",5" is half a second and not 5 ms.
    QTest::newRow("short fraction") << QByteArray("00:00:01,5") << 1500;
    QTest::newRow("minutes above 59") << QByteArray("00:60:00,000") << -1;
    // The parser itself demands a fraction. SubRip files without one are still read, as the SubRip
    // rows of the other tables show.
    QTest::newRow("no fraction") << QByteArray("00:00:01") << -1;
    QTest::newRow("letters") << QByteArray("00:0x:01,000") << -1;
    QTest::newRow("trailing text") << QByteArray("00:00:01,000x") << -1;
    // Hours may be left out but minutes may not.
    QTest::newRow("seconds alone") << QByteArray("01,000") << -1;
    QTest::newRow("empty") << QByteArray("") << -1;
}

void SubtitleFormatsTest::parsesTimestamps()
{
    QFETCH(QByteArray, text);
    QFETCH(int, ms);
    // A valid time is never negative, so -1 can stand for "does not parse".
    QCOMPARE(cues::ParseCueTimestamp(text.toStdString()).value_or(-1), ms);
}

void SubtitleFormatsTest::readsCues_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Each entry is the start time in milliseconds, a bar and the text. The end time does not
    // appear in what is compared.
    QTest::addColumn<QStringList>("cues");

    QTest::newRow("SubRip, two blocks")
        << QByteArray("1\n00:00:02,350 --> 00:00:04,000\nAhoj\n\n2\n00:00:05,000 --> 00:00:06,000\nSbohem\n")
        << QStringList{"2350|Ahoj", "5000|Sbohem"};
    QTest::newRow("SubRip with CR LF and a mark") << QByteArray("\xEF\xBB\xBF"
                                                                "1\r\n00:00:01,000 --> 00:00:02,000\r\nAhoj\r\n\r\n")
                                                  << QStringList{"1000|Ahoj"};
    QTest::newRow("SubRip with CR alone")
        << QByteArray("1\r00:00:01,000 --> 00:00:02,000\rHello\r\r2\r00:00:03,000 --> 00:00:04,000\rWorld\r")
        << QStringList{"1000|Hello", "3000|World"};
    QTest::newRow("SubRip without numbers, dotted and missing milliseconds")
        << QByteArray("00:00:01.5 --> 00:00:02.000\nPrvní\n\n00:00:03 --> 00:00:04\nDruhý\n")
        << QStringList{"1500|První", "3000|Druhý"};
    // A lone number right before a time line belongs to the next block, so "2" must not be spoken
    // after "První". A time line without a number starts a block as well.
    QTest::newRow("SubRip without blank lines between blocks")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nPrvní\n2\n00:00:03,000 --> 00:00:04,000\nDruhý\n"
                      "00:00:05,000 --> 00:00:06,000\nTřetí\n")
        << QStringList{"1000|První", "3000|Druhý", "5000|Třetí"};
    // A blank line ends the block only if a new block follows it. Otherwise the reading goes on,
    // and the parts are joined by a single space.
    QTest::newRow("SubRip with a blank line inside a block")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nPrvní řádek\n\ndruhý řádek\n\n2\n00:00:03,000 --> "
                      "00:00:04,000\nDál\n")
        << QStringList{"1000|První řádek druhý řádek", "3000|Dál"};
    QTest::newRow("lines joined by a space") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n- Kdo je tam?\n- Já.\n")
                                             << QStringList{"1000|- Kdo je tam? - Já."};
    QTest::newRow("markup removed")
        << QByteArray(
               "1\n00:00:01,000 --> 00:00:02,000\n{\\an8}<i>Ahoj</i>, <font color=\"red\">ty</font> <b>tam</b>\n")
        << QStringList{"1000|Ahoj, ty tam"};
    // The non-breaking space becomes a plain one. An entity the reader does not know stays as
    // written, as does &#xD800;, a surrogate that is no character by itself. The "<" with a blank
    // after it starts no tag.
    QTest::newRow("entities decoded")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nA &amp; B &lt;3&gt;&nbsp;&#33; &copy; a < b &#233;&#x10D;&#xD800;\n")
        << QStringList{"1000|A & B <3> ! &copy; a < b éč&#xD800;"};
    // A SubRip block without text still gives a cue with empty text. The SubViewer 1 and SAMI rows
    // below differ: there an empty entry gives no cue.
    QTest::newRow("block without text")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n\n2\n00:00:03,000 --> 00:00:04,000\nDál\n")
        << QStringList{"1000|", "3000|Dál"};
    QTest::newRow("last block without a line end")
        << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nKonec") << QStringList{"1000|Konec"};
    QTest::newRow("hours above 99") << QByteArray("1\n100:00:00,500 --> 100:00:01,000\nPozdě\n")
                                    << QStringList{"360000500|Pozdě"};
    // The identifier "uvod" and the settings after the end time must not reach the text, and
    // neither may the time tag inside the karaoke line.
    QTest::newRow("WebVTT header, note, style and settings skipped")
        << QByteArray("WEBVTT - Film\nKind: captions\n\nNOTE Tohle se nečte\nani tohle\n\n"
                      "STYLE\n::cue { color: red }\n\nuvod\n00:01.500 --> 00:03.000 align:start line:0\n"
                      "<v Marie>Dobrý <c.loud>den</c></v>\n\n00:00:04.000 --> 00:00:05.000\n"
                      "Karaoke <00:00:04.500>slovo\n\nNOTE na konci\n")
        << QStringList{"1500|Dobrý den", "4000|Karaoke slovo"};
    // Cases of the WebVTT parsing rules: a line with "-->" starts a cue, an unclosed tag runs to
    // the line's end, settings may follow the end time without a blank, a header may end at a cue.
    QTest::newRow("WebVTT cues without a blank line between them")
        << QByteArray("WEBVTT\n\n00:01.000 --> 00:02.000\nText\n00:02.000 --> 00:04.000\nMore\n")
        << QStringList{"1000|Text", "2000|More"};
    // The unclosed tag swallows "awesome!", and the blank left before it is trimmed.
    QTest::newRow("WebVTT unclosed tag") << QByteArray("WEBVTT\n\n00:01.000 --> 00:02.000\nThis is </c awesome!\n")
                                         << QStringList{"1000|This is"};
    QTest::newRow("WebVTT settings glued to the end time")
        << QByteArray("WEBVTT\n\n00:01.000 --> 00:02.000align:start\nAhoj\n") << QStringList{"1000|Ahoj"};
    QTest::newRow("WebVTT cue right after the signature")
        << QByteArray("WEBVTT\n00:01.000 --> 00:02.000\nAhoj\n") << QStringList{"1000|Ahoj"};
    // The browsers' own tests of the rules count six cues where identifiers hold arrows, the
    // last cue without a blank line before it, and none for arrows without two times.
    QTest::newRow("WebVTT arrows in identifiers")
        << QByteArray("WEBVTT\n\n-->\n00:00:01.000 --> 00:00:02.000\na\nx-->\n00:00:02.000 --> 00:00:03.000\nb\n"
                      "-->-->\n00:00:03.000 --> 00:00:04.000\nc\n00:00:04.000 --> 00:00:05.000\nd\n\n"
                      "00:00:05.000 -x -->\n\n00:00:05.000 -- -->\n")
        << QStringList{"1000|a", "2000|b", "3000|c", "4000|d"};
    // The three kinds of line end are mixed within one file, so they have to be told apart line by
    // line. 60 hours are 216000000 ms.
    QTest::newRow("WebVTT hours above 59, lines ended by CR, LF and CR LF")
        << QByteArray("WEBVTT\r\rcr\r00:00:01.000 --> 00:00:02.000\rjedna\r\rlf\n00:00:02.000 --> 00:00:03.000\ndvě\n\n"
                      "crlf\r\n60:00:00.000 --> 60:00:01.000\r\ntři\r\n")
        << QStringList{"1000|jedna", "2000|dvě", "216000000|tři"};
    // WebVTT is held to its strict form: three digits of fraction, two of minutes, seconds below
    // 60. Such blocks vanish without a message, since readsCues also expects no error, while a
    // malformed SubRip block is reported.
    QTest::newRow("WebVTT timestamps out of form are no cue")
        << QByteArray("WEBVTT\n\n00:01.00 --> 00:02.000\nKrátký zlomek\n\n0:01.000 --> 00:02.000\nJedna číslice\n\n"
                      "00:60.000 --> 01:00:00.000\nMoc sekund\n\n01:00:00.000 --> 01:00:01.000\nHodina\n")
        << QStringList{"3600000|Hodina"};
    // The cues come out by start time, so the line at 1,5 s precedes the one at 5 s that stands
    // first in the file. Text is the last field and keeps its commas. The line break code becomes
    // a blank, and an event that only draws gives no cue.
    QTest::newRow("ASS: fields, Comment lines, drawings, line breaks, events out of order")
        << QByteArray("[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\nFormat: Name, Fontname\n"
                      "Style: Default,Arial\n\n[Events]\n"
                      "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
                      "Dialogue: 0,0:00:05.00,0:00:06.00,Default,Petr,0,0,0,,{\\i1}Druhá{\\i0}\\Nřádka, a čárka\n"
                      "Comment: 0,0:00:02.00,0:00:03.00,Default,,0,0,0,,Poznámka se nečte\n"
                      "Dialogue: 0,0:00:01.50,0:00:04.00,Default,Marie,0,0,0,,Dobrý den\n"
                      "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,{\\p1}m 0 0 l 100 0 100 100{\\p0}\n")
        << QStringList{"1500|Dobrý den", "5000|Druhá řádka, a čárka"};
    // Times carry hundredths: 0:01:02.25 is 62250 ms.
    QTest::newRow("SSA with its own field order")
        << QByteArray("[Script Info]\nScriptType: v4.00\n\n[Events]\n"
                      "Format: Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
                      "Dialogue: Marked=0,0:01:02.25,0:01:03.00,*Default,NTP,0000,0000,0000,,Ahoj\n")
        << QStringList{"62250|Ahoj"};
    // The first line gives the rate and is no cue itself. At 25 frames a second, frame 25 is due
    // at 1000 ms and frame 100 at 4000. The end frame may be missing, and the slash and {y:i} are
    // style marks that are not spoken.
    QTest::newRow("MicroDVD with its frame rate")
        << QByteArray("{1}{1}25\n{25}{75}Ahoj|{y:i}Nazdar\n{100}{}/Kurzívou\n")
        << QStringList{"1000|Ahoj Nazdar", "4000|Kurzívou"};
    // Times are tenths of a second: 10 gives 1000 ms and 123 gives 12300.
    QTest::newRow("MPL2") << QByteArray("[10][25]Ahoj|/Nazdar\n[123][150]Konec\n")
                          << QStringList{"1000|Ahoj Nazdar", "12300|Konec"};
    // The header and the line of colour and size are dropped, and both [br] and a real line break
    // become a blank.
    QTest::newRow("SubViewer 2")
        << QByteArray("[INFORMATION]\r\n[TITLE]Film\r\n[END INFORMATION]\r\n[SUBTITLE]\r\n[COLF]&HFFFFFF,[SIZE]12\r\n"
                      "00:00:01.50,00:00:03.00\r\nPrvní[br]řádek\r\n\r\n00:01:02.25,00:01:04.00\r\nDruhý\r\ndál\r\n")
        << QStringList{"1500|První řádek", "62250|Druhý dál"};
    // A time followed by an empty line only ends the text before it, so 3 s and 7 s give no cue.
    QTest::newRow("SubViewer 1")
        << QByteArray("[TITLE]\nFilm\n**START SCRIPT**\n[00:00:01]\nPrvní|řádek\n[00:00:03]\n\n[00:00:05]\nDruhý\n"
                      "[00:00:07]\n\n**END SCRIPT**\n")
        << QStringList{"1000|První řádek", "5000|Druhý"};
    // The class of the first paragraph, CSCC, is the language read; ENCC at the same time is left
    // out. The sync at 2500 holds only a non-breaking space and gives no cue. Tag and class names
    // match in either case, and the start may be quoted or not.
    QTest::newRow("SAMI: style sheet and other languages unspoken, clearing syncs silent")
        << QByteArray("<SAMI>\n<HEAD>\n<STYLE TYPE=\"text/css\"><!--\nP { font-size: 20pt; }\n.CSCC { Name: Czech; }\n"
                      ".ENCC { Name: English; }\n--></STYLE>\n</HEAD>\n<BODY>\n"
                      "<SYNC Start=1000><P Class=CSCC>Dobrý <i>den</i>,<br>pane &amp; paní\n"
                      "<SYNC Start=1000><P Class=ENCC>Good day\n<SYNC Start=\"2500\"><P Class=CSCC>&nbsp;\n"
                      "<sync start=3000><p class=cscc>Na shledanou\n</BODY>\n</SAMI>\n")
        << QStringList{"1000|Dobrý den, pane & paní", "3000|Na shledanou"};
    // Times count from the div's begin of 10 s. Frame 10 at 25 frames a second adds 400 ms, so 4 s
    // and 10 frames give 14400. 60000000 ticks at 10000000 a second are 6 s, hence 16000. The
    // paragraph at 500 ms is last in the file but first in the result. The declaration says UTF-16
    // while the bytes are UTF-8, and the bytes win.
    QTest::newRow("TTML: times of every form, head and metadata unspoken")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
                      "<tt xmlns=\"http://www.w3.org/ns/ttml\" xmlns:ttp=\"http://www.w3.org/ns/ttml#parameter\" "
                      "ttp:frameRate=\"25\" ttp:tickRate=\"10000000\" xml:lang=\"cs\">\n"
                      "<head><metadata><ttm:title xmlns:ttm=\"http://www.w3.org/ns/ttml#metadata\">Název</ttm:title>"
                      "</metadata><styling><style xml:id=\"s1\"/></styling></head>\n<body><div begin=\"10s\">\n"
                      "<p begin=\"00:00:01.500\" end=\"00:00:03.000\">Dobrý<br/>  den</p>\n"
                      "<p begin=\"00:00:04:10\" end=\"00:00:05:00\"><span tts:color=\"red\" "
                      "xmlns:tts=\"http://www.w3.org/ns/ttml#styling\">Barevně</span> a &amp; dál</p>\n"
                      "<p begin=\"60000000t\">Ticky</p><p begin=\"500ms\">Brzy</p>\n</div></body></tt>\n")
        << QStringList{"10500|Brzy", "11500|Dobrý den", "14400|Barevně a & dál", "16000|Ticky"};
}

void SubtitleFormatsTest::readsCues()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, cues);

    QString source;
    QString error;
    QCOMPARE(ReadAll(bytes, &source, &error), cues);
    // No message may be left either: a cue skipped without need would show up here even if the
    // list agreed.
    QCOMPARE(error, QString());
}

void SubtitleFormatsTest::readsEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text"); // the one cue's, as the voice gets it: UTF-8

    const QString czech = QStringLiteral("Žluťoučký kůň úpěl ďábelské ódy, šťastný.");
    const QString srt = QStringLiteral("1\r\n00:00:01,000 --> 00:00:02,000\r\n%1\r\n");
    const auto row = [&](const char* name, const QByteArray& bytes, const QString& text) {
        // Encoded gives empty bytes when it fails. Stopping here names the encoding at fault,
        // where an empty file would fail later with a misleading message.
        QVERIFY2(!bytes.isEmpty(), name);
        QTest::newRow(name) << bytes << text;
    };
    row("UTF-8", srt.arg(czech).toUtf8(), czech);
    row("UTF-8 with a mark", "\xEF\xBB\xBF" + srt.arg(czech).toUtf8(), czech);
    row("UTF-16LE with a mark", "\xFF\xFE" + Encoded(srt.arg(czech), "UTF-16LE"), czech);
    row("UTF-16BE with a mark", "\xFE\xFF" + Encoded(srt.arg(czech), "UTF-16BE"), czech);
    // Without a mark, the byte order has to be found from the bytes themselves.
    row("UTF-16LE without a mark", Encoded(srt.arg(czech), "UTF-16LE"), czech);
    row("UTF-16BE without a mark", Encoded(srt.arg(czech), "UTF-16BE"), czech);
    // The length is given because the mark holds zero bytes, at which a plain literal would end.
    // Its first two bytes equal the UTF-16LE mark, so the longer mark has to be tried first.
    row("UTF-32LE with a mark", QByteArray("\xFF\xFE\0\0", 4) + Encoded(srt.arg(czech), "UTF-32LE"), czech);
    row("UTF-32BE with a mark", QByteArray("\0\0\xFE\xFF", 4) + Encoded(srt.arg(czech), "UTF-32BE"), czech);
    row("Windows-1250", Encoded(srt.arg(czech), "windows-1250"), czech);
    row("Windows-1250, one word", Encoded(srt.arg("Žluťoučký"), "windows-1250"), "Žluťoučký");
    // Only two letters lie outside ASCII here, which leaves very little to tell the code page by.
    row("Windows-1250, capitals", Encoded(srt.arg("NÍŽE"), "windows-1250"), "NÍŽE");
    const QString polish = QStringLiteral("Za górami, za lasami, żyła sobie księżniczka.");
    row("Windows-1250, Polish", Encoded(srt.arg(polish), "windows-1250"), polish);
    // This code page shares most Czech letters with Windows-1250 but puts š, ť and ž elsewhere: š
    // is B9 here and 9A there. Those letters decide between the two.
    row("ISO-8859-2", Encoded(srt.arg(czech), "ISO-8859-2"), czech);
    const QString french = QStringLiteral("C'est très bien. À demain, garçon! Où est la fenêtre?");
    row("Windows-1252, French", Encoded(srt.arg(french), "windows-1252"), french);
    const QString german = QStringLiteral("Ich möchte ein Bier, schön groß. Übermorgen.");
    row("Windows-1252, German", Encoded(srt.arg(german), "windows-1252"), german);
    const QString spanish = QStringLiteral("¿Qué pasa, señor? Mañana por la mañana.");
    row("Windows-1252, Spanish", Encoded(srt.arg(spanish), "windows-1252"), spanish);
    const QString russian = QStringLiteral("Добрый вечер, как у вас дела? Всё хорошо.");
    row("Windows-1251", Encoded(srt.arg(russian), "windows-1251"), russian);
    const QString lithuanian = QStringLiteral("Labas vakaras, ačiū. Šiandien gražu, žmonės džiaugiasi.");
    row("Windows-1257", Encoded(srt.arg(lithuanian), "windows-1257"), lithuanian);
    row("WebVTT in UTF-16LE", "\xFF\xFE" + Encoded("WEBVTT\n\n00:01.000 --> 00:02.000\n" + czech + "\n", "UTF-16LE"),
        czech);
    // Here the declared encoding agrees with the bytes, unlike in the TTML row of readsCues_data.
    row("TTML in UTF-16LE",
        "\xFF\xFE" + Encoded("<?xml version=\"1.0\" encoding=\"UTF-16\"?><tt xmlns=\"http://www.w3.org/ns/ttml\">"
                             "<body><div><p begin=\"1s\">" +
                                 czech + "</p></div></body></tt>",
                             "UTF-16LE"),
        czech);
    row("ASS in UTF-16LE",
        "\xFF\xFE" + Encoded("[Script Info]\n\n[Events]\nFormat: Layer, Start, End, Style, Name, "
                             "MarginL, MarginR, MarginV, Effect, Text\n"
                             "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,," +
                                 czech + "\n",
                             "UTF-16LE"),
        czech);
}

void SubtitleFormatsTest::readsEncodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);

    QString source;
    QString error;
    // The texts are compared after decoding, so a wrongly guessed code page shows as wrong letters
    // even when the time is read correctly.
    QCOMPARE(ReadAll(bytes, &source, &error), QStringList{"1000|" + text});
    QCOMPARE(error, QString());
}

void SubtitleFormatsTest::refusesWhatIsNoSubtitles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");

    const QString refused = QStringLiteral(
        "Soubor není ve formátu titulků, který Kavenor čte: časované řádky "
        "(HH:MM:SS:text), SubRip, WebVTT, ASS/SSA, MicroDVD, MPL2, SubViewer, SAMI, TTML nebo film s titulky");
    QTest::newRow("prose") << QByteArray("Bylo jednou jedno království.\nV něm žil král.\n") << refused;
    QTest::newRow("a CSV table") << QByteArray("jméno,věk,město\nPetr,42,Brno\nJana,37,Praha\n") << refused;
    // The length is given because of the zero bytes inside, which would otherwise end the array
    // early.
    QByteArray binary("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
    for (int i = 0; i < 4000; ++i)
        binary.append(static_cast<char>((i * 7919) % 256));
    QTest::newRow("binary") << binary << refused;
    // One line of three has a time, too few for timed lines, although the first line alone would
    // pass for one.
    QTest::newRow("a line of a time and lines of prose")
        << QByteArray("00:00:01:Ahoj\nA pak dlouho nic.\nJen text.\n") << refused;
    // An empty file gets its own message, not the list of formats.
    QTest::newRow("empty") << QByteArray() << QStringLiteral("Soubor je prázdný");
}

void SubtitleFormatsTest::refusesWhatIsNoSubtitles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);

    // Declared outside the try block because the same reader is used again after the refusal.
    cues::CueReader reader;
    try {
        reader.Open(files_.Write("titulky.txt", bytes.toStdString()));
        QFAIL("opened");
    } catch (const rtl::EConvertError& e) {
        QCOMPARE(QString::fromStdString(e.Message()), error);
    }
    // Nothing of it is read afterwards: the reading meets a file not open.
    QVERIFY_THROWS_EXCEPTION(rtl::EInOutError, reader.ReadCue());
}

void SubtitleFormatsTest::malformedBlockIsToldOnceAndReadingGoesOn()
{
    QString source;
    QString error;
    const QStringList cues = ReadAll("1\n00:00:01,000 --> 00:00:02,000\nPrvní\n\n"
                                     "2\n00:00:xx,000 --> 00:00:04,000\nRozbitý\n\n"
                                     "3\n00:00:05,000 --> 00:00:06,000\nTřetí\n",
                                     &source, &error);
    QCOMPARE(cues, (QStringList{"1000|První", "5000|Třetí"}));
    QCOMPARE(error, QStringLiteral("Titulek na řádku 6 nemá platný čas a byl vynechán"));

    // Told once: the next call has nothing left to tell.
    cues::CueReader reader;
    // Two bad blocks stand before the good one, so the reader has to pass over both within the
    // first ReadCue.
    reader.Open(files_.Write("two-bad", "1\n00:00:0 --> 1\n\n\nbez času\n\n"
                                        "1\n00:00:01,000 --> 00:00:02,000\nDobrý\n"));
    QVERIFY(reader.ReadCue());
    // The text of a SubRip cue is there as soon as it is read; ParseCue has not been called here.
    QCOMPARE(reader.Cue().Text, std::string("Dobrý"));
    QVERIFY(!reader.ReadNextCue());
    QVERIFY_THROWS_EXCEPTION(rtl::EConvertError, reader.RaiseSkippedCues());
    // The first call cleared the report when it raised. An exception from this one would fail the
    // test.
    reader.RaiseSkippedCues();
}

void SubtitleFormatsTest::microDvdWithoutItsFrameRateSaysSo()
{
    QString source;
    QString error;
    // The reader falls back on 23,976 frames a second: 24 / 23.976 s is 1001 ms, and 2398 / 23.976
    // s is 100016.68, rounded to 100017. The cues are still returned, so the notice comes from
    // RaiseSkippedCues at the end and not from a refusal on opening.
    QCOMPARE(ReadAll("{24}{48}Ahoj\n{2398}{2400}Konec\n", &source, &error), (QStringList{"1001|Ahoj", "100017|Konec"}));
    QVERIFY2(error.contains("23,976"), qPrintable(error));
}

// No window is needed here, so the test runs with the core application object alone.
QTEST_GUILESS_MAIN(SubtitleFormatsTest)
#include "tst_subtitle_formats.moc"
