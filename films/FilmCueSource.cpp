/*
 * Offers a film's subtitle track through the general cue source interface. FilmTrackClass pairs a
 * test of a file's head and name with an opener, which opens the film through the media module,
 * settles the track and wraps the result. The wrapper owns the film and passes calls on to it
 * until Close frees it.
 */
#include "films/FilmCueSource.h"

#include "common/FilmFormat.h"
#include "common/Languages.h"
#include "films/TrackChoice.h"
#include "media/Media.h"
#include "platform/rtl/SysUtils.h"

namespace films {

namespace {

class FilmTrackSource final : public cues::CueSource {
public:
    explicit FilmTrackSource(std::unique_ptr<FilmCues> film) : film_(std::move(film)) {}

    bool ReadCue(cues::TPendingCue& cue) override { return Film().ReadCue(cue); }
    bool NextCueInHand() const override { return Film().NextCueInHand(); }

    void SkipTo(int32_t filmMs) override
    {
        // Skipping after Close does nothing, while reading then raises an error.
        if (film_)
            film_->SkipTo(filmMs);
    }

    void Close() override { film_.reset(); }

private:
    FilmCues& Film() const
    {
        if (!film_)
            throw rtl::EInOutError(rtl::IoFileNotOpenForInput);
        return *film_;
    }

    // None once the film is given up.
    std::unique_ptr<FilmCues> film_;
};

} // namespace

std::unique_ptr<cues::CueSource> FilmTrackSourceOf(std::unique_ptr<FilmCues> track)
{
    return std::make_unique<FilmTrackSource>(std::move(track));
}

cues::CueSourceClass FilmTrackClass()
{
    return {std::string(cues::kFilmTrack),
            [](std::string_view head, const std::string& fileName) {
                return LooksLikeFilm(head) || NamedLikeFilm(fileName);
            },
            [](cues::SubtitleFile& file, const std::string&) -> std::unique_ptr<cues::CueSource> {
                // FilmInFile duplicates the descriptor, so the film does not depend on the file
                // keeping its own open.
                std::unique_ptr<FilmCues> film = media::Loaded().OpenFilm(FilmInFile(file.Descriptor()),
                                                                          languages::DesktopPrimaryLanguage());
                // Settled before any cue is taken, because ReadTrack starts again from the film's
                // start.
                film->ReadTrack(TrackToRead(film->SubtitleTracks(), film->TrackRead()));
                return FilmTrackSourceOf(std::move(film));
            }};
}

} // namespace films
