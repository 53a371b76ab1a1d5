/*
 * Turns a decoded subtitle into one line of words: each text rectangle is stripped to plain text,
 * then joined to the rest.
 */
#include "media/films/CueText.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace films {

namespace {

// The event's Text field: everything after the eighth comma.
std::string_view AssEventText(std::string_view event)
{
    // Counting from the front keeps commas in the text itself: "0,0,Default,,0,0,0,,Yes, now"
    // gives "Yes, now". With fewer than eight commas the result is empty.
    for (int field = 0; field < 8; ++field) {
        const size_t comma = event.find(',');
        if (comma == std::string_view::npos)
            return {};
        event.remove_prefix(comma + 1);
    }
    return event;
}

} // namespace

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
        // A rectangle without words adds no stray space.
        AppendWords(spoken, words);
    }
    return spoken;
}

} // namespace films
