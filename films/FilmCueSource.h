// A film's own subtitle track as a cue source: a file that looks like a film or is named as
// one, read through the media module.
#pragma once

#include "cues/CueSource.h"

namespace films {

// A file named as a film that is none is told so, not read as lines of text.
cues::CueSourceClass FilmTrackClass();

} // namespace films
