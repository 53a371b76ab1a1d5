// A film's own subtitle track as a cue source: a file that looks like a film or is named as
// one, read through the media module.
#pragma once

#include "cues/CueSource.h"
#include "films/FilmCues.h"

#include <memory>

namespace films {

// A file named as a film that is none is told so, not read as lines of text.
cues::CueSourceClass FilmTrackClass();

// The cue source of an open track, which Close gives up.
std::unique_ptr<cues::CueSource> FilmTrackSourceOf(std::unique_ptr<FilmCues> track);

} // namespace films
