// The text of an ASS/SSA event, from a film's track or a subtitle file, as the voice says it.
#pragma once

#include <string>
#include <string_view>

namespace films {

// The text of an ASS event as spoken: override blocks ("{\i1}", "{\an8}") removed, drawing
// commands ("{\p1}m 0 0 l 10 0{\p0}") dropped, line breaks ("\N", "\n") and hard spaces ("\h")
// turned into spaces, runs of blanks made one, blanks trimmed.
std::string PlainAssText(std::string_view text);

} // namespace films
