/*
 * Turns an event's markup into speakable words in one left-to-right pass, each override block
 * setting the drawing state for the text after it.
 */
#include "common/AssText.h"

namespace films {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether an override block leaves drawing mode on ("\p1".."\p9"), off ("\p0"), or as it was.
bool DrawingAfter(std::string_view block, bool drawing)
{
    // The last "\p" directly followed by a digit wins; "\pos" has a letter there and changes
    // nothing.
    for (size_t at = block.find("\\p"); at != std::string_view::npos; at = block.find("\\p", at + 2)) {
        const size_t digits = at + 2;
        if (digits < block.size() && block[digits] >= '0' && block[digits] <= '9')
            drawing = block[digits] != '0';
    }
    return drawing;
}

void AppendSpoken(std::string& out, std::string_view words)
{
    for (char c : words) {
        if (IsBlank(c)) {
            // Looking at the output's own end merges blanks across calls and removed blocks: "a
            // {\i1} b" gives "a b".
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += c;
        }
    }
}

} // namespace

std::string PlainAssText(std::string_view text)
{
    std::string out;
    bool drawing = false;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '{') {
            const size_t close = text.find('}', i + 1);
            // An unclosed brace is no block: it is shown, and so spoken.
            if (close != std::string_view::npos) {
                drawing = DrawingAfter(text.substr(i + 1, close - i - 1), drawing);
                i = close + 1;
                continue;
            }
        }
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == 'N' || text[i + 1] == 'n' || text[i + 1] == 'h')) {
            if (!drawing)
                AppendSpoken(out, " ");
            i += 2;
            continue;
        }
        // Going byte by byte keeps UTF-8 intact, since no byte of a multibyte character equals an
        // ASCII blank.
        if (!drawing)
            AppendSpoken(out, text.substr(i, 1));
        ++i;
    }
    // One pop is enough, as AppendSpoken never leaves two spaces together.
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

} // namespace films
