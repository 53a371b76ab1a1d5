// The voices' names as a Czech desktop shows them: each language by its Czech name, what
// espeak-ng adds to a voice's name as it gives it, and every name as it is in a locale without
// translations.
#include "platform/sapi/LanguageNames.h"
#include "support/TestMain.h"

#include <QtTest>

#include <clocale>
#include <string>

class VoiceNamesTest : public QObject {
    Q_OBJECT

    std::string before_;

    // The program's messages' locale, as a desktop session gives it at start.
    bool UseLocale(const char* locale)
    {
        qunsetenv("LANGUAGE");
        return std::setlocale(LC_ALL, locale) != nullptr;
    }

private slots:
    void init() { before_ = std::setlocale(LC_ALL, nullptr); }
    void cleanup() { std::setlocale(LC_ALL, before_.c_str()); }

    void espeakVoiceNames_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QString>("espeak");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Czech") << QByteArray("cs_CZ.UTF-8") << "Czech" << "Čeština";
        QTest::newRow("a language of its own") << QByteArray("cs_CZ.UTF-8") << "Afrikaans" << "Afrikánština";
        QTest::newRow("a variant: espeak-ng's words stay")
            << QByteArray("cs_CZ.UTF-8") << "English (Great Britain)" << "Angličtina (Great Britain)";
        QTest::newRow("a name that is no language's stays")
            << QByteArray("cs_CZ.UTF-8") << "Bishnupriya Manipuri" << "Bishnupriya Manipuri";
        QTest::newRow("no translations") << QByteArray("C") << "Czech" << "Czech";
    }
    void espeakVoiceNames()
    {
        QFETCH(QByteArray, locale);
        QFETCH(QString, espeak);
        QFETCH(QString, shown);
        if (!UseLocale(locale.constData()))
            QSKIP("the locale is not installed (scripts/install-deps.sh makes it)");
        QCOMPARE(QString::fromStdString(sapi::EspeakVoiceName(espeak.toStdString())), shown);
    }

    void territoryNames()
    {
        if (!UseLocale("cs_CZ.UTF-8"))
            QSKIP("the locale is not installed (scripts/install-deps.sh makes it)");
        QCOMPARE(QString::fromStdString(sapi::TerritoryName("Slovakia")), QStringLiteral("Slovensko"));
        QCOMPARE(QString::fromStdString(sapi::TerritoryName("Atlantis")), QStringLiteral("Atlantis"));
    }
};

KAVENOR_TEST_MAIN(VoiceNamesTest)
#include "tst_voice_names.moc"
