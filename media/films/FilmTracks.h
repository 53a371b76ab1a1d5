// The subtitle tracks of a film as the choice of one sees them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace films {

// Text tracks (SubRip, ASS/SSA, WebVTT, mov_text) carry their words; picture tracks (PGS,
// VobSub, DVB) carry images of them.
enum class TrackKind { Text, Picture };

struct FilmTrack {
    int Stream = -1;        // the stream's index in the film
    TrackKind Kind = TrackKind::Text;
    std::string Language;   // the container's tag as written ("cze", "eng"), maybe empty
    bool Default = false;   // marked as the track to show
    // What the user is told of the track when several are offered.
    std::string Title = {};  // the track's own name, maybe empty
    std::string Format = {}; // the kind of subtitles: "SubRip", "ASS", "PGS"...
    bool Forced = false;     // only the lines the film's own sound leaves untold (signs, foreign speech)
    bool HearingImpaired = false;
};

// The track of that kind to read: the first tagged with the desktop's language, else the first
// marked default, else the first; among the full tracks, and among the forced ones only when
// there are none. None when the film has no track of that kind.
std::optional<size_t> ChooseTrack(const std::vector<FilmTrack>& tracks, TrackKind kind,
                                  std::string_view desktopLanguage);

} // namespace films
