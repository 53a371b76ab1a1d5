#include "media/films/FilmTracks.h"

#include "common/Languages.h"

namespace films {

std::optional<size_t> ChooseTrack(const std::vector<FilmTrack>& tracks, TrackKind kind,
                                  std::string_view desktopLanguage)
{
    // A forced track says only what a viewer of the film's own language cannot read, however
    // it is tagged and marked.
    for (const bool forced : {false, true}) {
        std::optional<size_t> byDefault, first;
        for (size_t i = 0; i < tracks.size(); ++i) {
            const FilmTrack& track = tracks[i];
            if (track.Kind != kind || track.Forced != forced)
                continue;
            if (languages::TagNamesLanguage(track.Language, desktopLanguage))
                return i;
            if (track.Default && !byDefault)
                byDefault = i;
            if (!first)
                first = i;
        }
        if (first)
            return byDefault ? byDefault : first;
    }
    return std::nullopt;
}

} // namespace films
