/*
 * Keeps a record of lowered streams on disk, one file for each process, so that a later run can
 * find those whose process is gone. WriteRecord replaces or removes this process's file,
 * RecordsLeftBehind lists the files of processes no longer running, and ReadRecord loads one of
 * them. FormatRecord and ParseRecord share one line format and must change together. File errors
 * are not reported: a write is given up quietly and a failed read gives no record.
 */
#include "ducking/DuckRecord.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ducking {

namespace {

constexpr const char* kPrefix = "ducked-";
// Far more than a record of every stream a server has; a larger file is no record of ours.
constexpr off_t kLargestRecord = 64 * 1024;

// Empty when the process does not exist, which RecordsLeftBehind takes as a run that has ended.
std::string CommandOf(const std::string& pid)
{
    std::ifstream comm("/proc/" + pid + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

bool WriteAll(int fd, const std::string& text)
{
    // One write may take only part of the text, so each turn goes on from what is done; a call
    // interrupted by a signal is repeated.
    for (size_t done = 0; done < text.size();) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

} // namespace

std::string FormatRecord(const DuckRecord& record)
{
    std::ostringstream out;
    out << "server " << record.serverCookie << '\n';
    for (const LoweredStream& s : record.streams) {
        // The number of channels goes before their values so that ParseRecord knows where the
        // values stop: two channels at 40000 read "2 40000 40000".
        out << "stream " << s.index << ' ' << s.process << ' ' << s.channelMap << ' ' << s.floor << ' ' << s.level.size();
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
    // An empty text fails here too, which is how ReadRecord's refused or broken reads end as no
    // record.
    if (!std::getline(in, line) || line.rfind("server ", 0) != 0)
        return std::nullopt;
    record.serverCookie = line.substr(7);
    if (record.serverCookie.empty())
        return std::nullopt;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string word;
        LoweredStream s;
        size_t channels = 0;
        // The count is checked before the resize, so a damaged number cannot ask for a huge
        // vector. One bad line rejects the whole record.
        if (!(fields >> word >> s.index >> s.process >> s.channelMap >> s.floor >> channels) || word != "stream" ||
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
    // A slash in the name would point the path into another folder. RecordsLeftBehind makes the
    // same replacement before it compares names.
    std::replace(name.begin(), name.end(), '/', '_');
    return folder + "/" + kPrefix + std::to_string(getpid()) + "-" + name;
}

// A missing folder counts as the user's own. The checks and the change of mode go through one
// descriptor, so they concern the same folder even if its name is moved meanwhile; a link in the
// folder's place is refused.
bool OwnFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    struct stat status {};
    const bool own = fstat(fd, &status) == 0 && status.st_uid == getuid() &&
                     ((status.st_mode & 0077) == 0 || fchmod(fd, 0700) == 0);
    close(fd);
    return own;
}

void WriteRecord(const std::string& folder, const DuckRecord& record)
{
    const std::string path = RecordPath(folder);
    std::error_code ignored;
    // With no stream lowered there is nothing to put back, so no file is left for a later run to
    // find.
    if (record.streams.empty()) {
        std::filesystem::remove(path, ignored);
        return;
    }
    std::filesystem::create_directories(folder, ignored);
    if (!OwnFolder(folder))
        return;
    // A name of its own, made anew (never through a link) for this user's eyes alone: the record
    // holds the sound server's cookie.
    std::string temporary = path + ".XXXXXX";
    // The X's are replaced inside the string itself, so it holds the real file name for the rename
    // or removal below.
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return;
    const bool written = WriteAll(fd, FormatRecord(record));
    // Closing comes first in the test so that it happens after a failed write too. The rename
    // within one folder puts the new record in place in one step, and a reader finds either the
    // old one or the whole new one.
    if (close(fd) == 0 && written)
        std::filesystem::rename(temporary, path, ignored);
    else
        std::filesystem::remove(temporary, ignored);
}

std::optional<DuckRecord> ReadRecord(const std::string& path)
{
    // Opening without blocking keeps a pipe of that name from holding up the program; the check on
    // the open descriptor then accepts only a regular file of this user.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    std::string text;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == getuid() &&
        status.st_size <= kLargestRecord) {
        char buffer[4096];
        for (;;) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                text.clear(); // part of a record is none
            if (got <= 0)
                break;
            text.append(buffer, static_cast<size_t>(got));
        }
    }
    close(fd);
    return ParseRecord(text);
}

std::vector<std::string> RecordsLeftBehind(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code error;
    // With the error code given, a folder that cannot be opened yields an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kPrefix, 0) != 0)
            continue;
        const std::string rest = name.substr(std::char_traits<char>::length(kPrefix));
        // The first dash ends the number, so the name may hold dashes: "ducked-4321-my-player"
        // splits into "4321" and "my-player".
        const size_t dash = rest.find('-');
        const std::string pid = rest.substr(0, dash);
        if (dash == std::string::npos || pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string running = CommandOf(pid);
        std::replace(running.begin(), running.end(), '/', '_');
        // A process that has the number and the same name is taken as that run still going, and
        // its record is left alone.
        if (running != rest.substr(dash + 1))
            found.push_back(entry.path().string());
    }
    return found;
}

} // namespace ducking
