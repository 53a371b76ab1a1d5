// SubRip and WebVTT beside the timed lines: recognising a file's format from its first bytes,
// and reading a cue block's time line and text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cues {

enum class TSubtitleFormat { TimedLines, SubRip, WebVtt };

// WebVTT starts with "WEBVTT"; SubRip with a number line and a time line (a line that holds
// "-->", well formed or not), after blank lines.
// Either may open with a UTF-8 byte-order mark. Everything else is a timed-line file.
TSubtitleFormat DetectSubtitleFormat(std::string_view head);

// "H:MM:SS,mmm", "H:MM:SS.mmm" or WebVTT's "MM:SS.mmm" in ms; hours may have any number of
// digits. None when the text is no such time or it does not fit the signed 32-bit scale.
std::optional<int32_t> ParseCueTimestamp(std::string_view text);

// The start of a "start --> end" line in ms; whatever follows the end (WebVTT's cue settings)
// is not read. None when either time does not parse.
std::optional<int32_t> ParseCueTimeLine(std::string_view line);

// True for a line that holds "-->", the mark of a time line, well formed or not.
bool IsCueTimeLine(std::string_view line);

// A cue's text line as the voice should get it: tags ("<i>", "<font …>", "<v Name>", "<c.x>",
// inner timestamps) and "{\an8}"-style overrides removed, entities decoded, blanks trimmed.
std::string PlainCueText(std::string_view line);

} // namespace cues
