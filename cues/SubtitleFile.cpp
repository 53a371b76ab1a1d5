#include "cues/SubtitleFile.h"

#include "platform/rtl/SysUtils.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cues {

namespace {

constexpr char LF = 10;
constexpr char CR = 13;
constexpr char CtrlZ = 26;

[[noreturn]] void RaiseErrno(int err)
{
    throw rtl::EInOutError(rtl::IoErrorCodeFromErrno(err));
}

} // namespace

SubtitleFile::~SubtitleFile()
{
    Close();
}

void SubtitleFile::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    pos_ = end_ = 0;
}

void SubtitleFile::Open(const std::string& fileName)
{
    Close();
    if (fileName.empty() || fileName.find('\0') != std::string::npos)
        throw rtl::EInOutError(rtl::IoInvalidFilename);
    // Without O_NONBLOCK a FIFO would hold the window in open() until some program writes to it.
    int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        RaiseErrno(errno);
    // Only a plain file is read: a folder opens for reading too, a FIFO may never end, and a
    // device such as /dev/zero gives one endless line. Each is refused as a file it is not.
    struct stat st;
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = EACCES;
    else if (::fcntl(fd, F_SETFL, 0) != 0) // reads of the file wait for its bytes again
        err = errno;
    if (err != 0) {
        ::close(fd);
        RaiseErrno(err);
    }
    fd_ = fd;
}

bool SubtitleFile::Fill()
{
    ssize_t n;
    do
        n = ::read(fd_, buffer_, sizeof buffer_);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        RaiseErrno(errno);
    pos_ = 0;
    end_ = static_cast<size_t>(n);
    return n > 0;
}

std::string_view SubtitleFile::Head()
{
    if (fd_ >= 0 && pos_ == end_) {
        try {
            Fill();
        } catch (const rtl::EInOutError&) {
            return {};
        }
    }
    return {buffer_ + pos_, end_ - pos_};
}

std::string SubtitleFile::ReadRest()
{
    if (fd_ < 0)
        throw rtl::EInOutError(rtl::IoFileNotOpenForInput);
    std::string rest(buffer_ + pos_, end_ - pos_);
    pos_ = end_;
    while (Fill())
        rest.append(buffer_, end_);
    pos_ = end_;
    return rest;
}

int SubtitleFile::Peek()
{
    if (pos_ == end_ && !Fill())
        return -1;
    return static_cast<unsigned char>(buffer_[pos_]);
}

std::string SubtitleFile::ReadLine()
{
    std::string line;
    ReadLine(line);
    return line;
}

void SubtitleFile::ReadLine(std::string& line)
{
    line.clear();
    if (fd_ < 0)
        throw rtl::EInOutError(rtl::IoFileNotOpenForInput);
    bool skipping = false; // after a Ctrl-Z, up to the next LF
    while (Peek() >= 0) {
        // Ordinary bytes go over in runs; only line ends, CR and Ctrl-Z are looked at one by one.
        if (!skipping) {
            const char* run = buffer_ + pos_;
            const char* stop = buffer_ + end_;
            const char* p = run;
            while (p < stop && *p != LF && *p != CR && *p != CtrlZ)
                ++p;
            line.append(run, p);
            pos_ += p - run;
            if (p == stop)
                continue;
        }
        char c = buffer_[pos_++];
        if (c == LF)
            return;
        if (c == CtrlZ)
            skipping = true;
    }
}

bool SubtitleFile::Eof()
{
    if (fd_ < 0)
        return true;
    int c = Peek();
    return c < 0 || c == CtrlZ;
}

} // namespace cues
