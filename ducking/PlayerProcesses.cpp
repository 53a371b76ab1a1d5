#include "ducking/PlayerProcesses.h"

#include <cstdio>
#include <fstream>
#include <optional>

#include <unistd.h>

namespace ducking {

namespace {

// A process's helpers are its descendants; a chain longer than this is not followed.
constexpr int kMostAncestors = 32;

std::optional<pid_t> ParentOf(pid_t process)
{
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return std::nullopt;
    // "pid (name) state parent ...": the name may hold spaces and parentheses.
    const size_t close = line.rfind(')');
    char state = 0;
    int parent = 0;
    if (close == std::string::npos || std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) != 2)
        return std::nullopt;
    return parent;
}

} // namespace

bool PlaysFor(pid_t process, pid_t player)
{
    for (int i = 0; i < kMostAncestors && process > 1; ++i) {
        if (process == player)
            return true;
        const auto parent = ParentOf(process);
        if (!parent)
            return false;
        process = *parent;
    }
    return false;
}

std::string HostName()
{
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

} // namespace ducking
