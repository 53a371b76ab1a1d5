// A film's picture subtitle track read forward, one subtitle at a time, with only its own
// stream decoded.
#pragma once

#include "films/pictures/SubtitlePicture.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;

namespace films::pictures {

// The picture subtitle formats of discs and television that FFmpeg decodes.
bool IsPictureSubtitleCodec(int codecId);

struct PictureTrackInfo {
    int StreamIndex = -1;
    std::string Language; // the track's tag as the film gives it, "" when untagged
    bool Default = false;
};

// The film's picture subtitle tracks in the film's order; none when the file is no film
// FFmpeg can open.
std::vector<PictureTrackInfo> PictureTracks(const std::string& filmPath);

struct PictureCue {
    int32_t DueTime = 0; // ms from the start of the film
    int32_t EndTime = 0; // ms; when the film gives no end, the due time
    GreyPicture Picture; // empty for a subtitle that clears the screen
};

class PictureTrack {
public:
    // Opens the film for reading the stream; raises rtl::Exception with the user's message
    // when the file is no film or the stream is no picture subtitle track.
    PictureTrack(const std::string& filmPath, int streamIndex);
    ~PictureTrack();
    PictureTrack(const PictureTrack&) = delete;
    PictureTrack& operator=(const PictureTrack&) = delete;

    // The next subtitle of the track; none at its end or when the rest cannot be read.
    // A damaged packet costs that subtitle alone.
    std::optional<PictureCue> Next();
    // Goes back or forward so that Next gives the subtitles from about 'ms' on (those shown
    // at 'ms' included, where the film lets a seek find them).
    void Seek(int32_t ms);

private:
    AVFormatContext* format_ = nullptr;
    AVCodecContext* decoder_ = nullptr;
    AVPacket* packet_ = nullptr;
    int stream_ = -1;
};

} // namespace films::pictures
