#include "cues/TextEncoding.h"

#include "platform/rtl/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <uchardet/uchardet.h>

namespace cues {

namespace {

struct Mark {
    std::string_view bytes;
    const char* encoding;
};

// UTF-32's little-endian mark starts with UTF-16's: it is looked for first.
constexpr Mark Marks[] = {{{"\xFF\xFE\0\0", 4}, "UTF-32LE"},
                          {{"\0\0\xFE\xFF", 4}, "UTF-32BE"},
                          {"\xEF\xBB\xBF", "UTF-8"},
                          {"\xFF\xFE", "UTF-16LE"},
                          {"\xFE\xFF", "UTF-16BE"}};

bool IsValidUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || (length == 2 && c < 0xC2) || (length == 4 && c > 0xF4))
            return false;
        // A file's head may cut its last character short.
        if (i + length > text.size())
            return text.size() - i < 4 && i > 0;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// Text of letters in the Latin, Greek or Cyrillic range has a zero byte in every second place
// as UTF-16; in a 8-bit file a zero byte has no place at all.
const char* Utf16ByZeros(std::string_view bytes)
{
    size_t even = 0;
    size_t odd = 0;
    const size_t pairs = std::min<size_t>(bytes.size(), 4096) / 2;
    for (size_t i = 0; i < pairs; ++i) {
        even += bytes[2 * i] == '\0';
        odd += bytes[2 * i + 1] == '\0';
    }
    if (pairs < 2)
        return nullptr;
    if (odd * 10 >= pairs * 4 && even * 20 < pairs)
        return "UTF-16LE";
    if (even * 10 >= pairs * 4 && odd * 20 < pairs)
        return "UTF-16BE";
    return nullptr;
}

bool HasByteIn(std::string_view bytes, std::string_view set)
{
    return bytes.find_first_of(set) != std::string_view::npos;
}

// The 8-bit code pages of subtitles besides the Czech family's, as uchardet names them. On a
// short text it also guesses DOS and Mac code pages, which no subtitle file is in: Windows-1250
// is the reading then.
constexpr std::string_view OtherCodePages[] = {"WINDOWS-1252", "ISO-8859-15", "WINDOWS-1251", "KOI8-R",
    "ISO-8859-5", "WINDOWS-1257", "ISO-8859-13", "ISO-8859-4", "WINDOWS-1253", "ISO-8859-7", "WINDOWS-1254",
    "ISO-8859-9", "WINDOWS-1255", "ISO-8859-8", "WINDOWS-1256", "ISO-8859-6", "TIS-620", "WINDOWS-1258"};

// The code page of 8-bit text. uchardet weighs the letters of each language; between the two
// code pages of Czech it guesses either way on short texts, so the bytes decide: 0x80-0x9F hold
// letters (š, ž, ť, ś, ź) only in Windows-1250, and ISO-8859-2 has letters (Ą, Ś, Š, Ź, Ž, ą,
// ľ, ś) where Windows-1250 has signs (ˇ ¦ © ¬ ® ± µ ¶); else uchardet's guess of the two.
std::string CodePageOf(std::string_view bytes)
{
    uchardet_t detector = uchardet_new();
    uchardet_handle_data(detector, bytes.data(), bytes.size());
    uchardet_data_end(detector);
    std::string guess = uchardet_get_charset(detector);
    uchardet_delete(detector);
    if (guess == "ISO-8859-1")
        return "WINDOWS-1252"; // the same letters; 0x80-0x9F are quotes and dashes in subtitles
    for (std::string_view other : OtherCodePages)
        if (guess == other)
            return guess;
    const std::string_view c1("\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F"
                              "\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E\x9F",
        32);
    if (HasByteIn(bytes, c1))
        return "WINDOWS-1250";
    if (HasByteIn(bytes, "\xA1\xA6\xA9\xAC\xAE\xB1\xB5\xB6") || guess == "ISO-8859-2")
        return "ISO-8859-2";
    return "WINDOWS-1250";
}

// The bytes converted to UTF-8; a byte sequence the encoding does not define is left out.
std::string Converted(std::string_view bytes, const std::string& encoding)
{
    iconv_t converter = iconv_open("UTF-8", encoding.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        converter = iconv_open("UTF-8", "WINDOWS-1250");
    std::string text;
    text.reserve(bytes.size() * 2);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char buffer[16384];
    while (inLeft > 0) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        const size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
        text.append(buffer, out);
        if (done != static_cast<size_t>(-1) || errno == E2BIG)
            continue;
        // An undefined or cut character: one unit of the encoding is dropped.
        const size_t unit = encoding.starts_with("UTF-32") ? 4 : encoding.starts_with("UTF-16") ? 2 : 1;
        const size_t skip = std::min(unit, inLeft);
        in += skip;
        inLeft -= skip;
    }
    iconv_close(converter);
    return text;
}

} // namespace

std::string Utf8Text(std::string_view bytes)
{
    for (const Mark& mark : Marks) {
        if (bytes.starts_with(mark.bytes)) {
            bytes.remove_prefix(mark.bytes.size());
            return mark.encoding == std::string_view("UTF-8") ? std::string(bytes) : Converted(bytes, mark.encoding);
        }
    }
    if (const char* utf16 = Utf16ByZeros(bytes))
        return Converted(bytes, utf16);
    // Czech capitals in Windows-1250 can make valid UTF-8 of other letters: the voice's own rule
    // tells such text apart.
    if (IsValidUtf8(bytes))
        return rtl::AnsiToUtf8(std::string(bytes));
    return Converted(bytes, CodePageOf(bytes));
}

} // namespace cues
