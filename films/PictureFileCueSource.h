// Picture subtitles kept apart from a film, as users extract them: a Blu-ray's .sup and a DVD's
// .idx with its .sub, recognised by what they hold and read through the media module as a
// film's picture track is.
#pragma once

#include "cues/CueSource.h"

namespace films {

cues::CueSourceClass PictureFileClass();

} // namespace films
