// libFuzzer over a timed-line subtitle file as the program reads it: opened and recognised, the
// first cue read and parsed when the file is opened, then the tick's reads to the end.
//
// The first byte of an input, when below 128, says how far before the end of the line reader's
// 64 KiB buffer the fuzzed bytes begin (filler cues come first), so that their lines cross the
// buffer's refill; from 128 up, the fuzzed bytes are the whole file, which is quicker to try. The
// lines read are checked against the reader's rules done the slow way, a byte at a time.
#include "cues/CueReader.h"
#include "fuzz/MemoryFile.h"
#include "platform/rtl/SysUtils.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr size_t kReaderBuffer = 65536; // SubtitleFile's buffer
constexpr char LF = 10, CR = 13, CtrlZ = 26;

// Each of the three two-character fields is a whole number from -9 to 99.
constexpr int32_t kEarliest = -(9 * 3600000 + 9 * 60000 + 9 * 1000);
constexpr int32_t kLatest = 99 * 3600000 + 99 * 60000 + 99 * 1000;

// The line reader's rules, a byte at a time.
struct SlowReader {
    std::string_view bytes;
    size_t pos = 0;

    bool Eof() const { return pos == bytes.size() || bytes[pos] == CtrlZ; }
    std::string ReadLine()
    {
        std::string line;
        bool skipping = false;
        while (pos < bytes.size()) {
            const char c = bytes[pos++];
            if (c == LF)
                break;
            if (c == CtrlZ)
                skipping = true;
            else if (c != CR && !skipping)
                line += c;
        }
        return line;
    }
};

// What the program does with each cue it reads: parse its time, or show the error.
void ParseAndCheck(cues::CueReader& reader)
{
    try {
        reader.ParseCue();
    } catch (const rtl::EConvertError&) {
        return;
    }
    if (reader.Cue().DueTime < kEarliest || reader.Cue().DueTime > kLatest)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static MemoryFile file;
    static cues::CueReader reader;
    const cues::TPendingCue& cue = reader.Cue();
    const bool acrossRefill = data[0] < 128;
    // Enough timed lines for the file to have their shape, whatever follows.
    std::string filler;
    if (acrossRefill) {
        for (int line = 0; line < 20; ++line)
            filler += "00:00:01:a\n";
        filler += "00:00:01:" + std::string(kReaderBuffer - data[0] - 10 - filler.size(), 'a') + "\n";
    }
    const std::string_view fuzzed(reinterpret_cast<const char*>(data) + 1, size - 1);

    try {
        reader.Open(file.Hold({filler, fuzzed}));
    } catch (const rtl::Exception&) {
        // Only a film fails to open from memory (bytes that begin as one are read as one), and a
        // file of no format is refused.
        const bool refusable = reader.SourceName() == cues::kFilmTrack || reader.SourceName() == cues::kNoFormat;
        if (!refusable || acrossRefill)
            std::abort();
        return 0;
    }
    if (reader.SourceName() != cues::kTimedLines) {
        if (acrossRefill)
            std::abort(); // the filler makes it a timed-line file
        return 0;         // the text formats and films have targets of their own
    }

    // Opening the file reads and parses its first cue.
    const std::string whole = filler + std::string(fuzzed);
    SlowReader slow{whole};
    reader.ReadCue();
    if (cue.Text != slow.ReadLine())
        std::abort();
    ParseAndCheck(reader);
    // Each tick reads the next cue, if there is one: one empty line closing the file is none.
    while (reader.ReadNextCue()) {
        if (slow.Eof() || cue.Text != slow.ReadLine())
            std::abort();
        if (cue.Text.empty() && slow.Eof())
            std::abort();
        ParseAndCheck(reader);
    }
    // All read, but for that closing empty line.
    if (!slow.Eof() && (!slow.ReadLine().empty() || !slow.Eof()))
        std::abort();
    return 0;
}
