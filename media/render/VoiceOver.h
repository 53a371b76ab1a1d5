// The voice-over written out: into a sound file of the output's format, or into a copy of a film.
#pragma once

#include "media/Media.h"

namespace render {

// media::Media::WriteVoiceOver.
void WriteVoiceOver(media::VoiceOver voiceOver, media::VoiceSound& voice, const media::Progress& progress,
                    const std::atomic<bool>& cancelled);

} // namespace render
