// A film's container opened through libavformat on a FilmInput: only the containers a film
// comes in, never a playlist or concatenation format, and never another file or address that
// the film names inside it.
#pragma once

#include "films/FilmInput.h"

#include <memory>

extern "C" {
struct AVFormatContext;
struct AVIOContext;
}

namespace films {

class FilmDemuxer {
public:
    explicit FilmDemuxer(std::unique_ptr<FilmInput> input);
    ~FilmDemuxer();
    FilmDemuxer(const FilmDemuxer&) = delete;
    FilmDemuxer& operator=(const FilmDemuxer&) = delete;

    // Opens the container and finds its streams: 0, or FFmpeg's error for an input in no film
    // container or too damaged to be read.
    int Open();
    // The open container; null before Open or after it failed.
    AVFormatContext* Format() const { return format_; }

private:
    void Free();
    static int ReadInput(void* opaque, uint8_t* buffer, int size);
    static int64_t SeekInput(void* opaque, int64_t offset, int whence);

    std::unique_ptr<FilmInput> input_;
    int64_t offset_ = 0;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
};

} // namespace films
