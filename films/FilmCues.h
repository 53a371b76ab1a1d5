// The cues of an open film's chosen subtitle track, as the cue reader takes them.
#pragma once

#include "cues/PendingCue.h"

#include <cstdint>

namespace films {

class FilmCues {
public:
    virtual ~FilmCues() = default;
    // The next cue of the track: false, the cue unchanged, when the track has no cue left.
    virtual bool ReadCue(cues::TPendingCue& cue) = 0;
    // Whether ReadCue would answer without waiting: false while the next cue is still being
    // read on a thread of the track's own (a picture being recognised).
    virtual bool NextCueInHand() const = 0;
    // Moves the reading to that time, when it lies ahead.
    virtual void SkipTo(int32_t filmMs) = 0;
};

} // namespace films
