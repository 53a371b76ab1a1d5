/*
 * Ranks each voice by how closely its language tag matches the wanted one, then sorts by rank.
 */
#include "platform/sapi/VoiceOrder.h"

#include <algorithm>

namespace sapi {

namespace {

std::string PrimaryLanguage(const std::string& tag)
{
    // Without a hyphen, find gives npos and substr keeps the whole tag.
    return tag.substr(0, tag.find('-'));
}

} // namespace

std::vector<EspeakVoice> InDesktopOrder(std::vector<EspeakVoice> voices, const std::string& language)
{
    if (language.empty())
        return voices;
    auto rank = [&](const EspeakVoice& voice) {
        // For "en-GB": "en-GB" ranks 0, "en" and "en-US" 1, "cs" 2.
        if (voice.language == language)
            return 0;
        return PrimaryLanguage(voice.language) == PrimaryLanguage(language) ? 1 : 2;
    };
    std::stable_sort(voices.begin(), voices.end(),
                     [&](const EspeakVoice& a, const EspeakVoice& b) { return rank(a) < rank(b); });
    return voices;
}

} // namespace sapi
