// What the voice is given of a subtitle line, apart from any voice: the text made speakable for
// the voice's language, and a long text cut into pieces between words.
#include "platform/sapi/SpeakableText.h"

#include <QtTest>

// Checks two functions that work on plain strings, each through a table of rows. SpeakableText
// takes UTF-8 text and a language code; the rows expect a space between letters of different
// scripts, letters foreign to the voice's language removed, and a space at the end of each result.
// PieceEnd takes a text and a starting byte and returns the byte index where that piece stops.
class SpeakableTextTest : public QObject {
    Q_OBJECT

private slots:
    void speakableText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("speakable");
        // Each control character becomes one space: \r and \n give two, and the closing space
        // makes three. The literal is split after \x01 because the B would otherwise be read as a
        // further hex digit.
        QTest::newRow("control characters") << "jedna\x01" "B\tdva\r\n" << "cs" << "jedna B dva   ";
        QTest::newRow("decomposed accents") << QString("e\u030Cs\u030C") << "cs" << "ěš ";
        // The micro sign becomes the Greek letter, which then counts as another script than the
        // Latin ł and is set apart.
        QTest::newRow("the micro sign is the Greek mu") << QString("łµ") << "de" << "ł μ ";
        QTest::newRow("ends in two full stops") << QString("Počkej..") << "cs" << "Počkej.. ";
        QTest::newRow("a modifier letter before a Greek one") << QString("ʹΞ") << "cs" << "ʹ Ξ ";
        QTest::newRow("Greek and Cyrillic in one word") << QString("ΞдΞ") << "cs" << "Ξ д Ξ ";
        // The space goes directly before the letter of the new script, after the punctuation.
        // Where the text already has a space, no second one is added.
        QTest::newRow("scripts apart across punctuation") << QString("Ξ?a Ξ'a Ξ a") << "cs" << "Ξ? a Ξ' a Ξ a ";
        QTest::newRow("Greek letters") << QString("α β π") << "cs" << "α β π ";
        QTest::newRow("Coptic in the Greek block") << QString("ϢΞ") << "cs" << "Ξ ";
        // Only the letter goes; the spaces on both sides of it stay, hence two in a row.
        QTest::newRow("Armenian to a Czech voice") << QString("a բ c") << "cs" << "a  c ";
        QTest::newRow("Armenian to an Armenian voice") << QString("a բ c") << "hy" << "a բ c ";
        QTest::newRow("Korean to a Korean voice") << QString("안녕") << "ko" << "안녕 ";
        QTest::newRow("Korean to a Slovak voice") << QString("안녕 ahoj") << "sk" << " ahoj ";
        QTest::newRow("Devanagari to a Nepali voice") << QString("नमस्ते") << "ne" << "नमस्ते ";
    }

    void speakableText()
    {
        QFETCH(QString, text);
        QFETCH(QString, language);
        QFETCH(QString, speakable);
        QCOMPARE(QString::fromStdString(sapi::SpeakableText(text.toStdString(), language.toStdString())), speakable);
    }

    void longTextIsCutIntoPiecesBetweenWords_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("end");
        const QByteArray twoWords = QByteArray(65530, 'a') + ' ' + QByteArray(100, 'b');
        QTest::newRow("a short text whole") << QByteArray("a b c") << 0 << 5;
        // The space is byte 65530 and stays with the first piece, which therefore ends at 65531.
        QTest::newRow("after the last space within 64 KB") << twoWords << 0 << 65531;
        // The end is an index into the whole text, 65531 + 100 = 65631, and not the length of the
        // piece.
        QTest::newRow("its rest whole") << twoWords << 65531 << int(twoWords.size());
        // One letter, then two-byte letters from byte 1 on: byte 65536 is inside one.
        QTest::newRow("no space, where a character ends") << "a" + QString(40000, u'č').toUtf8() << 0 << 65535;
        QTest::newRow("an empty text") << QByteArray() << 0 << 0;
    }

    void longTextIsCutIntoPiecesBetweenWords()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, from);
        QFETCH(int, end);
        QCOMPARE(sapi::PieceEnd(text.toStdString(), size_t(from)), size_t(end));
    }
};

QTEST_APPLESS_MAIN(SpeakableTextTest)
#include "tst_speakable_text.moc"
