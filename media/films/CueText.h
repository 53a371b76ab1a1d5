// One decoded text subtitle turned into what the voice says.
#pragma once

#include "common/AssText.h"

#include <string>
#include <string_view>

struct AVSubtitle;

namespace films {

// Appends the words to the text, a space between them; nothing when there are none. In two
// steps: GCC 12 at -O3 takes `" " + words` for an overlapping copy.
void AppendWords(std::string& text, std::string_view words);

// The words of every text rectangle of the subtitle, joined by a space; FFmpeg's text decoders
// give each as an ASS event line ("ReadOrder,Layer,Style,Name,MarginL,MarginR,MarginV,Effect,
// Text"). Picture rectangles give nothing here.
std::string SpokenTextOf(const AVSubtitle& subtitle);

} // namespace films
