// One decoded text subtitle turned into what the voice says.
#pragma once

#include <string>
#include <string_view>

struct AVSubtitle;

namespace films {

// The text of an ASS event as spoken: override blocks ("{\i1}", "{\an8}") removed, drawing
// commands ("{\p1}m 0 0 l 10 0{\p0}") dropped, line breaks ("\N", "\n") and hard spaces ("\h")
// turned into spaces, runs of blanks made one, blanks trimmed.
std::string PlainAssText(std::string_view text);

// Appends the words to the text, a space between them; nothing when there are none. In two
// steps: GCC 12 at -O3 takes `" " + words` for an overlapping copy.
void AppendWords(std::string& text, std::string_view words);

// The words of every text rectangle of the subtitle, joined by a space; FFmpeg's text decoders
// give each as an ASS event line ("ReadOrder,Layer,Style,Name,MarginL,MarginR,MarginV,Effect,
// Text"). Picture rectangles give nothing here.
std::string SpokenTextOf(const AVSubtitle& subtitle);

} // namespace films
