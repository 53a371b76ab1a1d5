// The control tags given to the speaking object through Inject, read apart from any speaking.
#include "platform/sapi/ControlTags.h"

#include <QtTest>

using Value = std::optional<int64_t>;
// Lets an optional count be a table cell, so that a row can say "not named" as well as give a
// number.
Q_DECLARE_METATYPE(Value)

class ControlTagsTest : public QObject {
    Q_OBJECT

private slots:
    void readsTheSettingsATagNames_data();
    void readsTheSettingsATagNames();
};

void ControlTagsTest::readsTheSettingsATagNames_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Value>("speed");
    QTest::addColumn<Value>("pitch");
    QTest::addColumn<Value>("volume");

    // An empty value means the text names no such setting, which differs from setting it to zero.
    const Value none;
    QTest::newRow("speed") << QByteArray("\\Spd=150\\") << Value(150) << none << none;
    // In the source each backslash is doubled; the text itself is \Spd=3\\Pit=-2\\Vol=+51200\, and
    // a leading plus is accepted.
    QTest::newRow("three in a row") << QByteArray("\\Spd=3\\\\Pit=-2\\\\Vol=+51200\\")
                                    << Value(3) << Value(-2) << Value(51200);
    QTest::newRow("the later of two counts") << QByteArray("\\Pit=1\\ \\Pit=7\\") << none
                                             << Value(7) << none;
    QTest::newRow("the closing backslash opens the next") << QByteArray("\\x\\Vol=9\\")
                                                          << none << none << Value(9);
    // The first number does not even fit into 64 bits; the second does, but lies below -2^40
    // (-1099511627776). Both end at the limit with their sign kept.
    QTest::newRow("held to 2^40") << QByteArray("\\Spd=99999999999999999999999\\\\Pit=-99999999999999\\")
                                  << Value(int64_t{1} << 40) << Value(-(int64_t{1} << 40)) << none;
    // A malformed number drops the whole tag: 1.5 does not count as 1, nor a lone sign as 0.
    QTest::newRow("not a whole number") << QByteArray("\\Spd=1.5\\\\Pit=\\\\Vol=-\\\\Spd=+\\")
                                        << none << none << none;
    QTest::newRow("unknown or lower-case name") << QByteArray("\\Rate=5\\\\spd=5\\") << none
                                                << none << none;
    QTest::newRow("not closed") << QByteArray("\\Spd=5") << none << none << none;
    QTest::newRow("plain text") << QByteArray("Spd=5 a Vol=0") << none << none << none;
}

void ControlTagsTest::readsTheSettingsATagNames()
{
    QFETCH(QByteArray, text);
    const sapi::TagChange change = sapi::ParseTags(text.toStdString());
    // QTEST compares with the current row's column of that name.
    QTEST(change.speed, "speed");
    QTEST(change.pitch, "pitch");
    QTEST(change.volume, "volume");
}

QTEST_GUILESS_MAIN(ControlTagsTest)
#include "tst_control_tags.moc"
