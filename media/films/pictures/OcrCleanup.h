// Recognised subtitle text made fit to be spoken: the confusions recognition makes in subtitles
// put right where only one reading makes sense.
#pragma once

#include <string>
#include <string_view>

namespace films::pictures {

// Typographic ligatures ("ﬁ", "ﬂ"...) spelt out; marks at a line's ends that no text has
// there (the "|", "_", "~" the picture's edges turn into) dropped; "l" and "|" read as "I"
// in a word of capitals, "I" and "|" read as "l" inside a word of small letters; the lines
// joined by a space, blanks trimmed. Empty when nothing readable remains.
std::string CleanedOcrText(std::string_view recognised);

} // namespace films::pictures
