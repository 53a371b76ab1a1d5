#include "ducking/DuckRecord.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace ducking {

namespace {

constexpr const char* kPrefix = "ducked-";

std::string CommandOf(const std::string& pid)
{
    std::ifstream comm("/proc/" + pid + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

} // namespace

std::string FormatRecord(const DuckRecord& record)
{
    std::ostringstream out;
    out << "server " << record.serverCookie << '\n';
    for (const LoweredStream& s : record.streams) {
        out << "stream " << s.index << ' ' << s.channelMap << ' ' << s.floor << ' ' << s.level.size();
        for (uint32_t v : s.level)
            out << ' ' << v;
        // Last, as it may hold spaces.
        out << ' ' << s.restoreId << '\n';
    }
    return out.str();
}

std::optional<DuckRecord> ParseRecord(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    DuckRecord record;
    if (!std::getline(in, line) || line.rfind("server ", 0) != 0)
        return std::nullopt;
    record.serverCookie = line.substr(7);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string word;
        LoweredStream s;
        size_t channels = 0;
        if (!(fields >> word >> s.index >> s.channelMap >> s.floor >> channels) || word != "stream" ||
            channels == 0 || channels > 32)
            return std::nullopt;
        s.level.resize(channels);
        for (uint32_t& v : s.level)
            if (!(fields >> v))
                return std::nullopt;
        fields.get(); // the space before the entry's name
        std::getline(fields, s.restoreId);
        record.streams.push_back(std::move(s));
    }
    return record;
}

std::string RecordPath(const std::string& folder)
{
    // The program's name goes with the process's number: a number taken over by another program
    // later is not that run still going.
    std::string name = CommandOf("self");
    std::replace(name.begin(), name.end(), '/', '_');
    return folder + "/" + kPrefix + std::to_string(getpid()) + "-" + name;
}

void WriteRecord(const std::string& folder, const DuckRecord& record)
{
    const std::string path = RecordPath(folder);
    std::error_code ignored;
    if (record.streams.empty()) {
        std::filesystem::remove(path, ignored);
        return;
    }
    std::filesystem::create_directories(folder, ignored);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ignored);
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << FormatRecord(record);
        if (!out.flush())
            return;
    }
    std::filesystem::rename(temporary, path, ignored);
}

std::vector<std::string> RecordsLeftBehind(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kPrefix, 0) != 0)
            continue;
        const std::string rest = name.substr(std::char_traits<char>::length(kPrefix));
        const size_t dash = rest.find('-');
        const std::string pid = rest.substr(0, dash);
        if (dash == std::string::npos || pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string running = CommandOf(pid);
        std::replace(running.begin(), running.end(), '/', '_');
        if (running != rest.substr(dash + 1))
            found.push_back(entry.path().string());
    }
    return found;
}

} // namespace ducking
