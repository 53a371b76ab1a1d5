/*
 * Resolves the spellings of a language through one table and reads the desktop's language from the
 * environment. LanguageCode cuts a tag to its language part, lowercases it and turns it into a
 * terminology code, by which EnglishName finds its row and TagNamesLanguage compares two tags.
 * DesktopPrimaryLanguage shortens what DesktopLanguage returns. TrackLanguage asks Qt's QLocale
 * instead, so its answers do not depend on the table.
 */
#include "common/Languages.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace languages {

namespace {

struct LanguageNames {
    std::string_view code;
    std::string_view bibliographic;  // the code film containers mostly use
    // The key of a row: LanguageCode returns it and EnglishName searches by it, so it must be
    // filled in and differ from row to row.
    std::string_view terminology;
    std::string_view name;
};

// The languages of the program's users and of most films' tracks.
constexpr LanguageNames Names[] = {
    {"cs", "cze", "ces", "czech"},      {"sk", "slo", "slk", "slovak"},
    {"en", "eng", "eng", "english"},    {"de", "ger", "deu", "german"},
    {"pl", "pol", "pol", "polish"},     {"hu", "hun", "hun", "hungarian"},
    {"fr", "fre", "fra", "french"},     {"es", "spa", "spa", "spanish"},
    {"it", "ita", "ita", "italian"},    {"ru", "rus", "rus", "russian"},
    {"uk", "ukr", "ukr", "ukrainian"},  {"nl", "dut", "nld", "dutch"},
    {"pt", "por", "por", "portuguese"}, {"sv", "swe", "swe", "swedish"},
    {"fi", "fin", "fin", "finnish"},    {"da", "dan", "dan", "danish"},
    {"no", "nor", "nor", "norwegian"},  {"nb", "nob", "nob", "bokmal"},
    {"nn", "nno", "nno", "nynorsk"},    {"ro", "rum", "ron", "romanian"},
    {"hr", "hrv", "hrv", "croatian"},   {"sr", "srp", "srp", "serbian"},
    {"sl", "slv", "slv", "slovenian"},  {"bg", "bul", "bul", "bulgarian"},
    {"el", "gre", "ell", "greek"},      {"tr", "tur", "tur", "turkish"},
    {"zh", "chi", "zho", "chinese"},    {"ja", "jpn", "jpn", "japanese"},
    {"ko", "kor", "kor", "korean"},     {"ar", "ara", "ara", "arabic"},
    {"he", "heb", "heb", "hebrew"},     {"lt", "lit", "lit", "lithuanian"},
    {"lv", "lav", "lav", "latvian"},    {"et", "est", "est", "estonian"},
    {"ca", "cat", "cat", "catalan"},    {"vi", "vie", "vie", "vietnamese"},
    {"th", "tha", "tha", "thai"},       {"hi", "hin", "hin", "hindi"},
};

std::string Lower(std::string_view text)
{
    std::string lower(text);
    // The character goes in as unsigned because std::tolower is undefined for negative values,
    // which bytes above 0x7F can be in a plain char.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

} // namespace

std::string LanguageCode(std::string_view tag)
{
    // "cs_CZ.UTF-8", "pt-BR": the language is what comes before the region.
    const std::string name = Lower(tag.substr(0, tag.find_first_of("-_.@:")));
    if (name.empty())
        return {};
    // "cs_CZ.UTF-8" is "cs" by now and gives "ces", as do "cze" and "czech". The table must stay
    // in lower case to match.
    for (const LanguageNames& known : Names)
        if (name == known.code || name == known.bibliographic || name == known.terminology || name == known.name)
            return std::string(known.terminology);
    return {};
}

std::string EnglishName(std::string_view tag)
{
    const std::string code = LanguageCode(tag);
    // An unknown tag gives an empty code, which equals no row's terminology code, so the loop
    // falls through to the empty result.
    for (const LanguageNames& known : Names)
        if (code == known.terminology) {
            std::string name(known.name);
            name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
            return name;
        }
    return {};
}

bool TagNamesLanguage(std::string_view tag, std::string_view language)
{
    const std::string primary = Lower(language.substr(0, language.find_first_of("-_")));
    if (primary.empty() || tag.empty())
        return false;
    // "cs-CZ" and "cs_CZ" name Czech as "cs" does.
    const std::string name = Lower(tag.substr(0, tag.find_first_of("-_")));
    if (name.empty())
        return false;
    // Equal tags match before the table is asked, so a language without a row is still named by
    // its own code.
    if (name == primary)
        return true;
    const std::string code = LanguageCode(name);
    // "cze" and "cs" both become "ces" and match. Without the check for an empty code, two
    // different unknown languages would count as the same one.
    return !code.empty() && code == LanguageCode(primary);
}

std::string DesktopLanguage()
{
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    // "cs_CZ.UTF-8@euro": the encoding and the modifier say nothing about the language.
    locale = locale.substr(0, locale.find_first_of(".@"));
    // Compared after the cut, so that "C.UTF-8" counts as "C" too.
    if (locale == "C" || locale == "POSIX")
        return {};
    std::string language;
    // "cs_CZ" becomes "cs-cz"; DesktopPrimaryLanguage relies on the hyphen to find the end of the
    // language.
    for (char c : locale)
        language += c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return language;
}

std::string DesktopPrimaryLanguage()
{
    const std::string language = DesktopLanguage();
    return language.substr(0, language.find('-'));
}

std::string TrackLanguage(const std::string& voiceLanguage)
{
    const QString primary = QString::fromStdString(voiceLanguage.substr(0, voiceLanguage.find('-')));
    const QLocale::Language language = QLocale::codeToLanguage(primary);
    // QLocale answers AnyLanguage for a code it does not know.
    if (primary.isEmpty() || language == QLocale::AnyLanguage)
        return "und";
    // Part 2B is the bibliographic set: "cs" gives "cze" here, where LanguageCode gives "ces".
    return QLocale::languageToCode(language, QLocale::ISO639Part2B).toStdString();
}

} // namespace languages
