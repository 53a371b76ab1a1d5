// Reading subtitle files: the line reader's rules, and the parsing of each line's time prefix.
#include "cues/PendingCue.h"
#include "cues/SubtitleFile.h"
#include "platform/rtl/SysUtils.h"
#include "support/TempFiles.h"
#include "ui/Unit1.h"

#include <QtTest>

#include <optional>

using ui::PendingCue;

// Covers two units apart from each other: cues::ParseCueLine, which works in place on the global
// PendingCue, and cues::SubtitleFile, which hands out a file's lines. QtTest runs a test once per
// row of the `_data` method that shares its name, so a new case is usually just a new row.
class SubtitleReadingTest : public QObject {
    Q_OBJECT

private slots:
    void parsesPrefix_data();
    void parsesPrefix();
    void readsLines_data();
    void readsLines();
    void readsPastTheEndAsEmptyLines();
    void longLineHasNoLimit();
    void openErrorsAreTold_data();
    void openErrorsAreTold();
    void readingWithNoFileOpenFails();
    void openingGivesUpThePreviousFile();

private:
    // Shared by the tests of this class. None of them writes "missing.txt", and two rely on its
    // absence.
    TempFiles files_;
};

void SubtitleReadingTest::parsesPrefix_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("dueBefore");
    QTest::addColumn<int>("due");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error"); // empty when the line converts

    // Gives each row 777 as the time held before parsing, so an expected 777 means that DueTime
    // was left untouched.
    auto row = [](const char* name, QByteArray line, int due, QByteArray text, QString error = {}) {
        QTest::newRow(name) << line << 777 << due << text << error;
    };
    row("colons", "00:00:05:Ahoj", 5000, "Ahoj");
    // 1 h, 2 min and 3 s make 3600000 + 120000 + 3000 = 3723000 ms; whatever character stands
    // between the fields is passed over.
    row("any separators", "01:02:03 Ahoj", 3723000, "Ahoj");
    row("letters as separators", "01x02x03xAhoj", 3723000, "Ahoj");
    row("leading space", " 1:02:03:Ahoj", 3723000, "Ahoj");
    row("no text", "00:00:05", 5000, "");
    row("minutes above 59 add", "00:90:00:x", 5400000, "x");
    // 99 * 3600000 + 99 * 60000 + 99 * 1000 = 362439000, which still fits a 32-bit int.
    row("largest time", "99:99:99:x", 362439000, "x");
    row("negative hours", "-1:00:00:x", -3600000, "x");
    row("plus sign", "+1:00:00:x", 3600000, "x");
    row("hex with dollar", "$A:00:00:x", 36000000, "x");
    // Both hexadecimal forms in one line: x1 is 1 hour and $F is 15 minutes.
    row("hex with x", "x1:$F:00:x", 3600000 + 15 * 60000, "x");
    row("space after separator kept", "00:00:01: Ahoj", 1000, " Ahoj");
    // Only one character is left for the seconds, and it is taken as the whole field.
    row("single digit at the line's end", "00:00:5", 5000, "");
    // A failing field keeps what the fields before it set and the cut made so far.
    row("one-digit hours", "1:02:03:Ahoj", 777, "1:02:03:Ahoj", "'1:' is not a valid integer value");
    row("empty line", "", 777, "", "'' is not a valid integer value");
    // The hours were already converted and cut off, so DueTime is 3600000 and the text starts at
    // the field that failed.
    row("bad minutes", "01:2x:03:Ahoj", 3600000, "2x:03:Ahoj", "'2x' is not a valid integer value");
    row("bad seconds", "01:02:  :Ahoj", 3720000, "  :Ahoj", "'  ' is not a valid integer value");
    row("trailing space", "1 :00:00:x", 777, "1 :00:00:x", "'1 ' is not a valid integer value");
    row("0x alone", "0x:00:00:x", 777, "0x:00:00:x", "'0x' is not a valid integer value");
    // The first two of the mark's three bytes are taken as the hours. The literal is split because
    // the zeros after \xBF would otherwise be read as part of the hex escape.
    row("byte-order mark", "\xEF\xBB\xBF" "00:00:01:x", 777, "\xEF\xBB\xBF" "00:00:01:x",
        "'\xEF\xBB' is not a valid integer value");
    // Control characters in the quoted field are written out; the line itself is kept as it was.
    row("control bytes", "\x01\x7F:00:00:x", 777, "\x01\x7F:00:00:x",
        "'\\x01\\x7f' is not a valid integer value");
    // The length is given because a QByteArray built from a plain C string would end at the zero
    // byte.
    row("a zero byte", QByteArray("1\0:00:00:x", 10), 777, QByteArray("1\0:00:00:x", 10),
        "'1\\x00' is not a valid integer value");
    // The hours converted to 0 and replaced the 777 before the minutes failed.
    row("escape and tab in the minutes", "00:\x1B\t:00:x", 0, "\x1B\t:00:x",
        "'\\x1b\\x09' is not a valid integer value");
    row("a line break in the seconds", "00:00: \n:x", 0, " \n:x", "' \\x0a' is not a valid integer value");
}

void SubtitleReadingTest::parsesPrefix()
{
    QFETCH(QByteArray, line);
    QFETCH(int, dueBefore);
    QFETCH(int, due);
    QFETCH(QByteArray, text);
    QFETCH(QString, error);

    // PendingCue is global, so both fields are set anew or the row before would leak into this
    // one.
    PendingCue = {dueBefore, line.toStdString()};
    std::optional<std::string> raised;
    try {
        cues::ParseCueLine();
    } catch (const rtl::EConvertError& e) {
        raised = e.Message();
    }
    // The state is compared after a failure too, since what a failed parse leaves behind is part
    // of the expected result.
    QCOMPARE(QString::fromStdString(raised.value_or("")), error);
    QCOMPARE(PendingCue.DueTime, due);
    QCOMPARE(QByteArray::fromStdString(PendingCue.Text), text);
}

void SubtitleReadingTest::readsLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QByteArray>>("lines"); // every line up to the end of the file

    using L = QList<QByteArray>;
    QTest::newRow("LF") << QByteArray("a\nbb\n") << L{"a", "bb"};
    QTest::newRow("CR LF") << QByteArray("a\r\nbb\r\n") << L{"a", "bb"};
    QTest::newRow("no line end at the end") << QByteArray("a\nbb") << L{"a", "bb"};
    QTest::newRow("CR inside a line dropped") << QByteArray("a\rb\nc") << L{"ab", "c"};
    QTest::newRow("empty line kept") << QByteArray("a\n\nb\n") << L{"a", "", "b"};
    // Only "cd" is lost, and reading goes on after the LF. The literal is split because c and d
    // are hex digits and would join the escape.
    QTest::newRow("Ctrl-Z mid-line cuts to LF") << QByteArray("ab\x1A" "cd\nef\n") << L{"ab", "ef"};
    // Eof() already answers true here, so "cd" is never read, unlike in the row above.
    QTest::newRow("Ctrl-Z at a line's start ends the file") << QByteArray("ab\n\x1A" "cd\n") << L{"ab"};
    QTest::newRow("empty file") << QByteArray("") << L{};
}

void SubtitleReadingTest::readsLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QByteArray>, lines);

    cues::SubtitleFile file;
    file.Open(files_.Write("lines.txt", bytes.toStdString()));
    QList<QByteArray> read;
    // Eof() has to be asked before each read: past the end ReadLine() gives empty lines, which
    // look just like real ones.
    while (!file.Eof())
        read << QByteArray::fromStdString(file.ReadLine());
    QCOMPARE(read, lines);
}

void SubtitleReadingTest::readsPastTheEndAsEmptyLines()
{
    cues::SubtitleFile file;
    file.Open(files_.Write("one.txt", "00:00:01:x\n"));
    QCOMPARE(file.ReadLine(), std::string("00:00:01:x"));
    for (int i = 0; i < 3; ++i) {
        QVERIFY(file.Eof());
        QCOMPARE(file.ReadLine(), std::string());
    }
}

void SubtitleReadingTest::longLineHasNoLimit()
{
    // The prefix is 9 characters, so the line is 9 + 991 = 1000 long, and 991 remain once the
    // prefix is cut.
    std::string line = "00:00:01:" + std::string(991, 'a');
    cues::SubtitleFile file;
    file.Open(files_.Write("long.txt", line + "\r\n" + std::string(200000, 'b')));
    PendingCue.Text = file.ReadLine();
    QCOMPARE(PendingCue.Text.size(), size_t(1000));
    cues::ParseCueLine();
    QCOMPARE(PendingCue.Text.size(), size_t(991));
    QCOMPARE(file.ReadLine().size(), size_t(200000));
}

void SubtitleReadingTest::openErrorsAreTold_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("missing") << "missing.txt" << 2 << "File not found";
    QTest::newRow("folder") << "." << 5 << "File access denied";
    // "plain.txt" is a file that the test writes first, so the path leads through something that
    // is no folder.
    QTest::newRow("under a file") << "plain.txt/x" << 3 << "Invalid filename";
    QTest::newRow("empty name") << "" << 3 << "Invalid filename";
}

void SubtitleReadingTest::openErrorsAreTold()
{
    QFETCH(QString, name);
    QFETCH(int, code);
    QFETCH(QString, message);

    files_.Write("plain.txt", "x");
    // The empty name skips files_.Path so that Open itself receives an empty string.
    std::string path = name.isEmpty() ? std::string() : files_.Path(name.toStdString());
    cues::SubtitleFile file;
    try {
        file.Open(path);
        QFAIL("open succeeded");
    } catch (const rtl::EInOutError& e) {
        QCOMPARE(e.ErrorCode(), code);
        QCOMPARE(QString::fromStdString(e.Message()), message);
    }
    QVERIFY(!file.IsOpen());
}

void SubtitleReadingTest::readingWithNoFileOpenFails()
{
    cues::SubtitleFile file;
    // Starts non-empty to show that a failing read still clears the caller's string.
    std::string line = "old";
    try {
        file.ReadLine(line);
        QFAIL("read succeeded");
    } catch (const rtl::EInOutError& e) {
        QCOMPARE(e.ErrorCode(), 104);
        QCOMPARE(e.Message(), std::string("I/O error 104"));
    }
    QCOMPARE(line, std::string());
}

void SubtitleReadingTest::openingGivesUpThePreviousFile()
{
    cues::SubtitleFile file;
    file.Open(files_.Write("first.txt", "first\nsecond\n"));
    QCOMPARE(file.ReadLine(), std::string("first"));
    // The failed open has already closed first.txt; otherwise the next read would return "second"
    // instead of throwing.
    QVERIFY_THROWS_EXCEPTION(rtl::EInOutError, file.Open(files_.Path("missing.txt")));
    QVERIFY_THROWS_EXCEPTION(rtl::EInOutError, file.ReadLine());
    // The same object can be used again after a failure, and it reads from the file's start.
    file.Open(files_.Path("first.txt"));
    QCOMPARE(file.ReadLine(), std::string("first"));
}

QTEST_GUILESS_MAIN(SubtitleReadingTest)
#include "tst_subtitle_reading.moc"
