// MicroDVD ("{start}{end}text", in frames) and MPL2 ("[start][end]text", in tenths of a second):
// one cue a line, "|" between its lines, "/" before a line in italics.
#include "cues/SubtitleFormats.h"
#include "cues/TextFormats.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace cues {

namespace {

// The frame rate a MicroDVD file is timed in when it does not say.
constexpr double DefaultFrameRate = 23.976;

// Both views point into the line that was parsed, so a FrameLine is good no longer than the text
// it came from.
struct FrameLine {
    int64_t start = 0;
    std::string_view end;
    std::string_view text;
};

// "{start}{end}" or "[start][end]" at the line's start; the end may be empty.
std::optional<FrameLine> TakeFrameLine(std::string_view line, char open, char close)
{
    line = TrimmedText(line);
    FrameLine parsed;
    for (int field = 0; field < 2; ++field) {
        if (!line.starts_with(open))
            return std::nullopt;
        const size_t end = line.find(close);
        // The bracket may stand at index 11 at most, which leaves room for ten digits: the number
        // fits int64_t and strtoll cannot overflow.
        if (end == std::string_view::npos || end > 11)
            return std::nullopt;
        const std::string_view digits = line.substr(1, end - 1);
        // A start without digits is refused, while "{100}{}text" passes with an empty end.
        if (digits.find_first_not_of("0123456789") != std::string_view::npos || (field == 0 && digits.empty()))
            return std::nullopt;
        if (field == 0)
            parsed.start = std::strtoll(std::string(digits).c_str(), nullptr, 10);
        else
            parsed.end = digits;
        line.remove_prefix(end + 1);
    }
    parsed.text = line;
    return parsed;
}

bool FirstLineIs(std::string_view head, char open, char close)
{
    // The first line that is not blank decides alone.
    for (std::string_view line : TextLines(head))
        if (!TrimmedText(line).empty())
            return TakeFrameLine(line, open, close).has_value();
    return false;
}

// A line's text as spoken: "{y:i}"-style codes and tags removed, "|" and "/" of line starts
// made spaces.
std::string SpokenFrameText(std::string_view text)
{
    std::string joined;
    while (!text.empty()) {
        if (text.front() == '{') {
            const size_t close = text.find('}');
            // A brace group is dropped when a colon stands inside it: "{y:i}Ahoj" becomes "Ahoj",
            // while "{smích}" is copied on. With no colon, find gives npos, which is not below
            // close.
            if (close != std::string_view::npos && close > 1 && text.find(':') < close) {
                text.remove_prefix(close + 1);
                continue;
            }
        }
        // The space put for "|" also marks a line start for the "/" test below: "/Ano|/Ne" becomes
        // "Ano Ne", and the slash of "a/b" stays.
        if (text.front() == '|')
            joined += ' ';
        else if (text.front() == '/' && (joined.empty() || joined.back() == ' '))
            ;
        else
            joined += text.front();
        text.remove_prefix(1);
    }
    std::string spoken;
    for (char c : PlainCueText(joined))
        if (!(c == ' ' && !spoken.empty() && spoken.back() == ' '))
            spoken += c;
    return spoken;
}

// The frame rate a first line such as "{1}{1}25" or "{0}{0}23.976" names.
std::optional<double> NamedFrameRate(const FrameLine& line)
{
    const std::string text(TrimmedText(line.text));
    if (line.start > 1 || text.empty())
        return std::nullopt;
    char* end = nullptr;
    const double rate = std::strtod(text.c_str(), &end);
    // The whole text must be the number, so "25 let" stays a cue; the negated range test also
    // turns away NaN, which fails both comparisons.
    if (*end != '\0' || !(rate >= 1 && rate <= 200))
        return std::nullopt;
    return rate;
}

TextCues ReadFrameLines(std::string_view text, char open, char close, double unitsPerSecond, bool rateInFile)
{
    TextCues read;
    bool first = true;
    int lineNumber = 0;
    for (std::string_view line : TextLines(text)) {
        // Blank and refused lines count too, so the numbers match the file's own lines, from 1.
        ++lineNumber;
        if (TrimmedText(line).empty())
            continue;
        const auto parsed = TakeFrameLine(line, open, close);
        if (!parsed) {
            read.skippedLines.push_back(lineNumber);
            continue;
        }
        // Just the first well-formed line may name the rate. If it does, it is used up; if not,
        // the note is set and the line goes on to be read as a cue.
        if (first && rateInFile) {
            first = false;
            if (const auto rate = NamedFrameRate(*parsed)) {
                unitsPerSecond = *rate;
                continue;
            }
            read.note =
                "Soubor MicroDVD neuvádí snímkovou frekvenci, časy titulků jsou počítány pro 23,976 snímku za sekundu";
        }
        first = false;
        // Frame 2400 at 23.976 gives 100100 ms; an MPL2 start of 125 at 10 units a second gives
        // 12500 ms.
        const double ms = std::round(static_cast<double>(parsed->start) * 1000.0 / unitsPerSecond);
        // Ten digits can go past int32_t, and casting such a double would be undefined, so the
        // line is listed as skipped.
        if (ms > INT32_MAX) {
            read.skippedLines.push_back(lineNumber);
            continue;
        }
        read.cues.push_back({static_cast<int32_t>(ms), SpokenFrameText(parsed->text), {}, lineNumber});
    }
    return read;
}

} // namespace

bool RecognisesMicroDvd(std::string_view head)
{
    return FirstLineIs(head, '{', '}');
}

TextCues ReadMicroDvd(std::string_view text)
{
    return ReadFrameLines(text, '{', '}', DefaultFrameRate, true);
}

bool RecognisesMpl2(std::string_view head)
{
    return FirstLineIs(head, '[', ']');
}

TextCues ReadMpl2(std::string_view text)
{
    return ReadFrameLines(text, '[', ']', 10, false);
}

} // namespace cues
