/*
 * Turns the locale variables into a lower-case language tag and sorts voices by how closely their
 * language matches it.
 */
#include "platform/sapi/VoiceOrder.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace sapi {

namespace {

std::string PrimaryLanguage(const std::string& tag)
{
    // Without a '-', find gives npos and the whole tag stays: "cs-cz" and "cs" both give "cs".
    return tag.substr(0, tag.find('-'));
}

} // namespace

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
    if (locale == "C" || locale == "POSIX")
        return {};
    // "cs_CZ" becomes "cs-cz", the form in which tags are compared.
    std::string language;
    for (char c : locale)
        language += c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return language;
}

std::vector<EspeakVoice> InDesktopOrder(std::vector<EspeakVoice> voices, const std::string& language)
{
    if (language.empty())
        return voices;
    // For "cs-cz", a voice of "cs-cz" ranks 0, "cs" 1 and "de" 2.
    auto rank = [&](const EspeakVoice& voice) {
        if (voice.language == language)
            return 0;
        return PrimaryLanguage(voice.language) == PrimaryLanguage(language) ? 1 : 2;
    };
    // Equal ranks must keep their given order, hence the stable sort.
    std::stable_sort(voices.begin(), voices.end(),
                     [&](const EspeakVoice& a, const EspeakVoice& b) { return rank(a) < rank(b); });
    return voices;
}

} // namespace sapi
