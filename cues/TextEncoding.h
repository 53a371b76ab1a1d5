// A subtitle file's text in whatever encoding it was saved, made UTF-8: what the formats' readers
// parse and what their cues give the voice.
#pragma once

#include <string>
#include <string_view>

namespace cues {

// The bytes as UTF-8 text, a byte-order mark left out: UTF-8 as the voice reads it; UTF-16 and UTF-32 by
// their mark, UTF-16 without one by its pattern of zero bytes; other bytes in the 8-bit code
// page that makes sense of them, Windows-1250 unless the text tells otherwise.
std::string Utf8Text(std::string_view bytes);

} // namespace cues
