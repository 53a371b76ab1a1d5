// SubRip and WebVTT files read a cue block at a time over the line reader, forward only.
#pragma once

#include "cues/PendingCue.h"
#include "cues/SubtitleFile.h"
#include "cues/SubtitleFormats.h"

#include <optional>
#include <string>
#include <vector>

namespace cues {

class CueBlockReader {
public:
    explicit CueBlockReader(SubtitleFile& file) : file_(file) {}

    // Starts on a newly opened file of this format, at its first line.
    void Restart(TSubtitleFormat format);

    // Reads the next cue block into 'cue': the start time and the text lines joined by a space.
    // A block whose time does not parse is passed over and remembered; false when no cue block
    // is left, the cue then unchanged. Raises the line reader's I/O errors.
    bool ReadCue(TPendingCue& cue);

    // Raises one error naming the lines of the blocks passed over since the last call, if any.
    void RaiseSkippedBlocks();

private:
    // The first line of the next block that may hold a cue, or none at the end of the file.
    std::optional<std::string> NextBlockStart();
    std::optional<std::string> NextLine();
    void SkipRestOfBlock();

    SubtitleFile& file_;
    TSubtitleFormat format_ = TSubtitleFormat::SubRip;
    bool headerLeft_ = false;
    int lineNumber_ = 0;
    std::vector<int> skippedLines_;
};

} // namespace cues
