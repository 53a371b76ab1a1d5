#include "cues/CueReader.h"

#include "cues/CueBlockReader.h"
#include "ui/Unit1.h"

namespace cues {

namespace {

TSubtitleFormat format = TSubtitleFormat::TimedLines;
CueBlockReader blocks(ui::Subtitles);

bool ReadsBlocks()
{
    return format != TSubtitleFormat::TimedLines;
}

} // namespace

void OpenSubtitles(const std::string& fileName)
{
    ui::Subtitles.Open(fileName);
    format = DetectSubtitleFormat(ui::Subtitles.Head());
    blocks.Restart(format);
}

TSubtitleFormat SubtitlesFormat()
{
    return format;
}

bool ReadCue()
{
    if (ReadsBlocks())
        return blocks.ReadCue(ui::PendingCue);
    ui::Subtitles.ReadLine(ui::PendingCue.Text);
    return true;
}

bool ReadNextCue()
{
    if (ReadsBlocks())
        return blocks.ReadCue(ui::PendingCue);
    // The last cue needs no line after it to be spoken; at the end there is nothing to read on.
    if (ui::Subtitles.Eof())
        return false;
    ui::Subtitles.ReadLine(ui::PendingCue.Text);
    // One empty line closing the file is its end, not a cue.
    return !(ui::PendingCue.Text.empty() && ui::Subtitles.Eof());
}

void ParseCue()
{
    if (!ReadsBlocks())
        ParseCueLine();
}

void RaiseSkippedCues()
{
    blocks.RaiseSkippedBlocks();
}

} // namespace cues
