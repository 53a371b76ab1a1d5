// A copy of a film with the voice-over added: the film's own streams copied unchanged, then two
// audio tracks, the voice alone and the film's sound lowered under the voice.
#pragma once

#include "films/FilmInput.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace render {

// The titles of a film copy's two new tracks.
inline constexpr const char* kVoiceTrackTitle = "Předčítání";
inline constexpr const char* kMixedTrackTitle = "Film s předčítáním";
// How far the film's sound is lowered while the voice speaks over it.
inline constexpr double kDuckDecibels = 12.0;

// The voice as the copy takes it: 16-bit stereo frames at the film tracks' rate.
class VoiceFrames {
public:
    virtual ~VoiceFrames() = default;
    // Nothing more will be said.
    virtual bool Ended() const = 0;
    // Exactly this many frames; silence once the voice has ended.
    virtual void Take(size_t frames, std::vector<int16_t>& out) = 0;
};

// Copies the film, opened and told by filmName, to output (Matroska) with the voice's two tracks
// tagged with this language, until both the film and the voice have ended; the film's chapters
// and tags go with it, what Matroska cannot hold is converted (MP4's mov_text subtitles) or left
// out (data streams) and a transport stream's restarted times are joined up. onBlock is told the
// film's length after each block of sound. Refuses subtitles whose last line, due at lastDueMs,
// comes after the film's end (RefuseLinesPastTheEnd) before writing anything. Raises
// rtl::Exception with the user's message when the film is no film's container, cannot be read,
// has no sound, or the copy cannot be written; rtl::EAbort once cancelled is set.
void CopyFilm(std::unique_ptr<films::FilmInput> opened, const std::string& filmName, const std::string& output,
              const std::string& language, int64_t lastDueMs, VoiceFrames& voice,
              const std::function<void(int64_t filmMs)>& onBlock, const std::atomic<bool>& cancelled);

} // namespace render
