// A rendering from start to end: the subtitles' voice-over track into a sound file, or into a
// copy of a film beside the film's own streams.
#pragma once

#include "media/Media.h"
#include "render/OutputName.h"
#include "render/Track.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace render {

struct Request {
    std::vector<Cue> cues;
    Voice voice;
    std::string film; // for a film copy
    OutputName output; // the format follows its extension
    // Lines are made ahead in these while the track is encoded; a second one helps where the
    // synthesis takes longer than the encoding.
    int synthesisProcesses = 2;
};

using Progress = media::Progress;

// Renders through the media; raises rtl::Exception with the user's message when it fails, and
// rtl::EAbort once cancelled is set. Neither leaves a file under the output's name.
void Render(const Request& request, const Progress& progress, const std::atomic<bool>& cancelled,
            const std::function<void(const Track::Line&)>& onLine = {});

} // namespace render
