// The reading of one subtitle file, whatever its format: the open file, the source its format
// calls for and the one cue in memory, the pending cue. Forward only; opening a file again
// starts it over.
#pragma once

#include "cues/CueSource.h"
#include "cues/PendingCue.h"
#include "cues/SubtitleFile.h"

#include <cstdint>
#include <memory>
#include <string>

namespace cues {

class CueReader {
public:
    CueReader();
    CueReader(const CueReader&) = delete;
    CueReader& operator=(const CueReader&) = delete;

    // Gives up the file read before, then opens the named one and the source that its first
    // bytes (and a film's name) call for. Raises EInOutError when the file does not open (the
    // reading then meets a closed file) and the source's error when its source does not open
    // (every read then raises the error of a file not open).
    void Open(const std::string& fileName);
    // The name of the open file's source class (kTimedLines before any file is open).
    const std::string& SourceName() const { return sourceName_; }

    // Reads the next cue into the pending cue: a timed line's raw text, for ParseCue, or a whole
    // cue. False only when a source with an end of its own has no cue left; the pending cue is
    // then unchanged.
    bool ReadCue();
    // The tick's read: false, with nothing read, once the file holds no further cue.
    bool ReadNextCue();
    // The window's reads, as ReadCue and ReadNextCue, except that they never wait for a cue
    // still being read (a picture track's cues are recognised on a thread of their own): the
    // pending cue is then awaited, due never, and true is returned. The next of these reads
    // takes the cue up once it is in hand; false when the source has ended instead, the
    // pending cue being again the one before.
    bool ReadCueInHand();
    bool ReadNextCueInHand();
    // Whether the pending cue stands for a cue that is still being read.
    bool CueAwaited() const { return awaited_; }
    // Lets the reading jump ahead to the cues due at the position, where its source can: a film
    // seeks there instead of being read through. The cues read next still need reading forward
    // to it.
    void SkipCuesBefore(int32_t position);
    // Parses the timed line just read; a cue of any other source needs nothing more.
    void ParseCue();
    // Raises, once, one error naming the cues passed over since the last call, if any.
    void RaiseSkippedCues();

    SubtitleFile& File() { return file_; }
    TPendingCue& Cue() { return cue_; }

private:
    bool ReadInHand(bool next);
    // Raises the error of a file not open when there is no source (it failed to open).
    CueSource& Source() const;

    SubtitleFile file_;
    std::string sourceName_;
    std::unique_ptr<CueSource> source_;
    TPendingCue cue_;
    // While the pending cue is awaited: the cue it stood for before.
    bool awaited_ = false;
    TPendingCue beforeAwaited_;
};

} // namespace cues
