// The pending cue's reading, whatever the subtitle file's format: timed lines a line at a time,
// parsed apart; SubRip and WebVTT a cue block at a time, read parsed. Forward only, one cue in
// memory.
#pragma once

#include "cues/SubtitleFormats.h"

#include <cstdint>
#include <string>

namespace cues {

// Opens the subtitle file and recognises its format from its first bytes.
void OpenSubtitles(const std::string& fileName);
TSubtitleFormat SubtitlesFormat();

// Reads the next cue into the pending cue: a timed line's raw text, for ParseCue, or a whole
// cue block. False only when a block file has no cue left; the pending cue is then unchanged.
bool ReadCue();
// The tick's read: false, with nothing read, once the file holds no further cue.
bool ReadNextCue();
// The window's reads, as ReadCue and ReadNextCue, except that they never wait for a film's next
// cue while it is still being read (a picture track's cues are recognised on a thread of their
// own): the pending cue is then awaited, due never, and true is returned. The next of these
// reads takes the cue up once it is in hand; false when the track has ended instead, the pending
// cue being again the one before.
bool ReadCueInHand();
bool ReadNextCueInHand();
// Whether the pending cue stands for a film's cue that is still being read.
bool CueAwaited();
// Waits for the awaited cue and makes it the pending cue (at the track's end, the cue before
// it): for readings that wait for every cue anyway, such as a rendering's.
void TakeAwaitedCue();
// Lets the reading jump ahead to the cues due at the position, where it can: a film seeks there
// instead of being read through. The cues read next still need reading forward to it.
void SkipCuesBefore(int32_t position);
// Parses the timed line just read; a cue block needs nothing more.
void ParseCue();

// Raises, once, one error naming the cue blocks passed over since the last call, if any.
void RaiseSkippedCues();

} // namespace cues
