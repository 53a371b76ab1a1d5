// Telling a film file from a subtitle file: by its first bytes, and by the name it goes by.
#pragma once

#include <string_view>

namespace films {

// Matroska and WebM (an EBML header), MP4 and QuickTime (a top-level "ftyp", "moov", "mdat",
// "free", "wide" or "skip" box), AVI ("RIFF" ... "AVI ") and MPEG transport streams (sync bytes
// every 188 bytes, or every 192 for Blu-ray's M2TS).
bool LooksLikeFilm(std::string_view head);

// Picture subtitles kept apart from a film: a Blu-ray's PGS stream (.sup, its first segment's
// "PG" mark and a segment type) or a DVD's VobSub index (.idx, whose first line says so).
bool LooksLikeBluRaySubtitles(std::string_view head);
bool LooksLikeDvdSubtitleIndex(std::string_view head);
// Named as a film is: .mkv, .webm, .mp4, .m4v, .mov, .avi, .ts, .m2ts, .mts (any case).
bool NamedLikeFilm(std::string_view fileName);

} // namespace films
