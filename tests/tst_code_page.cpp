// Telling UTF-8 subtitles from Windows-1250 ones, line by line.
#include "platform/rtl/CodePage.h"

#include <QtTest>

// Each row is one line of raw bytes and the text it stands for. The bytes go through AnsiToUtf8
// with no hint of their encoding, so the function has to tell it from the line alone.
class CodePageTest : public QObject {
    Q_OBJECT

private slots:
    void readsEachLineInItsEncoding_data();
    void readsEachLineInItsEncoding();
};

void CodePageTest::readsEachLineInItsEncoding_data()
{
    // The input is kept as bytes because a Windows-1250 line has no faithful form as a QString
    // before it is converted.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    // UTF-8 lines, taken as they are.
    auto utf8 = [](const char* name, const char* text) {
        // The expected text is the same bytes decoded as UTF-8, so a row fails as soon as the
        // function converts anything in it.
        QTest::newRow(name) << QByteArray(text) << QString::fromUtf8(text);
    };
    utf8("Czech", "Příliš žluťoučký kůň úpěl ďábelské ódy.");
    utf8("Czech capitals", "PŘÍLIŠ ŽLUŤOUČKÝ KŮŇ, NÍŽE A VÝŠE");
    utf8("Czech quotes and ellipsis", "„Víš…“ – řekl.");
    utf8("Slovak", "Ľúbim ťa, môj milý. Päť ľudí.");
    utf8("Polish", "Zażółć gęślą jaźń. ŻÓŁĆ");
    utf8("Russian", "Съешь же ещё этих мягких французских булок, да выпей чаю.");
    utf8("Ukrainian", "Ґанок, їжак, пʼять.");
    utf8("Greek", "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία; ΑΘΉΝΑ");
    utf8("Hungarian", "Árvíztűrő tükörfúrógép");
    utf8("Romanian", "Știu că ți-e frig.");
    utf8("notes, signs and emoji", "♪ 5 € a 3 °C, № 7 😀");
    // Letters written as a base letter and a combining mark: příšerně, άνθρωπος, ёж йод.
    utf8("decomposed Czech", "pr\xCC\x8Ci\xCC\x81s\xCC\x8C" "erne\xCC\x8C");
    utf8("decomposed Greek",
         "\xCE\xB1\xCC\x81\xCE\xBD\xCE\xB8\xCF\x81\xCF\x89\xCF\x80\xCE\xBF\xCF\x82");
    utf8("decomposed Russian", "\xD0\xB5\xCC\x88\xD0\xB6 \xD0\xB8\xCC\x86\xD0\xBE\xD0\xB4");
    // The literals are split before E because a hex escape takes in every hex digit that follows,
    // and E is one.
    utf8("decomposed Czech capitals", "NI\xCC\x81Z\xCC\x8C" "E A VY\xCC\x81S\xCC\x8C" "E");
    // Other scripts, each of them once read as Windows-1250 for one character the rule did not
    // know.
    utf8("Vietnamese", "Xin chào các bạn.");
    utf8("Hebrew", "אני לא יודע איפה הוא.");
    utf8("Arabic", "يجب أن نذهب الآن!");
    utf8("Chinese", "我不知道他在哪里。");
    utf8("Japanese with a Latin letter", "Tシャツを買いました。");
    utf8("Korean with Latin letters", "TV를 켜 주세요.");
    utf8("Hindi", "मुझे नहीं पता कि वह कहाँ है।");
    utf8("Georgian", "არ ვიცი სად არის ის.");
    utf8("Kazakh", "Қазақстан — үлкен ел. Сәлем!");
    utf8("Czech with the fi ligature of OCR", "Ten ﬁlm je o ﬁnále.");

    // Windows-1250 lines, each of them valid UTF-8 by chance, then one that is not.
    auto cp1250 = [](const char* name, const char* bytes, const char* text) {
        // Here the expected text is given separately, in UTF-8, since the bytes mean something
        // else when read as such.
        QTest::newRow(name) << QByteArray(bytes) << QString::fromUtf8(text);
    };
    // CD 8E is also a well-formed two-byte UTF-8 sequence, the combining mark U+034E; in
    // Windows-1250 the same bytes are Í and Ž.
    cp1250("NÍŽE", "N\xCD\x8E" "E", "NÍŽE");
    cp1250("VÝŠE", "V\xDD\x8A" "E", "VÝŠE");
    cp1250("PÍŠE", "P\xCD\x8A" "E", "PÍŠE");
    cp1250("PĚŠKY", "P\xCC\x8AKY", "PĚŠKY");
    cp1250("NĚŽNOST", "N\xCC\x8ENOST", "NĚŽNOST");
    cp1250("ÚŽAS", "\xDA\x8E" "AS", "ÚŽAS");
    // As UTF-8, CF 85 would be the Greek letter υ straight after Latin ones.
    cp1250("TEĎ…", "TE\xCF\x85", "TEĎ…");
    cp1250("LOĎ“", "LO\xCF\x93", "LOĎ“");
    cp1250("NENÍ»", "NEN\xCD\xBB", "NENÍ»");
    cp1250("DLAŇ…", "DLA\xD2\x85", "DLAŇ…");
    cp1250("Ó…", "\xD3\x85", "Ó…");
    cp1250("DOBRÉ…", "DOBR\xC9\x85", "DOBRÉ…");
    // Three bytes can collide too: ED 9A 85 is the Korean syllable U+D685 in UTF-8.
    cp1250("Víš…", "V\xED\x9A\x85", "Víš…");
    cp1250("Táž…", "T\xE1\x9E\x85", "Táž…");
    cp1250("Síť…", "S\xED\x9D\x85", "Síť…");
    // Read as UTF-8 this gives "DEVč", a genuine Czech letter, but a small one after capitals.
    cp1250("DEVÄŤ", "DEV\xC4\x8D", "DEVÄŤ");
    cp1250("ABBÉ…", "ABB\xC9\x85", "ABBÉ…");
    cp1250("BACHAŘ…", "BACHA\xD8\x85", "BACHAŘ…");
    cp1250("DOPRZĘŻ", "DOPRZ\xCA\xAF", "DOPRZĘŻ");
    // F8 cannot occur in UTF-8, so this line is decided by validity alone.
    cp1250("Czech, not UTF-8", "P\xF8\xED\x6C\x69\x9A \x9Elu\x9Dou\xE8\x6B\xFD k\xF9\xF2",
           "Příliš žluťoučký kůň");
}

void CodePageTest::readsEachLineInItsEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(rtl::AnsiToUtf8(bytes.toStdString())), text);
}

QTEST_GUILESS_MAIN(CodePageTest)
#include "tst_code_page.moc"
