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

// The words of every text rectangle of the subtitle, joined by a space; FFmpeg's text decoders
// give each as an ASS event line ("ReadOrder,Layer,Style,Name,MarginL,MarginR,MarginV,Effect,
// Text"). Picture rectangles give nothing here.
std::string SpokenTextOf(const AVSubtitle& subtitle);

} // namespace films
