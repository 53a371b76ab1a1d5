#include "cues/SubtitleFormats.h"
#include "cues/TextFormats.h"

#include <cctype>

namespace cues {

namespace {

bool IsBlankLine(std::string_view line)
{
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

bool IsNumberLine(std::string_view line)
{
    line = TrimmedText(line);
    return !line.empty() && line.find_first_not_of("0123456789") == std::string_view::npos;
}

int TakeDigits(std::string_view& text, size_t maxDigits, int64_t& value)
{
    size_t n = 0;
    value = 0;
    while (n < text.size() && n < maxDigits && std::isdigit(static_cast<unsigned char>(text[n])))
        value = value * 10 + (text[n++] - '0');
    text.remove_prefix(n);
    return static_cast<int>(n);
}

// A SubRip time as files have it: "H:MM:SS,mmm", the fields of one or two digits, "," "." or ":"
// before the milliseconds, which may have fewer digits or be missing.
std::optional<int32_t> SubRipTime(std::string_view text)
{
    text = TrimmedText(text);
    int64_t fields[3] = {};
    int count = 0;
    for (; count < 3; ++count) {
        if (count > 0 && !(text.starts_with(':')))
            break;
        if (count > 0)
            text.remove_prefix(1);
        if (TakeDigits(text, count == 0 ? 9 : 2, fields[count]) == 0)
            return std::nullopt;
    }
    if (count < 2)
        return std::nullopt;
    int64_t ms = 0;
    if (!text.empty() && std::string_view(",.:").find(text.front()) != std::string_view::npos) {
        text.remove_prefix(1);
        const size_t before = text.size();
        int64_t digits = 0;
        const int n = TakeDigits(text, 3, digits);
        if (n == 0 && before > 0)
            return std::nullopt;
        ms = n == 1 ? digits * 100 : n == 2 ? digits * 10 : digits;
        int64_t ignored;
        TakeDigits(text, 9, ignored); // a fourth digit and beyond say nothing a voice could keep
    }
    if (!text.empty())
        return std::nullopt;
    return CueTimeMs(count == 3 ? fields[0] : 0, fields[count - 2], fields[count - 1], ms);
}

// The start of a "start --> end" line; what follows the end (a position's "X1:...") is not read.
std::optional<int32_t> SubRipTimeLine(std::string_view line)
{
    const size_t arrow = line.find("-->");
    const auto start = SubRipTime(line.substr(0, arrow));
    std::string_view rest = TrimmedText(line.substr(arrow + 3));
    if (!start || !SubRipTime(rest.substr(0, rest.find_first_of(" \t"))))
        return std::nullopt;
    return start;
}

// Whether a cue block starts at the line: its time line, or its number before one.
bool StartsBlock(const std::vector<std::string_view>& lines, size_t at)
{
    return at < lines.size() && (IsCueTimeLine(lines[at]) ||
                                 (IsNumberLine(lines[at]) && at + 1 < lines.size() && IsCueTimeLine(lines[at + 1])));
}

} // namespace

bool RecognisesSubRip(std::string_view head)
{
    // The first block: a time line among its first lines, after a number or nothing; a first
    // time that does not parse after a number is a block passed over and told of.
    const std::vector<std::string_view> lines = TextLines(head);
    size_t at = 0;
    while (at < lines.size() && IsBlankLine(lines[at]))
        ++at;
    // Its number and any time line; a time line alone only when its times parse (a timed
    // line's text may hold "-->").
    if (at + 1 < lines.size() && IsNumberLine(lines[at]) && IsCueTimeLine(lines[at + 1]))
        return true;
    for (size_t seen = 0; at < lines.size() && seen < 5; ++at) {
        if (IsBlankLine(lines[at]))
            continue;
        if (IsCueTimeLine(lines[at]) && SubRipTimeLine(lines[at]))
            return true;
        ++seen;
    }
    return false;
}

TextCues ReadSubRip(std::string_view text)
{
    TextCues read;
    const std::vector<std::string_view> lines = TextLines(text);
    size_t at = 0;
    while (at < lines.size()) {
        if (!IsCueTimeLine(lines[at])) {
            ++at;
            continue;
        }
        const int timeLineNumber = static_cast<int>(at) + 1;
        const auto start = SubRipTimeLine(lines[at++]);
        std::string spoken;
        while (at < lines.size() && !StartsBlock(lines, at)) {
            if (IsBlankLine(lines[at])) {
                // A blank line inside a block, unless a block or the end of the file follows.
                size_t next = at;
                while (next < lines.size() && IsBlankLine(lines[next]))
                    ++next;
                at = next;
                if (at < lines.size() && IsNumberLine(lines[at]))
                    break; // a block whose time line is missing
                continue;
            }
            const std::string plain = PlainCueText(lines[at++]);
            if (!plain.empty())
                spoken += (spoken.empty() ? "" : " ") + plain;
        }
        if (start)
            read.cues.push_back({*start, std::move(spoken), {}, timeLineNumber});
        else
            read.skippedLines.push_back(timeLineNumber);
        // A block without a time line is passed over and told of.
        if (at < lines.size() && IsNumberLine(lines[at]) && !StartsBlock(lines, at)) {
            read.skippedLines.push_back(static_cast<int>(at) + 1);
            while (at < lines.size() && !IsBlankLine(lines[at]) && !StartsBlock(lines, at))
                ++at;
        }
    }
    return read;
}

} // namespace cues
