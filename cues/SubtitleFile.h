// The open subtitle file, read forward one line at a time.
#pragma once

#include <string>
#include <string_view>

namespace cues {

// A line ends at LF; CR is never part of a line; Ctrl-Z ends a line's text and the rest up to
// the next LF is skipped. Reading when no byte remains gives an empty line.
class SubtitleFile {
public:
    SubtitleFile() = default;
    SubtitleFile(const SubtitleFile&) = delete;
    SubtitleFile& operator=(const SubtitleFile&) = delete;
    ~SubtitleFile();

    // Gives up the file held before, then opens the named one for reading; raises EInOutError.
    void Open(const std::string& fileName);
    // The next line without its line end; raises EInOutError (104 when no file is open), with
    // what was read of the line left in 'line'.
    std::string ReadLine();
    void ReadLine(std::string& line);
    // True when no byte remains or the next byte is Ctrl-Z; with no file open there is nothing
    // to read either.
    bool Eof();
    bool IsOpen() const { return fd_ >= 0; }
    // The open file's descriptor, for a reader that reads the file in a way of its own; -1 when
    // none is open.
    int Descriptor() const { return fd_; }
    // The first bytes of a newly opened file, read ahead and not taken; empty when they cannot
    // be read, so the reading meets the error as it would without the look.
    std::string_view Head();
    // Every byte not read yet, as it is, for a format read whole; raises EInOutError.
    std::string ReadRest();

private:
    void Close();
    // The next byte without taking it, or -1 at the end of the file; raises on a read error.
    int Peek();
    bool Fill();

    int fd_ = -1;
    char buffer_[65536];
    size_t pos_ = 0;
    size_t end_ = 0;
};

} // namespace cues
