#include "cues/CueReader.h"

#include "common/FilmFormat.h"
#include "common/Languages.h"
#include "cues/CueBlockReader.h"
#include "media/Media.h"
#include "platform/rtl/SysUtils.h"
#include "ui/Unit1.h"

#include <limits>

namespace cues {

namespace {

TSubtitleFormat format = TSubtitleFormat::TimedLines;
CueBlockReader blocks(ui::Subtitles);
// The film being read; none while the subtitles are a file of text, nor after a film failed to open.
std::unique_ptr<films::FilmCues> film;
// While the pending cue is awaited: the cue it stood for before.
bool awaited = false;
TPendingCue beforeAwaited;

films::FilmCues& Film()
{
    if (!film)
        throw rtl::EInOutError(rtl::IoFileNotOpenForInput);
    return *film;
}

bool ReadsBlocks()
{
    return format != TSubtitleFormat::TimedLines;
}

bool ReadFilmCue()
{
    awaited = false;
    return Film().ReadCue(ui::PendingCue);
}

bool ReadFilmCueInHand()
{
    if (!Film().NextCueInHand()) {
        if (!awaited)
            beforeAwaited = ui::PendingCue;
        awaited = true;
        ui::PendingCue = {std::numeric_limits<int32_t>::max(), {}};
        return true;
    }
    // A track that gives no further cue leaves the cue before pending, as ReadCue does.
    if (awaited)
        ui::PendingCue = beforeAwaited;
    return ReadFilmCue();
}

} // namespace

void OpenSubtitles(const std::string& fileName)
{
    film.reset();
    awaited = false;
    ui::Subtitles.Open(fileName);
    // A file named as a film that is none is told so, not read as lines of text.
    if (films::LooksLikeFilm(ui::Subtitles.Head()) || films::NamedLikeFilm(fileName)) {
        format = TSubtitleFormat::Film;
        film = media::Loaded().OpenFilm(films::FilmInFile(ui::Subtitles.Descriptor()), languages::DesktopPrimaryLanguage());
        return;
    }
    format = DetectSubtitleFormat(ui::Subtitles.Head());
    blocks.Restart(format);
}

TSubtitleFormat SubtitlesFormat()
{
    return format;
}

bool ReadCue()
{
    if (format == TSubtitleFormat::Film)
        return ReadFilmCue();
    if (ReadsBlocks())
        return blocks.ReadCue(ui::PendingCue);
    ui::Subtitles.ReadLine(ui::PendingCue.Text);
    return true;
}

bool ReadNextCue()
{
    if (format == TSubtitleFormat::Film)
        return ReadFilmCue();
    if (ReadsBlocks())
        return blocks.ReadCue(ui::PendingCue);
    // The last cue needs no line after it to be spoken; at the end there is nothing to read on.
    if (ui::Subtitles.Eof())
        return false;
    ui::Subtitles.ReadLine(ui::PendingCue.Text);
    // One empty line closing the file is its end, not a cue.
    return !(ui::PendingCue.Text.empty() && ui::Subtitles.Eof());
}

bool ReadCueInHand()
{
    return format == TSubtitleFormat::Film ? ReadFilmCueInHand() : ReadCue();
}

bool ReadNextCueInHand()
{
    return format == TSubtitleFormat::Film ? ReadFilmCueInHand() : ReadNextCue();
}

bool CueAwaited()
{
    return awaited;
}

void TakeAwaitedCue()
{
    if (!awaited)
        return;
    ui::PendingCue = beforeAwaited;
    ReadFilmCue();
}

void SkipCuesBefore(int32_t position)
{
    if (format == TSubtitleFormat::Film && film)
        film->SkipTo(position);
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
