#include "cues/SubtitleFormats.h"
#include "cues/TextFormats.h"

#include <cctype>

namespace cues {

namespace {

bool IsVttBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\f';
}

void SkipBlanks(std::string_view& text)
{
    while (!text.empty() && IsVttBlank(text.front()))
        text.remove_prefix(1);
}

size_t TakeDigits(std::string_view& text, int64_t& value)
{
    size_t n = 0;
    value = 0;
    while (n < text.size() && std::isdigit(static_cast<unsigned char>(text[n]))) {
        if (value < INT32_MAX)
            value = value * 10 + (text[n] - '0');
        ++n;
    }
    text.remove_prefix(n);
    return n;
}

// A timestamp as WebVTT's parsing rules collect one: "MM:SS.mmm" or "H...:MM:SS.mmm", the
// fraction of exactly three digits, minutes and seconds below 60.
std::optional<int64_t> TakeTimestamp(std::string_view& text)
{
    int64_t first = 0;
    const size_t firstDigits = TakeDigits(text, first);
    if (firstDigits == 0)
        return std::nullopt;
    const bool hours = firstDigits != 2 || first > 59;
    int64_t second = 0;
    if (!text.starts_with(':') || (text.remove_prefix(1), TakeDigits(text, second)) != 2)
        return std::nullopt;
    int64_t h = 0, m = first, s = second;
    if (hours || text.starts_with(':')) {
        int64_t third = 0;
        if (!text.starts_with(':') || (text.remove_prefix(1), TakeDigits(text, third)) != 2)
            return std::nullopt;
        h = first;
        m = second;
        s = third;
    }
    int64_t fraction = 0;
    if (!text.starts_with('.') || (text.remove_prefix(1), TakeDigits(text, fraction)) != 3)
        return std::nullopt;
    if (m > 59 || s > 59)
        return std::nullopt;
    return ((h * 60 + m) * 60 + s) * 1000 + fraction;
}

// The start of a cue's timing line; the cue settings after the end time, glued to it or not,
// change nothing that is spoken.
std::optional<int32_t> TimingStart(std::string_view line)
{
    SkipBlanks(line);
    const auto start = TakeTimestamp(line);
    if (!start)
        return std::nullopt;
    SkipBlanks(line);
    if (!line.starts_with("-->"))
        return std::nullopt;
    line.remove_prefix(3);
    SkipBlanks(line);
    if (!TakeTimestamp(line) || *start > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(*start);
}

bool IsBlankLine(std::string_view line)
{
    return line.empty();
}

} // namespace

bool RecognisesWebVtt(std::string_view head)
{
    constexpr std::string_view Signature = "WEBVTT";
    return head.starts_with(Signature) && (head.size() == Signature.size() || IsVttBlank(head[Signature.size()]) ||
                                           head[Signature.size()] == '\n' || head[Signature.size()] == '\r');
}

TextCues ReadWebVtt(std::string_view text)
{
    TextCues read;
    const std::vector<std::string_view> lines = TextLines(text);
    // The signature line and the header up to a blank line, or up to a line that starts a cue.
    size_t at = 1;
    while (at < lines.size() && !IsBlankLine(lines[at]) && !IsCueTimeLine(lines[at]))
        ++at;
    while (at < lines.size()) {
        if (IsBlankLine(lines[at])) {
            ++at;
            continue;
        }
        // One block: a timing line first or after the cue's identifier, then its text; a line
        // that holds "-->" later on ends the block and starts the next.
        const int line = static_cast<int>(at) + 1;
        int lineCount = 0;
        bool seenArrow = false;
        std::optional<int32_t> start;
        std::string spoken;
        while (at < lines.size() && !IsBlankLine(lines[at])) {
            const std::string_view text = lines[at];
            ++lineCount;
            if (IsCueTimeLine(text)) {
                if (seenArrow || lineCount > 2)
                    break;
                seenArrow = true;
                start = TimingStart(text);
            } else if (seenArrow) {
                const std::string plain = WebVttCueText(text);
                if (!plain.empty())
                    spoken += (spoken.empty() ? "" : " ") + plain;
            }
            ++at;
        }
        if (start)
            read.cues.push_back({*start, std::move(spoken), {}, line});
    }
    return read;
}

} // namespace cues
