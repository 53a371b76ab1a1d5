// SAMI ("<SYNC Start=ms><P Class=..>text") and TTML/DFXP/IMSC ("<tt>" with "<p begin=..>"),
// the second read through an XML parser.
#include "cues/SubtitleFormats.h"
#include "cues/TextFormats.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace cues {

namespace {

// Works byte by byte and keeps the length, so an offset found in the lowered copy also holds in
// the original; AttributeOf and ReadSami depend on that.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Runs of blanks made one space, the ends trimmed.
std::string OneSpaced(std::string_view text)
{
    std::string out;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        // Blanks before the first word are not written and a run adds one space, so at most one is
        // left to drop at the end.
        if (!blank)
            out += c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// The value of an attribute inside a tag's text ("sync start=1000 id=x"), quoted or not.
std::string AttributeOf(std::string_view tag, std::string_view name)
{
    // The search runs on the lowered copy, so the name must be given in lower case; the value is
    // cut from the original and keeps its case.
    const std::string lower = Lower(tag);
    for (size_t at = lower.find(name); at != std::string::npos; at = lower.find(name, at + 1)) {
        // A match at 0 is the tag's own name, and one after a letter or digit is the tail of a
        // longer word, as "start" in "restart".
        if (at == 0 || std::isalnum(static_cast<unsigned char>(lower[at - 1])))
            continue;
        size_t value = lower.find_first_not_of(" \t\r\n", at + name.size());
        if (value == std::string::npos || lower[value] != '=')
            continue;
        value = lower.find_first_not_of(" \t\r\n", value + 1);
        if (value == std::string::npos)
            return {};
        // A quoted value runs to the same quote mark and may hold blanks; an unquoted one stops at
        // a blank or ">". Without that end, the rest of the tag is taken.
        const char quote = tag[value] == '"' || tag[value] == '\'' ? tag[value] : '\0';
        const size_t from = quote ? value + 1 : value;
        const size_t end = quote ? tag.find(quote, from) : tag.find_first_of(" \t\r\n>", from);
        return std::string(tag.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
    }
    return {};
}

// The text of a SAMI cue: "<br>" and paragraphs parted by a space, other tags and comments removed, entities decoded.
std::string SamiText(std::string_view markup)
{
    std::string text;
    while (!markup.empty()) {
        // Tested before the general tag, because a comment may hold ">" and would otherwise end
        // there, its remainder being spoken. An unclosed comment drops the rest of the markup.
        if (markup.starts_with("<!--")) {
            const size_t end = markup.find("-->");
            markup.remove_prefix(end == std::string_view::npos ? markup.size() : end + 3);
        } else if (markup.front() == '<') {
            const size_t end = markup.find('>');
            // A line break or a new paragraph parts words; a style's tag does not.
            const std::string tag = Lower(markup.substr(1, 3));
            if (tag.starts_with("br") || tag.starts_with("p") || tag.starts_with("/p"))
                text += ' ';
            markup.remove_prefix(end == std::string_view::npos ? markup.size() : end + 1);
        } else {
            text += markup.front();
            markup.remove_prefix(1);
        }
    }
    // Spaces are squeezed again after PlainCueText, since taking out tags and decoding entities
    // can leave new blanks.
    return OneSpaced(PlainCueText(OneSpaced(text)));
}

// A TTML time expression in ms: a clock time ("01:02:03.5", "01:02:03:12" with frames) or an
// offset ("12.5s", "500ms", "2m", "1h", "90f", "1000t"); none when it is neither.
std::optional<double> TtmlTime(std::string_view text, double frameRate, double tickRate)
{
    const std::string value(TrimmedText(text));
    if (value.empty())
        return std::nullopt;
    // Two colons or more mean a clock time; "02:03" falls through to the offset branch, where
    // ":03" is no known unit, and gives none.
    if (std::count(value.begin(), value.end(), ':') >= 2) {
        double parts[4] = {};
        int count = 0;
        size_t at = 0;
        while (count < 4 && at <= value.size()) {
            const size_t end = value.find(':', at);
            const std::string part = value.substr(at, end == std::string::npos ? std::string::npos : end - at);
            char* stop = nullptr;
            parts[count++] = std::strtod(part.c_str(), &stop);
            // An empty field, trailing characters or a minus sign refuse the whole time, so
            // "01::03" gives none.
            if (part.empty() || *stop != '\0' || parts[count - 1] < 0)
                return std::nullopt;
            if (end == std::string::npos)
                break;
            at = end + 1;
        }
        if (count < 3)
            return std::nullopt;
        // Both "01:02:03.5" and "01:02:03:12" at 24 frames a second come to 3723.5 s, returned as
        // 3723500.
        return ((parts[0] * 60 + parts[1]) * 60 + parts[2] + (count == 4 ? parts[3] / frameRate : 0)) * 1000;
    }
    char* stop = nullptr;
    const double number = std::strtod(value.c_str(), &stop);
    // What strtod left unread must be exactly one unit: "12.5s" gives 12500 and "90f" at 30 frames
    // a second gives 3000, while a bare "12" gives none.
    const std::string_view unit(stop);
    if (stop == value.c_str() || number < 0)
        return std::nullopt;
    if (unit == "h")
        return number * 3600000;
    if (unit == "m")
        return number * 60000;
    if (unit == "s")
        return number * 1000;
    if (unit == "ms")
        return number;
    if (unit == "f")
        return number * 1000 / frameRate;
    if (unit == "t")
        return number * 1000 / tickRate;
    return std::nullopt;
}

QString TtmlParameter(const QXmlStreamAttributes& attributes, const char* name)
{
    for (const QXmlStreamAttribute& attribute : attributes)
        if (attribute.name() == QLatin1String(name))
            return attribute.value().toString();
    return {};
}

} // namespace

bool RecognisesSami(std::string_view head)
{
    return Lower(TrimmedText(head).substr(0, 5)) == "<sami";
}

TextCues ReadSami(std::string_view text)
{
    TextCues read;
    const std::string lower = Lower(text);
    // Cues are in the body; the head's style sheet and comments are not.
    size_t at = lower.find("<body");
    std::string language; // the first paragraph class met: one language is spoken
    // Here npos can come just from a file without "<body", which is then searched from its start.
    // Later a next of npos equals bodyEnd, and each path through the loop breaks on that before
    // coming back here.
    while ((at = lower.find("<sync", at == std::string::npos ? 0 : at)) != std::string::npos) {
        const size_t tagEnd = lower.find('>', at);
        if (tagEnd == std::string::npos)
            break;
        const std::string start = AttributeOf(text.substr(at + 1, tagEnd - at - 1), "start");
        size_t next = lower.find("<sync", tagEnd);
        const size_t bodyEnd = lower.find("</body", tagEnd);
        // As npos is the largest size_t, min picks whichever tag comes first, or the end of the
        // text when neither follows.
        next = std::min(next, bodyEnd);
        const std::string_view body = text.substr(tagEnd + 1, next == std::string::npos ? std::string_view::npos
                                                                                        : next - tagEnd - 1);
        at = next;
        const int line = static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(tagEnd), '\n')) + 1;
        char* stop = nullptr;
        const long long ms = std::strtoll(start.c_str(), &stop, 10);
        // The whole value must be a number, so "1000ms" is skipped; strtoll stops at its largest
        // value on overflow, which the INT32_MAX test then refuses.
        if (start.empty() || *stop != '\0' || ms < 0 || ms > INT32_MAX) {
            read.skippedLines.push_back(line);
            if (next == bodyEnd)
                break;
            continue;
        }
        // A paragraph of another class is another language's.
        const size_t paragraph = Lower(body).find("<p");
        if (paragraph != std::string::npos) {
            const std::string_view tag = body.substr(paragraph + 1, body.find('>', paragraph) - paragraph - 1);
            const std::string className = Lower(AttributeOf(tag, "class"));
            // With "ENCC" met first, a later paragraph of class "CSCC" is passed over without
            // being listed as skipped. A cue with no "<p" at all is not asked for its class.
            if (language.empty())
                language = className;
            if (className != language) {
                if (next == bodyEnd)
                    break;
                continue;
            }
        }
        std::string spoken = SamiText(body);
        // "&nbsp;" alone clears the cue before: nothing to say.
        if (!spoken.empty())
            read.cues.push_back({static_cast<int32_t>(ms), std::move(spoken), {}, line});
        if (next == bodyEnd)
            break;
    }
    return read;
}

bool RecognisesTtml(std::string_view head)
{
    // Read as text already decoded: an encoding the declaration names is no longer the bytes'.
    QXmlStreamReader xml(QString::fromUtf8(head.data(), static_cast<qsizetype>(head.size())));
    // The root element decides, after any declaration or comments. A parse error also makes
    // atEnd() true, so text that is not XML ends the loop.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement)
            return xml.name() == QLatin1String("tt");
    }
    return false;
}

TextCues ReadTtml(std::string_view text)
{
    TextCues read;
    QXmlStreamReader xml(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    double frameRate = 30;
    double tickRate = 1;
    // The begin of each open element, timed from its parent's; a paragraph's text as it grows.
    std::vector<double> begins = {0};
    // Counts depth rather than a yes or no, so that a paragraph nested in another adds its text to
    // the outer one's cue.
    int inParagraph = 0;
    int skipped = 0; // inside metadata, head or the like
    std::string spoken;
    double paragraphBegin = 0;
    int paragraphLine = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QXmlStreamAttributes attributes = xml.attributes();
            const QStringView name = xml.name();
            if (name == QLatin1String("tt")) {
                if (const double rate = TtmlParameter(attributes, "frameRate").toDouble(); rate > 0)
                    frameRate = rate;
                const double ticks = TtmlParameter(attributes, "tickRate").toDouble();
                // Without a usable tickRate, a tick is one frame if the file names a frame rate,
                // else one second: with frameRate 25 alone, "50t" is 2000 ms.
                tickRate = ticks > 0 ? ticks : TtmlParameter(attributes, "frameRate").isEmpty() ? 1 : frameRate;
            }
            // Once inside a skipped element, each child's opening adds one and its end takes one
            // off, so the count is back at 0 just when the outermost skipped element closes.
            if (skipped || name == QLatin1String("head") || name == QLatin1String("metadata"))
                ++skipped;
            const std::string begin = attributes.value(QLatin1String("begin")).toString().toStdString();
            const auto offset = TtmlTime(begin, frameRate, tickRate);
            // A div at "10s" holding a paragraph at "2s" gives 12000; an element without a
            // readable begin takes its parent's. The push comes before the skip test because the
            // end of each element pops, skipped or not. The initial 0 keeps back() valid for the
            // root.
            begins.push_back(begins.back() + offset.value_or(0));
            if (skipped)
                continue;
            if (name == QLatin1String("p")) {
                ++inParagraph;
                if (inParagraph == 1) {
                    spoken.clear();
                    paragraphBegin = begins.back();
                    paragraphLine = static_cast<int>(xml.lineNumber());
                    // An inherited begin is not enough: a paragraph without a readable one of its
                    // own is listed as skipped and makes no cue.
                    if (!offset)
                        read.skippedLines.push_back(paragraphLine);
                }
            } else if (name == QLatin1String("br") && inParagraph) {
                spoken += ' ';
            }
        } else if (token == QXmlStreamReader::EndElement) {
            begins.pop_back();
            if (skipped) {
                --skipped;
                continue;
            }
            if (xml.name() == QLatin1String("p") && inParagraph && --inParagraph == 0) {
                std::string words = OneSpaced(spoken);
                const bool timed = read.skippedLines.empty() || read.skippedLines.back() != paragraphLine;
                if (timed && !words.empty() && paragraphBegin <= INT32_MAX)
                    read.cues.push_back(
                        {static_cast<int32_t>(std::lround(paragraphBegin)), std::move(words), {}, paragraphLine});
            }
        } else if (token == QXmlStreamReader::Characters && inParagraph && !skipped) {
            // The parser hands over a paragraph's text in pieces, parted by spans and breaks, so
            // it is appended here and spaced at the paragraph's end.
            spoken += xml.text().toString().toStdString();
        }
    }
    // Begins added up from nested elements need not rise in document order. The stable sort keeps
    // cues of the same start in the order the file has them.
    std::stable_sort(read.cues.begin(), read.cues.end(),
                     [](const TextCue& a, const TextCue& b) { return a.start < b.start; });
    return read;
}

} // namespace cues
