/*
 * Holds the open file, the source reading it and the single pending cue. Open chooses the source
 * and the reads fill the cue through it. Without a source the reads raise an error, while
 * skipping, parsing and reporting do nothing.
 */
#include "cues/CueReader.h"

#include "platform/rtl/SysUtils.h"

#include <limits>

namespace cues {

CueReader::CueReader()
{
    // Before any file is open, the reading is a timed-line file's with no file.
    const CueSourceClass timedLines = TimedLinesSourceClass();
    sourceName_ = timedLines.name;
    source_ = timedLines.open(file_, {});
}

void CueReader::Open(const std::string& fileName)
{
    awaited_ = false;
    if (source_)
        source_->Close();
    file_.Open(fileName);
    const CueSourceClass kind = RecognisedCueSource(file_.Head(), fileName);
    sourceName_ = kind.name;
    // Emptied before the new source opens: if that raises, no source is left and later reads meet
    // Source's error, not the old file's source.
    source_.reset();
    source_ = kind.open(file_, fileName);
}

CueSource& CueReader::Source() const
{
    if (!source_)
        throw rtl::EInOutError(rtl::IoFileNotOpenForInput);
    return *source_;
}

bool CueReader::ReadCue()
{
    CueSource& source = Source();
    awaited_ = false;
    return source.ReadCue(cue_);
}

bool CueReader::ReadNextCue()
{
    CueSource& source = Source();
    awaited_ = false;
    return source.ReadNextCue(cue_);
}

bool CueReader::ReadInHand(bool next)
{
    if (!Source().NextCueInHand()) {
        // Saved on the first wait only; a repeated call would otherwise save the placeholder over
        // the real cue.
        if (!awaited_)
            beforeAwaited_ = cue_;
        awaited_ = true;
        cue_ = {std::numeric_limits<int32_t>::max(), {}};
        return true;
    }
    // A source that gives no further cue leaves the cue before pending, as ReadCue does.
    if (awaited_)
        cue_ = beforeAwaited_;
    // Either read also clears awaited_, ending the wait.
    return next ? ReadNextCue() : ReadCue();
}

bool CueReader::ReadCueInHand()
{
    return ReadInHand(false);
}

bool CueReader::ReadNextCueInHand()
{
    return ReadInHand(true);
}

void CueReader::SkipCuesBefore(int32_t position)
{
    if (source_)
        source_->SkipTo(position);
}

void CueReader::ParseCue()
{
    if (source_)
        source_->ParseCue(cue_);
}

void CueReader::RaiseSkippedCues()
{
    if (source_)
        source_->RaiseSkippedCues();
}

} // namespace cues
