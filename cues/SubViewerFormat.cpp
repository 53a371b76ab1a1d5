// SubViewer 2 ("00:00:01.00,00:00:04.00" above the text, "[br]" between its lines) and
// SubViewer 1 ("[00:00:01]" above each line, "|" between its lines).
#include "cues/SubtitleFormats.h"
#include "cues/TextFormats.h"

#include <cctype>

namespace cues {

namespace {

bool IsDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// "HH:MM:SS" at the text's start, then the hundredths after ".", when 'fraction' is asked for.
std::optional<int32_t> ClockTime(std::string_view text, bool fraction)
{
    const std::string_view form = fraction ? "00:00:00.00" : "00:00:00";
    if (text.size() < form.size())
        return std::nullopt;
    for (size_t i = 0; i < form.size(); ++i)
        if (form[i] == '0' ? !IsDigit(text[i]) : text[i] != form[i])
            return std::nullopt;
    const auto number = [&](size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
    if (number(3) > 59 || number(6) > 59)
        return std::nullopt;
    return ((number(0) * 60 + number(3)) * 60 + number(6)) * 1000 + (fraction ? number(9) * 10 : 0);
}

// SubViewer 2's time line: "start,end".
std::optional<int32_t> SubViewer2Time(std::string_view line)
{
    line = TrimmedText(line);
    if (line.size() != 23 || line[11] != ',' || !ClockTime(line.substr(12), true))
        return std::nullopt;
    return ClockTime(line, true);
}

// SubViewer 1's time line: "[HH:MM:SS]".
std::optional<int32_t> SubViewer1Time(std::string_view line)
{
    line = TrimmedText(line);
    if (line.size() != 10 || line.front() != '[' || line.back() != ']')
        return std::nullopt;
    return ClockTime(line.substr(1), false);
}

std::string Replaced(std::string_view text, std::string_view from, std::string_view to)
{
    std::string out;
    for (size_t at; (at = text.find(from)) != std::string_view::npos; text.remove_prefix(at + from.size()))
        out.append(text.substr(0, at)).append(to);
    return out.append(text);
}

std::string SpokenLine(std::string_view line)
{
    return PlainCueText(Replaced(Replaced(line, "[br]", " "), "|", " "));
}

// Version 1 starts its cues with "**START SCRIPT**", after a short header ("[TITLE]" and its
// value...), or with its first time line.
bool IsSubViewer1(std::string_view head)
{
    size_t seen = 0;
    for (std::string_view line : TextLines(head)) {
        line = TrimmedText(line);
        if (line.empty())
            continue;
        if (line == "**START SCRIPT**" || SubViewer1Time(line))
            return true;
        if (++seen == 20)
            break;
    }
    return false;
}

} // namespace

bool RecognisesSubViewer(std::string_view head)
{
    if (IsSubViewer1(head))
        return true;
    for (std::string_view line : TextLines(head)) {
        line = TrimmedText(line);
        if (!line.empty())
            return line == "[INFORMATION]" || SubViewer2Time(line);
    }
    return false;
}

TextCues ReadSubViewer(std::string_view text)
{
    TextCues read;
    const bool first = IsSubViewer1(text);
    const std::vector<std::string_view> lines = TextLines(text);
    for (size_t at = 0; at < lines.size(); ++at) {
        const auto start = first ? SubViewer1Time(lines[at]) : SubViewer2Time(lines[at]);
        if (!start)
            continue;
        const int line = static_cast<int>(at) + 1;
        std::string spoken;
        // Version 1 has one line of text, empty where the cue before is cleared; version 2 has
        // its text lines up to a blank one.
        while (at + 1 < lines.size() && !TrimmedText(lines[at + 1]).empty() && !lines[at + 1].starts_with("**") &&
               !(first ? SubViewer1Time(lines[at + 1]) : SubViewer2Time(lines[at + 1]))) {
            const std::string plain = SpokenLine(lines[++at]);
            if (!plain.empty())
                spoken += (spoken.empty() ? "" : " ") + plain;
            if (first)
                break;
        }
        if (!(first && spoken.empty()))
            read.cues.push_back({*start, std::move(spoken), {}, line});
    }
    return read;
}

} // namespace cues
