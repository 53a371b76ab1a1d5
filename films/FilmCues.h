// The cues of an open film's chosen subtitle track, as the cue reader takes them.
#pragma once

#include "cues/PendingCue.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace films {

// A subtitle track of the film as the user is offered it.
struct SubtitleTrack {
    std::string Language; // the container's tag as written ("cze", "eng"), maybe empty
    std::string Title;    // the track's own name, maybe empty
    std::string Format;   // "SubRip", "ASS", "PGS"...
    bool Forced = false;
    bool HearingImpaired = false;
    bool operator==(const SubtitleTrack&) const = default;
};

class FilmCues {
public:
    virtual ~FilmCues() = default;
    // Every subtitle track of the film that can be read, in the reader's order.
    virtual std::vector<SubtitleTrack> SubtitleTracks() const = 0;
    // The index into SubtitleTracks() of the track being read.
    virtual size_t TrackRead() const = 0;
    // Reads that track from the film's start in place of the one read; raises the reader's
    // Czech error when it cannot be read here (picture subtitles without trained data).
    virtual void ReadTrack(size_t index) = 0;
    // The next cue of the track: false, the cue unchanged, when the track has no cue left.
    virtual bool ReadCue(cues::TPendingCue& cue) = 0;
    // Whether ReadCue would answer without waiting: false while the next cue is still being
    // read on a thread of the track's own (a picture being recognised).
    virtual bool NextCueInHand() const = 0;
    // Moves the reading to that time, when it lies ahead.
    virtual void SkipTo(int32_t filmMs) = 0;
};

} // namespace films
