/*
 * Keeps one yes-or-no setting as a line of text; saving rewrites the file with that line alone.
 */
#include "ducking/DuckingSetting.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace ducking {

namespace {

constexpr const char* kKey = "duck-film=";

} // namespace

std::string SettingPath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    // A relative XDG_CONFIG_HOME is passed over for HOME; with neither usable the path is empty.
    if (config && config[0] == '/')
        folder = config;
    else if (const char* home = std::getenv("HOME"); home && *home)
        folder = std::string(home) + "/.config";
    else
        return {};
    return folder + "/kavenor/kavenor.conf";
}

bool LoadDuckingWanted()
{
    std::ifstream in(SettingPath());
    std::string line;
    bool wanted = true;
    // The last matching line wins, and only an exact "no" turns it off: "duck-film=No" reads as
    // on.
    while (std::getline(in, line))
        if (line.rfind(kKey, 0) == 0)
            wanted = line.substr(std::char_traits<char>::length(kKey)) != "no";
    return wanted;
}

bool SaveDuckingWanted(bool wanted)
{
    const std::string path = SettingPath();
    if (path.empty())
        return false;
    // A folder that cannot be made shows in the result below, as the open then fails.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::ofstream out(path, std::ios::trunc);
    out << kKey << (wanted ? "yes" : "no") << '\n';
    return static_cast<bool>(out.flush());
}

} // namespace ducking
