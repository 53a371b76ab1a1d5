// What the text formats share: the strict cue times, a cue's text made plain, blanks trimmed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cues {

// "H:MM:SS,mmm", "H:MM:SS.mmm" or WebVTT's "MM:SS.mmm" in ms; hours may have any number of
// digits. None when the text is no such time or it does not fit the signed 32-bit scale.
std::optional<int32_t> ParseCueTimestamp(std::string_view text);

// A cue's time in ms from its fields; none when minutes or seconds pass 59 or the time does not
// fit the signed 32-bit scale. Hours, minutes, seconds and ms are none of them negative.
std::optional<int32_t> CueTimeMs(int64_t hours, int64_t minutes, int64_t seconds, int64_t ms);

// The start of a "start --> end" line in ms; whatever follows the end (WebVTT's cue settings)
// is not read. None when either time does not parse.
std::optional<int32_t> ParseCueTimeLine(std::string_view line);

// True for a line that holds "-->", the mark of a time line, well formed or not.
bool IsCueTimeLine(std::string_view line);

// A cue's text line as the voice should get it: tags ("<i>", "<font …>", "<v Name>", "<c.x>",
// inner timestamps) and "{\an8}"-style overrides removed, entities decoded, blanks trimmed.
std::string PlainCueText(std::string_view line);

// A WebVTT cue's text line as the voice should get it: every tag removed, an unclosed one to
// the end of the line, as WebVTT's parsing rules read it; entities decoded, blanks trimmed.
std::string WebVttCueText(std::string_view line);

// The text without spaces, tabs and CRs at its ends.
std::string_view TrimmedText(std::string_view text);

} // namespace cues
