// libFuzzer over SubRip and WebVTT files: recognising the format from the first bytes, and the
// cue block reader going through the whole file, then naming the blocks it passed over.
//
// The first byte of an input chooses the format: the one recognised (nothing to read for a
// timed-line file), or SubRip or WebVTT whatever the bytes look like.
#include "cues/CueBlockReader.h"
#include "cues/SubtitleFormats.h"
#include "fuzz/MemoryFile.h"
#include "platform/rtl/SysUtils.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using cues::TSubtitleFormat;

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static MemoryFile memory;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    cues::SubtitleFile file;
    file.Open(memory.Hold({bytes}));

    const TSubtitleFormat recognised = cues::DetectSubtitleFormat(file.Head());
    const TSubtitleFormat format = data[0] % 3 == 1 ? TSubtitleFormat::SubRip
        : data[0] % 3 == 2                          ? TSubtitleFormat::WebVtt
                                                    : recognised;
    if (format == TSubtitleFormat::TimedLines)
        return 0;
    cues::CueBlockReader reader(file);
    reader.Restart(format);

    size_t cues = 0;
    cues::TPendingCue cue;
    while (reader.ReadCue(cue)) {
        // Times are counted from the start of the film; a cue is one line of trimmed text.
        if (cue.DueTime < 0 || cue.Text.find_first_of("\n\r") != std::string::npos)
            std::abort();
        if (!cue.Text.empty() && (IsBlank(cue.Text.front()) || IsBlank(cue.Text.back())))
            std::abort();
        // Every cue takes a time line of its own.
        if (++cues > size)
            std::abort();
    }
    // The blocks passed over are named once.
    bool told = false;
    try {
        reader.RaiseSkippedBlocks();
    } catch (const rtl::EConvertError& e) {
        if (e.Message().empty())
            std::abort();
        told = true;
        reader.RaiseSkippedBlocks();
    }
    // A file recognised as SubRip showed its first cue's number and time line to the recognition:
    // that block is read, or told of as passed over.
    if (recognised == TSubtitleFormat::SubRip && format == TSubtitleFormat::SubRip && cues == 0 && !told)
        std::abort();
    return 0;
}
