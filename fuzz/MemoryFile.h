// A file in memory for targets whose reader opens a file by name: each input is written to it
// afresh, and the reader opens it through /proc/self/fd like any regular file.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

class MemoryFile {
public:
    MemoryFile() : fd_(memfd_create("subtitles", MFD_CLOEXEC))
    {
        if (fd_ < 0)
            std::abort();
    }

    // Replaces the file's bytes with 'parts', one after another; gives the file's path.
    std::string Hold(std::initializer_list<std::string_view> parts)
    {
        if (ftruncate(fd_, 0) != 0)
            std::abort();
        off_t at = 0;
        for (std::string_view part : parts) {
            if (pwrite(fd_, part.data(), part.size(), at) != static_cast<ssize_t>(part.size()))
                std::abort();
            at += static_cast<off_t>(part.size());
        }
        return "/proc/self/fd/" + std::to_string(fd_);
    }

private:
    int fd_;
};
