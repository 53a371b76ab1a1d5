// Single-byte texts reach the platform in one of two encodings: UTF-8, or Windows-1250, the
// code page of the program's Czech users. A text that is valid UTF-8 is taken as UTF-8.
#pragma once

#include <string>

namespace rtl {

bool IsValidUtf8(const std::string& text);

// The text as UTF-8: unchanged when it is valid UTF-8, else read as Windows-1250.
std::string AnsiToUtf8(const std::string& text);

} // namespace rtl
