// libFuzzer over the reading of a single-byte text as UTF-8 or Windows-1250: whatever the bytes,
// the result is valid UTF-8; ASCII stays as it is; a text read as Windows-1250 gives one
// character for each byte.
#include "platform/rtl/CodePage.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// The number of characters in 'text' if it is valid UTF-8 (shortest forms, no surrogates, up to
// U+10FFFF), else none.
std::optional<size_t> Utf8Length(const std::string& text)
{
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++characters) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const size_t extra = lead < 0x80 ? 0 : lead >= 0xC2 && lead <= 0xDF ? 1
            : lead >= 0xE0 && lead <= 0xEF                                   ? 2
            : lead >= 0xF0 && lead <= 0xF4                                   ? 3
                                                                             : 99;
        if (extra == 99 || (extra > 0 && i + extra >= text.size()))
            return std::nullopt;
        uint32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            c = (c << 6) | (next & 0x3F);
        }
        if ((extra == 2 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)))
            || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)))
            return std::nullopt;
        i += extra + 1;
    }
    return characters;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string utf8 = rtl::AnsiToUtf8(text);
    const std::optional<size_t> characters = Utf8Length(utf8);
    if (!characters)
        std::abort();
    bool ascii = true;
    for (unsigned char c : text)
        ascii = ascii && c < 0x80;
    if (ascii && utf8 != text)
        std::abort();
    // Not taken as it is: read as Windows-1250, a byte a character.
    if (utf8 != text && *characters != text.size())
        std::abort();
    return 0;
}
