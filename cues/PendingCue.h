// The one subtitle line waiting to be spoken, and the parsing of its time prefix.
#pragma once

#include <cstdint>
#include <string>

namespace cues {

struct TPendingCue {
    int32_t DueTime = 0;  // ms from the start of the film
    std::string Text;     // the raw line until parsed, then the cue's text
};

// Cuts the "HH:MM:SS:" prefix off PendingCue.Text and sets PendingCue.DueTime from it, field by
// field: a field that does not convert raises EConvertError and leaves the fields before it
// applied.
void ParseCueLine();
// The same for the cue of any reading, the program's or a rendering's.
void ParseCueLine(TPendingCue& cue);

// Reads and parses lines, unspoken, while the pending cue lies before the player's position.
void SkipPassedCues();
// The same before a position already read.
void SkipPassedCues(int32_t position);

} // namespace cues
