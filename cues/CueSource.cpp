#include "cues/CueSource.h"

#include "cues/CueBlockReader.h"
#include "cues/SubtitleFormats.h"
#include "films/FilmCueSource.h"
#include "films/PictureFileCueSource.h"

#include <mutex>
#include <vector>

namespace cues {

namespace {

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

// SubRip and WebVTT: a cue block at a time, read parsed.
class CueBlockSource final : public CueSource {
public:
    CueBlockSource(SubtitleFile& file, TSubtitleFormat format) : blocks_(file) { blocks_.Restart(format); }

    bool ReadCue(TPendingCue& cue) override { return blocks_.ReadCue(cue); }
    void RaiseSkippedCues() override { blocks_.RaiseSkippedBlocks(); }

private:
    CueBlockReader blocks_;
};

CueSourceClass CueBlockClass(std::string_view name, TSubtitleFormat format)
{
    return {std::string(name),
            [format](std::string_view head, const std::string&) { return DetectSubtitleFormat(head) == format; },
            [format](SubtitleFile& file, const std::string&) -> std::unique_ptr<CueSource> {
                return std::make_unique<CueBlockSource>(file, format);
            }};
}

std::mutex registryMutex;

std::vector<CueSourceClass>& Classes()
{
    static std::vector<CueSourceClass> classes = {CueBlockClass(kSubRip, TSubtitleFormat::SubRip),
        CueBlockClass(kWebVtt, TSubtitleFormat::WebVtt), films::FilmTrackClass(), films::PictureFileClass()};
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
    return {std::string(kTimedLines), [](std::string_view, const std::string&) { return true; },
            [](SubtitleFile& file, const std::string&) -> std::unique_ptr<CueSource> {
                return std::make_unique<TimedLinesSource>(file);
            }};
}

} // namespace cues
