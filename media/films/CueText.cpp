#include "media/films/CueText.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace films {

namespace {

// The event's Text field: everything after the eighth comma.
std::string_view AssEventText(std::string_view event)
{
    for (int field = 0; field < 8; ++field) {
        const size_t comma = event.find(',');
        if (comma == std::string_view::npos)
            return {};
        event.remove_prefix(comma + 1);
    }
    return event;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether an override block leaves drawing mode on ("\p1".."\p9"), off ("\p0"), or as it was.
bool DrawingAfter(std::string_view block, bool drawing)
{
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
        if (c == '\\' && i + 1 < text.size() &&
            (text[i + 1] == 'N' || text[i + 1] == 'n' || text[i + 1] == 'h')) {
            if (!drawing)
                AppendSpoken(out, " ");
            i += 2;
            continue;
        }
        if (!drawing)
            AppendSpoken(out, text.substr(i, 1));
        ++i;
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

void AppendWords(std::string& text, std::string_view words)
{
    if (words.empty())
        return;
    if (!text.empty())
        text += ' ';
    text += words;
}

std::string SpokenTextOf(const AVSubtitle& subtitle)
{
    std::string spoken;
    for (unsigned r = 0; r < subtitle.num_rects; ++r) {
        const AVSubtitleRect& rect = *subtitle.rects[r];
        std::string words;
        if (rect.type == SUBTITLE_ASS && rect.ass)
            words = PlainAssText(AssEventText(rect.ass));
        else if (rect.type == SUBTITLE_TEXT && rect.text)
            words = PlainAssText(rect.text);
        AppendWords(spoken, words);
    }
    return spoken;
}

} // namespace films
