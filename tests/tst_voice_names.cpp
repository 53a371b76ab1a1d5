// The voices' names as a Czech desktop shows them: each language by its Czech name, what
// espeak-ng adds to a voice's name as it gives it, and every name as it is in a locale without
// translations; and their order, the desktop's language first.
#include "common/Languages.h"
#include "platform/sapi/LanguageNames.h"
#include "platform/sapi/VoiceOrder.h"
#include "support/TestMain.h"

#include <QtTest>

#include <clocale>
#include <string>

// The cases share the process's locale and environment, so each sets what it depends on before it
// asks for a name or an order. With rows from a _data method, init and cleanup run around every
// row.
class VoiceNamesTest : public QObject {
    Q_OBJECT

    std::string before_;

    // The program's messages' locale, as a desktop session gives it at start.
    bool UseLocale(const char* locale)
    {
        // GNU gettext prefers LANGUAGE to the locale set below, so a value from the session
        // running the test could bring names in another language.
        qunsetenv("LANGUAGE");
        // Null means the locale is not installed and the one before still holds; the callers then
        // skip.
        return std::setlocale(LC_ALL, locale) != nullptr;
    }

private slots:
    // A null locale only asks. The answer is copied, as a later setlocale may overwrite the string
    // it points to.
    void init() { before_ = std::setlocale(LC_ALL, nullptr); }
    void cleanup() { std::setlocale(LC_ALL, before_.c_str()); }

    void espeakVoiceNames_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QString>("espeak");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Czech") << QByteArray("cs_CZ.UTF-8") << "Czech" << "Čeština";
        QTest::newRow("a language of its own") << QByteArray("cs_CZ.UTF-8") << "Afrikaans" << "Afrikánština";
        // Only the part before the bracket is looked up: "English" becomes "Angličtina", while
        // "(Great Britain)" is kept as it came.
        QTest::newRow("a variant: espeak-ng's words stay")
            << QByteArray("cs_CZ.UTF-8") << "English (Great Britain)" << "Angličtina (Great Britain)";
        QTest::newRow("a name that is no language's stays")
            << QByteArray("cs_CZ.UTF-8") << "Bishnupriya Manipuri" << "Bishnupriya Manipuri";
        // The C locale is present on every system, so this row runs even where the Czech ones are
        // skipped.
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
        // A name with no translation comes back unchanged, not empty.
        QCOMPARE(QString::fromStdString(sapi::TerritoryName("Atlantis")), QStringLiteral("Atlantis"));
    }

    void voiceOrderFollowsTheLocale_data()
    {
        QTest::addColumn<QByteArray>("all");
        QTest::addColumn<QByteArray>("messages");
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<QStringList>("order");
        // The voices in the order they are given, the same as in the test's own vector below: the
        // two must be changed together, as the last two rows expect this order untouched.
        const QStringList espeak{"English (America)", "Czech", "English (Great Britain)", "German"};
        QTest::newRow("LANG") << QByteArray() << QByteArray() << QByteArray("cs_CZ.UTF-8")
                              << QStringList{"Czech", "English (America)", "English (Great Britain)", "German"};
        // The voice of en_GB's region moves from third place to first and the other English one
        // follows; Czech, named by LANG alone, gains nothing.
        QTest::newRow("LC_ALL before LANG, its region first")
            << QByteArray("en_GB.UTF-8") << QByteArray() << QByteArray("cs_CZ.UTF-8")
            << QStringList{"English (Great Britain)", "English (America)", "Czech", "German"};
        QTest::newRow("an empty LC_ALL is passed over, LC_MESSAGES before LANG")
            << QByteArray("") << QByteArray("de_DE@euro") << QByteArray("cs_CZ.UTF-8")
            << QStringList{"German", "English (America)", "Czech", "English (Great Britain)"};
        QTest::newRow("C locale") << QByteArray() << QByteArray() << QByteArray("C") << espeak;
        QTest::newRow("no locale") << QByteArray() << QByteArray() << QByteArray() << espeak;
    }

    void voiceOrderFollowsTheLocale()
    {
        QFETCH(QByteArray, all);
        QFETCH(QByteArray, messages);
        QFETCH(QByteArray, lang);
        QFETCH(QStringList, order);
        const std::vector<sapi::EspeakVoice> espeak{
            {"English (America)", "gmw/en-US", "en-us"}, {"Czech", "zlw/cs", "cs"},
            {"English (Great Britain)", "gmw/en", "en-gb"}, {"German", "gmw/de", "de"}};
        const QByteArray saved = qgetenv("LANG");
        auto set = [](const char* name, const QByteArray& value) {
            // Null and empty differ here: QByteArray() removes the variable, while QByteArray("")
            // sets it to an empty text, which the LC_ALL row needs.
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        };
        set("LC_ALL", all);
        set("LC_MESSAGES", messages);
        set("LANG", lang);
        // Read while the three variables stand. They are dealt with before QCOMPARE, which returns
        // from the method when it fails and would leave this row's values to later cases.
        const std::string language = languages::DesktopLanguage();
        qunsetenv("LC_ALL");
        qunsetenv("LC_MESSAGES");
        qputenv("LANG", saved);

        QStringList names;
        for (const sapi::EspeakVoice& voice : sapi::InDesktopOrder(espeak, language))
            names << QString::fromStdString(voice.name);
        QCOMPARE(names, order);
    }
};

KAVENOR_TEST_MAIN(VoiceNamesTest)
#include "tst_voice_names.moc"
