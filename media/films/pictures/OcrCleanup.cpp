#include "media/films/pictures/OcrCleanup.h"

#include <clocale>
#include <cwctype>
#include <locale.h>
#include <vector>

namespace films::pictures {

namespace {

// Letter classes for all of Unicode from the C library's UTF-8 locale, whatever the process's
// own locale is.
class Letters {
public:
    Letters() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {}
    ~Letters()
    {
        if (locale_)
            freelocale(locale_);
    }
    bool Upper(char32_t c) const
    {
        return locale_ ? iswupper_l(static_cast<wint_t>(c), locale_) : (c >= 'A' && c <= 'Z');
    }
    bool Lower(char32_t c) const
    {
        return locale_ ? iswlower_l(static_cast<wint_t>(c), locale_) : (c >= 'a' && c <= 'z');
    }

private:
    locale_t locale_;
};

const Letters& letters()
{
    static const Letters instance;
    return instance;
}

std::u32string Decoded(std::string_view text)
{
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size()) {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        char32_t c = length == 1 ? b : b & (0x7f >> length);
        for (int k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
        out += c;
        i += length;
    }
    return out;
}

std::string Encoded(std::u32string_view text)
{
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xe0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return out;
}

std::u32string WithoutLigatures(std::u32string_view text)
{
    std::u32string out;
    for (char32_t c : text) {
        switch (c) {
        case U'\uFB00': out += U"ff"; break;
        case U'\uFB01': out += U"fi"; break;
        case U'\uFB02': out += U"fl"; break;
        case U'\uFB03': out += U"ffi"; break;
        case U'\uFB04': out += U"ffl"; break;
        case U'\uFB05':
        case U'\uFB06': out += U"st"; break;
        default: out += c;
        }
    }
    return out;
}

bool IsBlank(char32_t c)
{
    return c == U' ' || c == U'\t' || c == U'\r' || c == U'\f' || c == U'\v' || c == U'\u00A0';
}

// Marks that a subtitle's text never has alone at a line's end, but a picture's border and
// shadows come out as.
bool IsEdgeNoise(char32_t c)
{
    return std::u32string_view(U"|¦_~`^\\/'‘’\",.;:*°•").find(c) != std::u32string_view::npos;
}

// Marks that a line may well start or end with: the trailing ellipsis, a dialogue's dash.
bool IsMeantAtAnEdge(std::u32string_view token)
{
    return token == U"..." || token == U"…" || token == U"-" || token == U"–" || token == U"—";
}

std::vector<std::u32string> Words(std::u32string_view line)
{
    std::vector<std::u32string> words;
    std::u32string word;
    for (char32_t c : line) {
        if (IsBlank(c)) {
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

bool IsNoiseToken(std::u32string_view token)
{
    if (IsMeantAtAnEdge(token))
        return false;
    for (char32_t c : token)
        if (!IsEdgeNoise(c))
            return false;
    return true;
}

// The bar and underscore are never part of a subtitle's word: glued to the line's first or last
// word they are the picture's edge.
void TrimGluedBars(std::u32string& word)
{
    auto glued = [](char32_t c) { return c == U'|' || c == U'¦' || c == U'_'; };
    while (!word.empty() && glued(word.front()))
        word.erase(word.begin());
    while (!word.empty() && glued(word.back()))
        word.pop_back();
}

bool IsBar(char32_t c)
{
    return c == U'|' || c == U'¦';
}

bool StartsSmall(std::u32string_view word)
{
    return !word.empty() && letters().Lower(word.front());
}

// Recognition gives a line's capital "I" as a bar, which is then no edge: "| feared", "|t's",
// "| když". A bar before a capital ("| Ahoj") is the picture's border.
void BarAsCapitalI(std::vector<std::u32string>& words)
{
    if (words.empty() || !IsBar(words.front().front()))
        return;
    std::u32string& first = words.front();
    const std::u32string_view after = std::u32string_view(first).substr(1);
    const bool glued = !after.empty() && (StartsSmall(after) || after.front() == U'\'' || after.front() == U'’');
    const bool alone = after.empty() && words.size() > 1 && StartsSmall(words[1]);
    if (glued || alone)
        first.front() = U'I';
}

// A bar that is still there is no letter and no punctuation: said aloud it would be a mark's name.
void DropBars(std::u32string& word)
{
    std::erase_if(word, IsBar);
}

void FixCapitalI(std::u32string& word)
{
    int upper = 0, lower = 0;
    for (char32_t c : word) {
        if (c == U'l' || c == U'|' || c == U'I')
            continue;
        upper += letters().Upper(c);
        lower += letters().Lower(c);
    }
    if (upper >= 2 && lower == 0) {
        for (char32_t& c : word)
            if (c == U'l' || c == U'|')
                c = U'I';
    } else if (upper == 0 && lower >= 2) {
        // Only after a small letter: a word's first "I" may be the English pronoun or a
        // sentence's capital.
        for (size_t i = 1; i < word.size(); ++i)
            if ((word[i] == U'I' || word[i] == U'|') && letters().Lower(word[i - 1]))
                word[i] = U'l';
    }
}

} // namespace

std::string CleanedOcrText(std::string_view recognised)
{
    const std::u32string text = WithoutLigatures(Decoded(recognised));
    std::u32string joined;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(U'\n', start);
        if (end == std::u32string::npos)
            end = text.size();
        std::vector<std::u32string> words = Words(std::u32string_view(text).substr(start, end - start));
        BarAsCapitalI(words);
        while (!words.empty() && IsNoiseToken(words.front()))
            words.erase(words.begin());
        while (!words.empty() && IsNoiseToken(words.back()))
            words.pop_back();
        if (!words.empty()) {
            TrimGluedBars(words.front());
            TrimGluedBars(words.back());
        }
        for (auto& word : words) {
            if (word.empty())
                continue;
            FixCapitalI(word);
            DropBars(word);
            if (word.empty())
                continue;
            if (!joined.empty())
                joined += U' ';
            joined += word;
        }
        start = end + 1;
    }
    return Encoded(joined);
}

} // namespace films::pictures
