// A film's container opened through libavformat on a FilmInput: only the containers a film
// comes in, never a playlist or concatenation format, and never another file or address that
// the film names inside it.
#pragma once

#include "films/FilmInput.h"

#include <memory>

extern "C" {
struct AVDictionary;
struct AVFormatContext;
struct AVIOContext;
}

namespace films {

// FFmpeg's names of the formats of picture subtitle files: a Blu-ray's PGS stream, a DVD's
// VobSub index and the MPEG program stream of its pictures.
inline constexpr const char* kPictureFileFormats = "sup,vobsub,mpeg";

class FilmDemuxer {
public:
    // Opens only films' containers, or the formats named (FFmpeg's names, comma-separated).
    explicit FilmDemuxer(std::unique_ptr<FilmInput> input, const char* formats = nullptr);
    ~FilmDemuxer();
    FilmDemuxer(const FilmDemuxer&) = delete;
    FilmDemuxer& operator=(const FilmDemuxer&) = delete;

    // Opens the container and finds its streams: 0, or FFmpeg's error for an input in no film
    // container or too damaged to be read.
    int Open(AVDictionary** options = nullptr);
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
