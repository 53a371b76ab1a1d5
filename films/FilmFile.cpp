// A film's file, read where the demuxer asks: a big film is never loaded, only read in pieces.
#include "films/FilmInput.h"

#include "platform/rtl/SysUtils.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace films {

namespace {

class FilmFile : public FilmInput {
public:
    explicit FilmFile(int fd) : fd_(fd) {}
    ~FilmFile() override { ::close(fd_); }
    FilmFile(const FilmFile&) = delete;
    FilmFile& operator=(const FilmFile&) = delete;

    int Read(uint8_t* buffer, int size) override
    {
        ssize_t n;
        do
            n = ::pread(fd_, buffer, static_cast<size_t>(size), offset_);
        while (n < 0 && errno == EINTR);
        if (n < 0)
            return -1;
        offset_ += n;
        return static_cast<int>(n);
    }

    int64_t Size() override
    {
        struct stat st;
        return ::fstat(fd_, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
    }

    bool SeekTo(int64_t offset) override
    {
        offset_ = offset;
        return true;
    }

private:
    int fd_;
    // Its own place in the file: the descriptor's offset is shared with the one it came from.
    off_t offset_ = 0;
};

} // namespace

std::unique_ptr<FilmInput> FilmInFile(int fd)
{
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        throw rtl::EInOutError(rtl::IoErrorCodeFromErrno(errno));
    return std::make_unique<FilmFile>(own);
}

} // namespace films
