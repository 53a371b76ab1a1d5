// Single-byte texts reach the platform in one of two encodings: UTF-8, or Windows-1250, the
// code page of the program's Czech users.
#pragma once

#include <string>

namespace rtl {

// The text as UTF-8: unchanged when it is UTF-8 text, else read as Windows-1250. A text is UTF-8
// text when it is valid UTF-8, in any script, unless only a Windows-1250 reading makes sense of
// it (the rule is told in CodePage.cpp).
std::string AnsiToUtf8(const std::string& text);

} // namespace rtl
