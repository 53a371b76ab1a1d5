#include "media/films/FilmTracks.h"

#include "common/Languages.h"

namespace films {

std::optional<size_t> ChooseTrack(const std::vector<FilmTrack>& tracks, TrackKind kind,
                                  std::string_view desktopLanguage)
{
    std::optional<size_t> byDefault, first;
    for (size_t i = 0; i < tracks.size(); ++i) {
        const FilmTrack& track = tracks[i];
        if (track.Kind != kind)
            continue;
        if (languages::TagNamesLanguage(track.Language, desktopLanguage))
            return i;
        if (track.Default && !byDefault)
            byDefault = i;
        if (!first)
            first = i;
    }
    return byDefault ? byDefault : first;
}

} // namespace films
