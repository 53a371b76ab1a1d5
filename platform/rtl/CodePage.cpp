#include "platform/rtl/CodePage.h"

#include <cstdint>
#include <optional>

namespace rtl {

namespace {

// Windows-1250, bytes 0x80 to 0xFF; U+FFFD where the code page leaves a byte undefined.
const char16_t kCp1250High[128] = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021,
    0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The character whose UTF-8 bytes start at text[i], with i moved past them; nothing when the
// bytes there are not UTF-8.
std::optional<char32_t> NextUtf8(const std::string& text, size_t& i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t extra;
    char32_t c;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        c = lead & 0x07;
    } else {
        return std::nullopt;
    }
    if (i + extra >= text.size())
        return std::nullopt;
    for (size_t k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return std::nullopt;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    static const char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return std::nullopt;
    i += extra + 1;
    return c;
}

// Where UTF-8 text in our users' languages puts its characters beyond ASCII.
bool IsCommonCharacter(char32_t c)
{
    return (c >= 0x00A0 && c <= 0x017F)     // Latin-1 letters and signs, Latin Extended-A
        || (c >= 0x0218 && c <= 0x021B)     // Romanian Ș ș Ț ț
        || c == 0x02BC                      // the Ukrainian apostrophe
        || (c >= 0x0300 && c <= 0x036F)     // combining marks of decomposed letters
        || (c >= 0x0370 && c <= 0x03FF)     // Greek
        || (c >= 0x0400 && c <= 0x045F)     // Cyrillic of Russian, Ukrainian, Bulgarian, Serbian...
        || c == 0x0490 || c == 0x0491       // Ukrainian Ґ ґ
        || (c >= 0x2000 && c <= 0x2BFF)     // punctuation, currency, symbols, arrows, notes
        || c == 0xFEFF || c == 0xFFFD       // byte-order mark, replacement character
        || (c >= 0x1F000 && c <= 0x1FAFF);  // pictographs and emoji
}

bool IsCombiningMark(char32_t c)
{
    return c >= 0x0300 && c <= 0x036F;
}

// Windows-1250 has its accented capitals at 0xC0..0xDF and its accented small letters at
// 0xE0..0xFF, where UTF-8 has the lead bytes of 2- and 3-byte characters, and many of its letters
// and punctuation marks (Š Ť Ž š ť ž „ “ … –) at 0x80..0xBF, where UTF-8 has the bytes that follow
// a lead. So short Czech lines can be valid UTF-8 by chance: "NÍŽE" (4E CD 8E 45) reads as N, a
// combining mark and E; "VÝŠE" holds a Syriac letter, "Víš…" a Hangul syllable and "TEĎ…" a Greek
// one. Such chance characters either fall outside the few ranges that real text in our users'
// languages uses, or they are combining marks or Greek or Cyrillic letters glued to a Latin capital
// (the one before the accented capital in a word in capitals). Real UTF-8 puts a mark after the
// small letter it decomposes (e + caron for ě; capitals come precomposed) and keeps Latin and Greek
// or Cyrillic letters apart. A text is UTF-8 text when it is valid UTF-8 and holds neither.
// Decomposed capitals (E + caron) are the price: they are read as Windows-1250.
bool IsUtf8Text(const std::string& text)
{
    char32_t previous = U' '; // the line's start stands where a space would
    for (size_t i = 0; i < text.size();) {
        const std::optional<char32_t> c = NextUtf8(text, i);
        if (!c)
            return false;
        if (*c >= 0x80) {
            if (!IsCommonCharacter(*c))
                return false;
            // A mark sits on the letter before it: a small Latin one, or one beyond ASCII.
            if (IsCombiningMark(*c) && previous < 0x80 && !(previous >= U'a' && previous <= U'z'))
                return false;
            // A Greek or Cyrillic letter does not stick to a Latin capital.
            if (*c >= 0x0370 && *c <= 0x04FF && previous >= U'A' && previous <= U'Z')
                return false;
        }
        previous = *c;
    }
    return true;
}

} // namespace

std::string AnsiToUtf8(const std::string& text)
{
    if (IsUtf8Text(text))
        return text;
    std::string out;
    out.reserve(text.size() * 2);
    for (unsigned char c : text)
        AppendUtf8(out, c < 0x80 ? char32_t{c} : char32_t{kCp1250High[c - 0x80]});
    return out;
}

} // namespace rtl
