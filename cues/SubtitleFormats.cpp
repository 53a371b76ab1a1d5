/*
 * Turns a cue's time line and text lines into milliseconds and plain text for the voice. A time
 * line is cut at its arrow, both halves go through ParseCueTimestamp, and CueTimeMs checks and
 * adds up the fields. A text line is read once from left to right: markup is dropped, entities are
 * decoded, other bytes are copied, and the result is trimmed. The small parsers take what they
 * accept off the front of the caller's view, so the next step goes on from there.
 */
#include "cues/SubtitleFormats.h"

#include <QString>

#include <array>
#include <cctype>

namespace cues {

namespace {

constexpr std::string_view TimeArrow = "-->";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Takes the digits at the front of 'text'; none when there are none or too many to matter.
std::optional<int64_t> TakeNumber(std::string_view& text, size_t maxDigits)
{
    size_t n = 0;
    int64_t value = 0;
    while (n < text.size() && std::isdigit(static_cast<unsigned char>(text[n]))) {
        // A number that is too long fails as a whole instead of being cut: with a limit of 2,
        // "123" gives none, not 12, and the view keeps its digits.
        if (n == maxDigits)
            return std::nullopt;
        value = value * 10 + (text[n] - '0');
        ++n;
    }
    if (n == 0)
        return std::nullopt;
    text.remove_prefix(n);
    return value;
}

// On false the view is unchanged, so ParseCueTimestamp can look for a colon first and then for the
// fraction's mark in the same place.
bool TakeChar(std::string_view& text, std::string_view accepted)
{
    if (text.empty() || accepted.find(text.front()) == std::string_view::npos)
        return false;
    text.remove_prefix(1);
    return true;
}

struct Entity {
    std::string_view name;
    std::string_view text;
};

// Non-breaking space becomes a plain one: the same byte in UTF-8 and in Windows-1250 files.
constexpr std::array<Entity, 8> Entities{{{"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"nbsp", " "},
    {"quot", "\""}, {"apos", "'"}, {"lrm", ""}, {"rlm", ""}}};

// The text of the entity at the front of 'text' (which starts with "&"), and its length; none
// for an ampersand that starts no entity. The text formats' lines are UTF-8, and so is what a
// numeric entity gives.
std::optional<std::pair<std::string, size_t>> EntityAt(std::string_view text)
{
    const size_t semicolon = text.find(';');
    // Keeps a plain ampersand from being paired with a semicolon far along the line. The longest
    // code point still fits: in "&#x10FFFF;" the semicolon is at 9.
    if (semicolon == std::string_view::npos || semicolon > 10)
        return std::nullopt;
    const std::string_view name = text.substr(1, semicolon - 1);
    for (const Entity& entity : Entities)
        if (name == entity.name)
            return std::pair{std::string(entity.text), semicolon + 1};
    if (name.size() < 2 || name[0] != '#')
        return std::nullopt;
    // "&#x41;" is read as 4 * 16 + 1 = 65 and "&#65;" as 6 * 10 + 5 = 65, both "A".
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty())
        return std::nullopt;
    unsigned code = 0;
    for (char c : digits) {
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
            : hex && std::isxdigit(static_cast<unsigned char>(c))
            ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
            : -1;
        if (digit < 0)
            return std::nullopt;
        code = code * (hex ? 16 : 10) + static_cast<unsigned>(digit);
        // Tested after each digit, so the value is small enough for the next multiplication and a
        // long run of digits cannot wrap round to a valid code.
        if (code > 0x10FFFF)
            return std::nullopt;
    }
    // Control codes become a space, so the words on either side of "&#10;" stay apart.
    if (code < 32 || (code >= 0x7F && code < 0xA0))
        return std::pair{std::string(" "), semicolon + 1};
    if (code >= 0xD800 && code < 0xE000)
        return std::nullopt; // half of a UTF-16 pair is no character
    const char32_t character = code;
    return std::pair{QString::fromUcs4(&character, 1).toStdString(), semicolon + 1};
}

// The length of the tag or override at the front of 'text', or 0 when "<" or "{" starts none:
// "a < b" and "{smile}" stay as they are.
size_t MarkupLengthAt(std::string_view text, bool anyTag)
{
    // Comes before the length test below, because here even a lone "<" at the end of the line
    // counts as a tag.
    if (anyTag && !text.empty() && text[0] == '<') {
        const size_t close = text.find('>');
        return close == std::string_view::npos ? text.size() : close + 1;
    }
    if (text.size() < 3)
        return 0;
    if (text[0] == '<') {
        const unsigned char next = static_cast<unsigned char>(text[1]);
        // Digits count as well, for inner timestamps such as "<00:01.000>". "I <3 you" still keeps
        // its text, as no ">" follows.
        if (next != '/' && !std::isalnum(next))
            return 0;
        const size_t close = text.find('>');
        return close == std::string_view::npos ? 0 : close + 1;
    }
    if (text[0] == '{' && text[1] == '\\') {
        const size_t close = text.find('}');
        return close == std::string_view::npos ? 0 : close + 1;
    }
    return 0;
}

// Decoded text goes straight to the result and is not scanned again, so "&lt;i&gt;" comes out as
// the characters "<i>" and is not removed as a tag.
std::string PlainText(std::string_view line, bool anyTag)
{
    std::string text;
    text.reserve(line.size());
    while (!line.empty()) {
        if (const size_t markup = MarkupLengthAt(line, anyTag)) {
            line.remove_prefix(markup);
            continue;
        }
        if (line.front() == '&') {
            if (const auto entity = EntityAt(line)) {
                text += entity->first;
                line.remove_prefix(entity->second);
                continue;
            }
        }
        text += line.front();
        line.remove_prefix(1);
    }
    // Trimmed last, since removed tags and decoded spaces can leave blanks at the ends: "<i>
    // Hi</i>" is " Hi" before this.
    return std::string(TrimmedText(text));
}

} // namespace

// The result points into the caller's text and is valid only as long as that text is; a text of
// blanks alone gives an empty view.
std::string_view TrimmedText(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// "1:02:03,5" gives the parts 1, 2 and 3 and the fraction "5", read as 500, so the result is
// 3723500. The whole text must be the time: blanks around it or characters after it make it fail.
std::optional<int32_t> ParseCueTimestamp(std::string_view text)
{
    // Up to three numbers before the fraction: hours, minutes, seconds; hours may be missing.
    std::array<int64_t, 3> parts{};
    size_t count = 0;
    for (;;) {
        // Nine digits for the first number keep the sum in CueTimeMs well inside 64 bits; the
        // later fields take one or two.
        const auto number = TakeNumber(text, count == 0 ? 9 : 2);
        if (!number)
            return std::nullopt;
        parts[count++] = *number;
        if (count == 3 || !TakeChar(text, ":"))
            break;
    }
    if (count < 2 || !TakeChar(text, ",."))
        return std::nullopt;
    const std::string_view fraction = text;
    if (fraction.empty() || fraction.size() > 3)
        return std::nullopt;
    int64_t ms = 0;
    for (size_t i = 0; i < 3; ++i) {
        // Missing digits count as zeros on the right: ",5" is 500 ms and ",05" is 50 ms.
        const char c = i < fraction.size() ? fraction[i] : '0';
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        ms = ms * 10 + (c - '0');
    }
    // The last two numbers are minutes and seconds whether or not hours came first: "02:03.500"
    // has a count of 2, so they are parts 0 and 1.
    return CueTimeMs(count == 3 ? parts[0] : 0, parts[count - 2], parts[count - 1], ms);
}

std::optional<int32_t> CueTimeMs(int64_t hours, int64_t minutes, int64_t seconds, int64_t ms)
{
    if (minutes > 59 || seconds > 59)
        return std::nullopt;
    const int64_t total = ((hours * 60 + minutes) * 60 + seconds) * 1000 + ms;
    // The sum is made in 64 bits so that this test sees the true value; the latest time that fits
    // is 596:31:23.647.
    if (total > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(total);
}

bool IsCueTimeLine(std::string_view line)
{
    return line.find(TimeArrow) != std::string_view::npos;
}

std::optional<int32_t> ParseCueTimeLine(std::string_view line)
{
    const size_t arrow = line.find(TimeArrow);
    if (arrow == std::string_view::npos)
        return std::nullopt;
    const auto start = ParseCueTimestamp(TrimmedText(line.substr(0, arrow)));
    std::string_view rest = TrimmedText(line.substr(arrow + TimeArrow.size()));
    // The end time stops at the first blank, so "00:04.000 line:0" gives "00:04.000". It is parsed
    // only to prove the line well formed, and its value is dropped.
    const std::string_view end = rest.substr(0, rest.find_first_of(" \t"));
    if (!start || !ParseCueTimestamp(end))
        return std::nullopt;
    return start;
}

std::string PlainCueText(std::string_view line)
{
    return PlainText(line, false);
}

std::string WebVttCueText(std::string_view line)
{
    return PlainText(line, true);
}

} // namespace cues
