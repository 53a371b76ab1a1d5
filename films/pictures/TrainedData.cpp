/*
 * Finds which Tesseract language data to read a film's picture subtitles with. A track's tag or
 * the desktop's language is reduced to a bare lower-case language and looked up in a fixed table,
 * which gives the data's name or an empty string. The folder's files give the names that are
 * installed. The choice then goes from the track's own language to a close one, to the desktop's,
 * to English and to whatever there is.
 */
#include "films/pictures/TrainedData.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace films::pictures {

namespace {

constexpr std::string_view kSuffix = ".traineddata";

// ISO 639-1 and both 639-2 forms of the languages subtitles come in, to Tesseract's names.
const std::map<std::string, std::string, std::less<>>& TagNames()
{
    // Built once, on the first call. The first tag of each group is the data's name, and every tag
    // of the group, itself included, maps to it: "cze", "cs" and "ces" all give "ces".
    static const std::map<std::string, std::string, std::less<>> names = [] {
        const std::vector<std::vector<std::string>> groups = {
            {"ces", "cze", "cs"}, {"slk", "slo", "sk"}, {"pol", "pl"}, {"eng", "en"},
            {"deu", "ger", "de"}, {"fra", "fre", "fr"}, {"spa", "es"}, {"ita", "it"},
            {"hun", "hu"}, {"rus", "ru"}, {"ukr", "uk"}, {"nld", "dut", "nl"}, {"por", "pt"},
            {"swe", "sv"}, {"fin", "fi"}, {"dan", "da"}, {"nor", "nob", "nno", "no", "nb", "nn"},
            {"ron", "rum", "ro"}, {"hrv", "hr"}, {"srp", "sr"}, {"slv", "sl"}, {"bul", "bg"},
            {"ell", "gre", "el"}, {"tur", "tr"}, {"chi_sim", "chi", "zho", "zh"}, {"jpn", "ja"},
            {"kor", "ko"}, {"ara", "ar"}, {"heb", "he"}, {"lit", "lt"}, {"lav", "lv"},
            {"est", "et"}, {"cat", "ca"}, {"vie", "vi"}, {"tha", "th"}, {"hin", "hi"},
        };
        std::map<std::string, std::string, std::less<>> map;
        for (const auto& group : groups)
            for (const auto& tag : group)
                map.emplace(tag, group.front());
        return map;
    }();
    return names;
}

// Languages whose data reads the other's text nearly as well as its own.
const std::map<std::string, std::vector<std::string>, std::less<>>& CloseLanguages()
{
    // The order within a list is the order of preference, and keys and values must be data names
    // from TagNames, not other tags.
    static const std::map<std::string, std::vector<std::string>, std::less<>> close = {
        {"ces", {"slk"}}, {"slk", {"ces"}}, {"pol", {"slk", "ces"}}, {"hrv", {"slv", "srp"}},
        {"slv", {"hrv"}}, {"srp", {"hrv"}}, {"ukr", {"rus"}}, {"rus", {"ukr"}},
        {"nor", {"dan", "swe"}}, {"dan", {"nor", "swe"}}, {"swe", {"nor", "dan"}},
    };
    return close;
}

} // namespace

std::string TrainedDataFolder()
{
    // A variable set to an empty string counts as unset.
    if (const char* prefix = std::getenv("TESSDATA_PREFIX"); prefix && *prefix)
        return prefix;
    return "/usr/share/tesseract-ocr/5/tessdata";
}

std::vector<std::string> InstalledTrainedData(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // Given the error code, a folder that cannot be opened yields no entries rather than an
    // exception, so the result is empty.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string file = entry.path().filename().string();
        // A file called just ".traineddata" would leave an empty name.
        if (file.size() <= kSuffix.size() || !file.ends_with(kSuffix))
            continue;
        std::string name = file.substr(0, file.size() - kSuffix.size());
        // These two hold Tesseract's script detection and equation data, not a language.
        if (name != "osd" && name != "equ")
            names.push_back(std::move(name));
    }
    // Directory order is unspecified; sorting keeps ClosestTrainedData's last resort the same from
    // run to run.
    std::sort(names.begin(), names.end());
    return names;
}

std::string TrainedDataName(std::string_view tag)
{
    // "cs_CZ.UTF-8", "pt-BR": the language is what comes before the region.
    tag = tag.substr(0, tag.find_first_of("_-.@:"));
    std::string lower;
    // Only ASCII letters are lowered, whatever the locale.
    for (char c : tag)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const auto& names = TagNames();
    if (const auto found = names.find(lower); found != names.end())
        return found->second;
    // An unknown language gives an empty name, which ClosestTrainedData never takes for installed.
    return {};
}

std::string ClosestTrainedData(std::string_view trackTag, const std::vector<std::string>& installed,
                               std::string_view desktopLanguage)
{
    auto isInstalled = [&](const std::string& name) {
        return !name.empty() && std::find(installed.begin(), installed.end(), name) != installed.end();
    };
    const std::string own = TrainedDataName(trackTag);
    if (isInstalled(own))
        return own;
    // With "pl" and only "ces" and "eng" installed, "pol" and "slk" are missed and "ces" is
    // returned, ahead of English.
    if (const auto close = CloseLanguages().find(own); close != CloseLanguages().end())
        for (const auto& name : close->second)
            if (isInstalled(name))
                return name;
    for (const std::string& name : {TrainedDataName(desktopLanguage), std::string("eng")})
        if (isInstalled(name))
            return name;
    // Empty only when nothing is installed.
    return installed.empty() ? std::string() : installed.front();
}

} // namespace films::pictures
