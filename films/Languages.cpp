/*
 * Decides whether a track's language tag means a given language, and cuts the desktop's language
 * to its primary part. Both sides of the comparison are cut at the first hyphen or underscore and
 * lowercased, then matched directly or through a table of other codes and names.
 */
#include "films/Languages.h"

#include "platform/sapi/VoiceOrder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>

namespace films {

namespace {

struct LanguageNames {
    std::string_view code;
    std::array<std::string_view, 3> others;
};

// The languages of the program's users and of most films' tracks.
constexpr LanguageNames Names[] = {
    {"cs", {"cze", "ces", "czech"}},   {"sk", {"slo", "slk", "slovak"}},
    {"en", {"eng", "english", ""}},    {"de", {"ger", "deu", "german"}},
    {"pl", {"pol", "polish", ""}},     {"hu", {"hun", "hungarian", ""}},
    {"fr", {"fre", "fra", "french"}},  {"es", {"spa", "spanish", ""}},
    {"it", {"ita", "italian", ""}},    {"ru", {"rus", "russian", ""}},
    {"uk", {"ukr", "ukrainian", ""}},  {"nl", {"dut", "nld", "dutch"}},
};

std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

} // namespace

bool TagNamesLanguage(std::string_view tag, std::string_view language)
{
    const std::string primary = Lower(language.substr(0, language.find_first_of("-_")));
    if (primary.empty() || tag.empty())
        return false;
    // "cs-CZ" and "cs_CZ" name Czech as "cs" does.
    const std::string name = Lower(tag.substr(0, tag.find_first_of("-_")));
    // A tag such as "-CZ" is empty by now and must stop here: the shorter rows of the table are
    // filled up with "", which it would match.
    if (name.empty())
        return false;
    if (name == primary)
        return true;
    // A row is found by its two-letter code alone, so "de" accepts the tag "ger", while a language
    // outside the table matches only its own word.
    for (const LanguageNames& known : Names)
        if (known.code == primary)
            return std::find(known.others.begin(), known.others.end(), name) != known.others.end();
    return false;
}

std::string DesktopPrimaryLanguage()
{
    const std::string language = sapi::DesktopLanguage();
    return language.substr(0, language.find('-'));
}

} // namespace films
