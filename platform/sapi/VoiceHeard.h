// When the voice is heard, for whoever else wants to know (the film's sound is lowered under it).
// The engines report from their own threads as their sound reaches the sound server or the
// service says it speaks; a report replaces the one before.
#pragma once

#include <chrono>
#include <functional>

namespace sapi {

using VoiceClock = std::chrono::steady_clock;

// Heard until that moment: the end of what has been handed to the speaker, a moment already
// past for silence, time_point::max() while a service speaks and has not said it stopped.
using VoiceHeardHandler = std::function<void(VoiceClock::time_point until)>;

// One handler for the process; an empty one removes it. It must return at once.
void SetVoiceHeardHandler(VoiceHeardHandler handler);

// Whether the voice is heard at this moment, by the engines' last report.
bool VoiceHeardNow();

// Called by the engines.
void VoiceHeardUntil(VoiceClock::time_point until);
inline void VoiceSilent()
{
    VoiceHeardUntil(VoiceClock::now());
}

} // namespace sapi
