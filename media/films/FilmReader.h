// A film's subtitle track read as cues: the film's container read through libavformat with only
// the chosen track's packets kept, each decoded subtitle turned into a cue's text. Forward only,
// one cue at a time; a catch-up far ahead seeks instead of reading the film to get there.
#pragma once

#include "cues/PendingCue.h"
#include "films/FilmCues.h"
#include "films/FilmInput.h"
#include "media/films/FilmTracks.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct AVCodecContext;
struct AVDictionary;
struct AVSubtitle;

namespace films {

class FilmDemuxer;

namespace pictures {
class ReadAhead;
}

// What one decoded subtitle of a track says, as a cue's text; empty when it says nothing. The
// decoder that gave it tells the frame it is shown on.
using CueTextMaker = std::function<std::string(const AVSubtitle&, const AVCodecContext&)>;

class FilmReader final : public FilmCues {
public:
    FilmReader();
    ~FilmReader() override;
    FilmReader(const FilmReader&) = delete;
    FilmReader& operator=(const FilmReader&) = delete;

    // Gives up the film held before, then opens this one and chooses its track: a text track
    // by the desktop's language, else a picture track by the same rule. Raises one Czech error
    // for an empty file, a file that is no film, a damaged film, a film without subtitles and
    // one whose picture subtitles have no trained data to be recognised with; the reader is
    // then closed.
    void Open(std::unique_ptr<FilmInput> input, std::string_view desktopLanguage);
    // A reader with that film open, or the error Open raises.
    static std::unique_ptr<FilmReader> Opened(std::unique_ptr<FilmInput> input, std::string_view desktopLanguage);
    // Gives up the film held before, then opens a file of picture subtitles alone as a film's
    // track: a Blu-ray's .sup, or a DVD's .idx whose pictures are in the MPEG file named
    // 'pictures' (its .sub). Raises Open's errors.
    void OpenPictureFile(std::unique_ptr<FilmInput> input, const std::string& pictures,
                         std::string_view desktopLanguage);
    void Close();
    bool IsOpen() const;

    // Every subtitle track of the open film, text tracks first, in the film's order within a kind.
    const std::vector<FilmTrack>& Tracks() const;
    // The index into Tracks() of the track being read.
    size_t ChosenTrack() const;
    // The tracks as the user is offered them, in the order of Tracks().
    std::vector<SubtitleTrack> SubtitleTracks() const override;
    size_t TrackRead() const override;
    // Reads Tracks()[index] from the film's start; raises what Open raises for a track that
    // cannot be read, the reader then closed.
    void ReadTrack(size_t index) override;

    // Reads the next cue of the track: its due time (ms from the film's start) and its text.
    // False, the cue unchanged, when the track has no cue left. Raises EInOutError 104 when no
    // film is open, and a Czech error when the film is damaged past hope from here on.
    bool ReadCue(cues::TPendingCue& cue) override;
    // False only while a picture track's next cue is still being read and recognised.
    bool NextCueInHand() const override;

    // Moves the reading to the place in the film of that time, when it lies ahead: the next
    // cue read is then the first one due near that time (possibly a little before it). A film
    // that cannot seek is left where it was.
    void SkipTo(int32_t filmMs) override;

private:
    struct Film;
    void OpenDemuxer(std::unique_ptr<FilmDemuxer> demuxer, AVDictionary** options, std::string_view desktopLanguage);
    // Sets the open film to read Tracks()[index], from where the film stands.
    void OpenTrack(size_t index);
    bool ReadFromFilm(cues::TPendingCue& cue);
    void SkipInFilm(int32_t filmMs);

    std::unique_ptr<Film> film_;
    // A picture track is read and recognised on a thread of its own, from the film above;
    // it goes before the film does.
    std::unique_ptr<pictures::ReadAhead> ahead_;
    std::vector<FilmTrack> tracks_;
    size_t chosen_ = 0;
};

// The maker of cue texts for the track: its words, or for a picture track the words recognised
// in its pictures in the track's language, given up once 'stop' is set. Raises the user's error
// when a picture track cannot be recognised here.
CueTextMaker CueTextMakerFor(const FilmTrack& track, const std::atomic<bool>& stop);

} // namespace films
