#include "cues/CueSource.h"

#include "cues/TextEncoding.h"
#include "cues/TextFormats.h"
#include "films/FilmCueSource.h"
#include "films/PictureFileCueSource.h"
#include "platform/rtl/SysUtils.h"

#include <cctype>
#include <climits>
#include <mutex>
#include <utility>
#include <vector>

namespace cues {

namespace {

const char* const EmptyFile = "Soubor je prázdný";
const char* const NoSubtitles = "Soubor není ve formátu titulků, který Kavenor čte: časované řádky (HH:MM:SS:text), "
                                "SubRip, WebVTT, ASS/SSA, MicroDVD, MPL2, SubViewer, SAMI, TTML nebo film s titulky";

// A line at a time, its time prefix parsed apart.
class TimedLinesSource final : public CueSource {
public:
    explicit TimedLinesSource(SubtitleFile& file) : file_(file) {}

    bool ReadCue(TPendingCue& cue) override
    {
        file_.ReadLine(cue.Text);
        return true;
    }

    bool ReadNextCue(TPendingCue& cue) override
    {
        // The last cue needs no line after it to be spoken; at the end there is nothing to read on.
        if (file_.Eof())
            return false;
        file_.ReadLine(cue.Text);
        // One empty line closing the file is its end, not a cue.
        return !(cue.Text.empty() && file_.Eof());
    }

    void ParseCue(TPendingCue& cue) override { ParseCueLine(cue); }

private:
    SubtitleFile& file_;
};

// A format read whole, its text made UTF-8: its cues in the order they fall due.
class TextCueSource final : public CueSource {
public:
    TextCueSource(SubtitleFile& file, const TextFormat& format) : read_(format.read(Utf8Text(file.ReadRest())))
    {
    }

    bool ReadCue(TPendingCue& cue) override
    {
        if (next_ == read_.cues.size()) {
            passedLine_ = INT_MAX;
            return false;
        }
        TextCue& read = read_.cues[next_++];
        cue = {read.start, std::move(read.text)};
        passedLine_ = read.line;
        return true;
    }

    void RaiseSkippedCues() override
    {
        if (!read_.note.empty())
            throw rtl::EConvertError(std::exchange(read_.note, {}));
        // Told once the reading has passed them.
        std::vector<int> lines;
        std::erase_if(read_.skippedLines, [&](int line) {
            if (line > passedLine_)
                return false;
            lines.push_back(line);
            return true;
        });
        if (lines.empty())
            return;
        std::string numbers;
        for (int line : lines)
            numbers += (numbers.empty() ? "" : ", ") + std::to_string(line);
        throw rtl::EConvertError(lines.size() == 1
                ? "Titulek na řádku " + numbers + " nemá platný čas a byl vynechán"
                : "Titulky na řádcích " + numbers + " nemají platný čas a byly vynechány");
    }

private:
    TextCues read_;
    size_t next_ = 0;
    int passedLine_ = 0; // the line of the cue read last
};

CueSourceClass TextClass(const TextFormat& format)
{
    return {std::string(format.name),
            [&format](std::string_view head, const std::string&) { return format.recognises(Utf8Text(head)); },
            [&format](SubtitleFile& file, const std::string&) -> std::unique_ptr<CueSource> {
                return std::make_unique<TextCueSource>(file, format);
            }};
}

// Whether the line has a timed line's shape: its three time fields convert, or it starts with
// three numbers of one or two digits apart ("1:02:03:", which then fails as before).
bool IsTimedLine(std::string_view line)
{
    TPendingCue cue{0, std::string(line)};
    try {
        ParseCueLine(cue);
        return true;
    } catch (const rtl::EConvertError&) {
    }
    size_t at = !line.empty() && (line[0] == ' ' || line[0] == '+' || line[0] == '-') ? 1 : 0;
    for (int field = 0; field < 3; ++field) {
        size_t digits = 0;
        while (at < line.size() && digits < 2 && std::isdigit(static_cast<unsigned char>(line[at]))) {
            ++at;
            ++digits;
        }
        if (digits == 0)
            return false;
        if (field < 2 && (at == line.size() || std::isdigit(static_cast<unsigned char>(line[at++]))))
            return false;
    }
    return true;
}

// A file of timed lines: its first line of text (after a byte-order mark, which then fails it
// as before) and at least half of the lines after it have the timed line's shape, lines as the
// line reader takes them. Prose, a table or a binary file has not.
bool HasTimedLineShape(std::string_view head)
{
    if (head.starts_with("\xEF\xBB\xBF"))
        head.remove_prefix(3);
    size_t seen = 0;
    size_t timed = 0;
    size_t at = 0;
    while (seen < 20 && at < head.size()) {
        const size_t end = head.find('\n', at);
        if (end == std::string_view::npos && seen > 0)
            break; // the head may cut its last line short
        std::string line(head.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        at = end == std::string_view::npos ? head.size() : end + 1;
        std::erase(line, '\r');
        if (line.empty())
            continue;
        const bool isTimed = IsTimedLine(line);
        if (seen == 0 && !isTimed)
            return false;
        ++seen;
        timed += isTimed;
    }
    return seen > 0 && timed * 2 >= seen;
}

CueSourceClass TimedLinesClass()
{
    return {std::string(kTimedLines), [](std::string_view head, const std::string&) { return HasTimedLineShape(head); },
            [](SubtitleFile& file, const std::string&) -> std::unique_ptr<CueSource> {
                return std::make_unique<TimedLinesSource>(file);
            }};
}

std::mutex registryMutex;

std::vector<CueSourceClass>& Classes()
{
    static std::vector<CueSourceClass> classes = [] {
        std::vector<CueSourceClass> known = {TimedLinesClass()};
        // The first of the text formats is asked first.
        for (auto format = TextFormats().rbegin(); format != TextFormats().rend(); ++format)
            known.push_back(TextClass(*format));
        known.push_back(films::FilmTrackClass());
        known.push_back(films::PictureFileClass());
        return known;
    }();
    return classes;
}

} // namespace

void RegisterCueSource(CueSourceClass source)
{
    std::lock_guard lock(registryMutex);
    for (CueSourceClass& known : Classes()) {
        if (known.name == source.name) {
            known = std::move(source);
            return;
        }
    }
    Classes().push_back(std::move(source));
}

void UnregisterCueSource(const std::string& name)
{
    std::lock_guard lock(registryMutex);
    std::erase_if(Classes(), [&](const CueSourceClass& known) { return known.name == name; });
}

CueSourceClass RecognisedCueSource(std::string_view head, const std::string& fileName)
{
    {
        std::lock_guard lock(registryMutex);
        const std::vector<CueSourceClass>& classes = Classes();
        for (auto known = classes.rbegin(); known != classes.rend(); ++known)
            if (known->recognises(head, fileName))
                return *known;
    }
    return {std::string(kNoFormat), [](std::string_view, const std::string&) { return true; },
            [](SubtitleFile& file, const std::string&) -> std::unique_ptr<CueSource> {
                if (!file.Head().empty())
                    throw rtl::EConvertError(NoSubtitles);
                // A file whose first bytes could not be read is read as before, meeting the
                // error where it stands.
                try {
                    if (file.Eof())
                        throw rtl::EConvertError(EmptyFile);
                } catch (const rtl::EInOutError&) {
                }
                return std::make_unique<TimedLinesSource>(file);
            }};
}

CueSourceClass TimedLinesSourceClass()
{
    return TimedLinesClass();
}

} // namespace cues
