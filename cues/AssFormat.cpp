/*
 * Recognises ASS and SSA subtitles and turns their dialogue into cues. ReadAss goes through the
 * lines once, remembering whether it is inside the events section and which field order the last
 * Format line there gave. Fields splits each Dialogue line by that order and AssTime converts its
 * start; the end time is not used. A line without a valid start is noted by its number, and the
 * cues are sorted by start at the end.
 */
#include "common/AssText.h"
#include "cues/SubtitleFormats.h"
#include "cues/TextFormats.h"

#include <algorithm>
#include <cctype>

namespace cues {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view start)
{
    // The size is compared first because std::equal reads as many characters of the text as the
    // start has.
    return text.size() >= start.size() && std::equal(start.begin(), start.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

std::string Lower(std::string_view text)
{
    std::string lower(TrimmedText(text));
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The fields of an event line's value; the last takes the rest, commas and all.
std::vector<std::string_view> Fields(std::string_view value, size_t count)
{
    std::vector<std::string_view> fields;
    // With a count of 3, "a,b,c,d" gives "a", "b" and "c,d"; SIZE_MAX splits at every comma.
    // Adding to the size, not subtracting from the count, keeps a count of 0 from wrapping round.
    while (fields.size() + 1 < count) {
        const size_t comma = value.find(',');
        if (comma == std::string_view::npos)
            break;
        fields.push_back(TrimmedText(value.substr(0, comma)));
        value.remove_prefix(comma + 1);
    }
    // At the full count the last field keeps its leading spaces; when the commas run out early it
    // is trimmed like the others. At least one field is therefore returned, even for an empty
    // value.
    fields.push_back(fields.size() + 1 < count ? TrimmedText(value) : value);
    return fields;
}

// "H:MM:SS.cc" in ms.
std::optional<int32_t> AssTime(std::string_view text)
{
    int64_t parts[4] = {};
    int digits[4] = {};
    int part = 0;
    for (char c : TrimmedText(text)) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            // Nine digits a part at most, which keeps the sums far from overflowing.
            if (++digits[part] > 9)
                return std::nullopt;
            parts[part] = parts[part] * 10 + (c - '0');
        } else if ((c == ':' && part < 2) || (c == '.' && part == 2)) {
            // Two colons and then one dot are accepted, so the part never passes 3, the last index
            // of both arrays.
            ++part;
        } else {
            return std::nullopt;
        }
    }
    // The fraction may be left out with its dot, but a dot needs a digit after it.
    if (part < 2 || digits[0] == 0 || digits[1] == 0 || digits[2] == 0 || (part == 3 && digits[3] == 0))
        return std::nullopt;
    // Scaled to thousandths by the digits written: ".5" gives 500, ".05" gives 50 and ".1234" is
    // cut to 123.
    int64_t fraction = parts[3];
    for (int d = digits[3]; d < 3; ++d)
        fraction *= 10;
    for (int d = digits[3]; d > 3; --d)
        fraction /= 10;
    return CueTimeMs(parts[0], parts[1], parts[2], fraction);
}

} // namespace

bool RecognisesAss(std::string_view head)
{
    for (std::string_view line : TextLines(head)) {
        line = TrimmedText(line);
        // The first line that is not blank decides alone.
        if (!line.empty())
            return StartsWithNoCase(line, "[Script Info]");
    }
    return false;
}

TextCues ReadAss(std::string_view text)
{
    TextCues read;
    // The fields of ASS's events as its header names them when a file has no Format line (SSA's
    // "Marked" stands where ASS has "Layer").
    std::vector<std::string> format = {"layer",   "start",   "end",     "style",  "name",
                                       "marginl", "marginr", "marginv", "effect", "text"};
    bool inEvents = false;
    int lineNumber = 0;
    for (std::string_view line : TextLines(text)) {
        // Counted before any line is passed over, so the numbers are those of the file, from 1.
        ++lineNumber;
        line = TrimmedText(line);
        if (line.starts_with('[')) {
            inEvents = StartsWithNoCase(line, "[Events]");
            continue;
        }
        // Must come before the Format check: other sections have Format lines of their own, which
        // would replace the events' field order.
        if (!inEvents)
            continue;
        if (StartsWithNoCase(line, "Format:")) {
            format.clear();
            for (std::string_view field : Fields(line.substr(7), SIZE_MAX))
                format.push_back(Lower(field));
            continue;
        }
        // Comment lines, styles' and pictures' lines are not spoken.
        if (!StartsWithNoCase(line, "Dialogue:"))
            continue;
        const std::vector<std::string_view> fields = Fields(line.substr(9), format.size());
        std::optional<int32_t> start;
        std::string spoken;
        std::string name;
        // A line may have fewer fields than the format names; those missing leave their values
        // unset.
        for (size_t f = 0; f < fields.size() && f < format.size(); ++f) {
            if (format[f] == "start")
                start = AssTime(fields[f]);
            else if (format[f] == "text")
                spoken = films::PlainAssText(fields[f]);
            else if (format[f] == "name" || format[f] == "actor")
                name = std::string(fields[f]);
        }
        // The time is checked before the text, so a line with a bad time is noted even when it has
        // nothing to speak.
        if (!start)
            read.skippedLines.push_back(lineNumber);
        else if (!spoken.empty()) // a drawing alone says nothing
            read.cues.push_back({*start, std::move(spoken), std::move(name), lineNumber});
    }
    // Events are listed in any order; the voice takes them as they fall due.
    std::stable_sort(read.cues.begin(), read.cues.end(),
                     [](const TextCue& a, const TextCue& b) { return a.start < b.start; });
    return read;
}

} // namespace cues
