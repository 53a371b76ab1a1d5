/*
 * Turns a track's language tag into the name of a data file that is really in the folder. The
 * folder's file names, cut of their suffix, are the candidates; the tag is mapped to the same kind
 * of name and matched against them, with wider and wider substitutes when it fails. Nothing is
 * kept between calls, so the folder is listed anew each time.
 */
#include "media/films/pictures/TrainedData.h"

#include "common/Languages.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <utility>

namespace films::pictures {

namespace {

constexpr std::string_view kSuffix = ".traineddata";

// Tesseract names its data by the terminology code, but for these.
constexpr std::pair<std::string_view, std::string_view> DataNamedOtherwise[] = {
    {"zho", "chi_sim"}, {"nob", "nor"}, {"nno", "nor"},
};

// Languages whose data reads the other's text nearly as well as its own.
const std::map<std::string, std::vector<std::string>, std::less<>>& CloseLanguages()
{
    // Keys and values are data names, looked up after the renaming above: "nob" becomes "nor" and
    // so finds "dan", then "swe". The order within a list is the order of preference.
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
    // With the error code given, a folder that cannot be opened yields no entries instead of an
    // exception, and the list stays empty.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string file = entry.path().filename().string();
        if (file.size() <= kSuffix.size() || !file.ends_with(kSuffix))
            continue;
        std::string name = file.substr(0, file.size() - kSuffix.size());
        if (name != "osd" && name != "equ")
            names.push_back(std::move(name));
    }
    // Directory order is unspecified; sorting keeps ClosestTrainedData's last resort, the first
    // name, the same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

std::string TrainedDataName(std::string_view tag)
{
    const std::string code = languages::LanguageCode(tag);
    for (const auto& [language, data] : DataNamedOtherwise)
        if (code == language)
            return std::string(data);
    return code;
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
    if (const auto close = CloseLanguages().find(own); close != CloseLanguages().end())
        for (const auto& name : close->second)
            if (isInstalled(name))
                return name;
    for (const std::string& name : {TrainedDataName(desktopLanguage), std::string("eng")})
        if (isInstalled(name))
            return name;
    return installed.empty() ? std::string() : installed.front();
}

} // namespace films::pictures
