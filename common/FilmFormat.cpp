#include "common/FilmFormat.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace films {

namespace {

bool IsTransportStream(std::string_view head, size_t packetSize, size_t syncAt)
{
    // Three packets' sync bytes in a row: one 0x47 alone is just a "G".
    for (size_t packet = 0; packet < 3; ++packet) {
        const size_t at = syncAt + packet * packetSize;
        if (at >= head.size() || head[at] != 0x47)
            return false;
    }
    return true;
}

bool IsQuickTimeBox(std::string_view head)
{
    if (head.size() < 8)
        return false;
    const std::string_view type = head.substr(4, 4);
    for (std::string_view box : {"ftyp", "moov", "mdat", "free", "wide", "skip"})
        if (type == box)
            return true;
    return false;
}

} // namespace

// Transport streams come in 188-byte packets, 192 with a Blu-ray's time before each, and 204 with
// a broadcast's error correction after each.
bool LooksLikeFilm(std::string_view head)
{
    if (head.substr(0, 4) == "\x1A\x45\xDF\xA3")
        return true;
    if (head.size() >= 12 && head.substr(0, 4) == "RIFF" && head.substr(8, 4) == "AVI ")
        return true;
    return IsQuickTimeBox(head) || IsTransportStream(head, 188, 0) || IsTransportStream(head, 192, 4) ||
           IsTransportStream(head, 204, 0);
}

bool LooksLikeBluRaySubtitles(std::string_view head)
{
    // "PG", the presentation and decoding times (4 bytes each), then the segment's type: a
    // palette, a picture, a presentation, a window or the end of a display set.
    if (head.size() < 13 || head.substr(0, 2) != "PG")
        return false;
    const auto type = static_cast<unsigned char>(head[10]);
    return (type >= 0x14 && type <= 0x17) || type == 0x80;
}

bool LooksLikeDvdSubtitleIndex(std::string_view head)
{
    return head.starts_with("# VobSub index file");
}

bool NamedLikeFilm(std::string_view fileName)
{
    const size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || fileName.find('/', dot) != std::string_view::npos)
        return false;
    std::string extension(fileName.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (std::string_view film : {"mkv", "webm", "mp4", "m4v", "mov", "avi", "ts", "m2ts", "mts"})
        if (extension == film)
            return true;
    return false;
}

} // namespace films
