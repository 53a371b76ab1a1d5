// A rendering from start to end: the subtitles' voice-over track into a sound file, or into a
// copy of a film beside the film's own streams.
#pragma once

#include "render/FilmCopy.h"
#include "render/Track.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace render {

struct Request {
    std::vector<Cue> cues;
    Voice voice;
    std::string film;   // for a film copy
    std::string output; // the format follows its extension
    // Lines are made ahead in these while the track is encoded; a second one helps where the
    // synthesis takes longer than the encoding.
    int synthesisProcesses = 2;
};

// How much of the work is done, from 0 to 1.
using Progress = std::function<void(double)>;

// Renders; raises rtl::Exception with the user's message when it fails, and rtl::EAbort once
// cancelled is set. Neither leaves a file under the output's name.
void Render(const Request& request, const Progress& progress, const std::atomic<bool>& cancelled,
            const std::function<void(const Track::Line&)>& onLine = {});

// A voice's language as film containers name it (ISO 639-2), e.g. "cze" for "cs"; "und" when
// it has none.
std::string TrackLanguage(const std::string& voiceLanguage);

} // namespace render
