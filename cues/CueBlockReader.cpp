/*
 * Splits a SubRip or WebVTT file into cues by pulling lines one at a time from a shared line
 * reader. Reading a cue first finds the start of a block, then its time line, then gathers text up
 * to a blank line. Every read goes through one function, which keeps the line count that error
 * messages rely on. Blocks without a usable time are noted by line number and reported later in
 * one error, so reading carries on past them.
 */
#include "cues/CueBlockReader.h"

#include "platform/rtl/SysUtils.h"

namespace cues {

namespace {

bool IsBlankLine(const std::string& line)
{
    return line.find_first_not_of(" \t") == std::string::npos;
}

// WebVTT blocks that hold no cue: a note, a style sheet, a region definition.
bool IsWebVttSideBlock(const std::string& line)
{
    // The keyword must stand alone as a word: "NOTE" and "NOTE x" match, while "NOTEBOOK" does not
    // and may still be a cue identifier.
    for (std::string_view keyword : {"NOTE", "STYLE", "REGION"}) {
        if (line.compare(0, keyword.size(), keyword) == 0
            && (line.size() == keyword.size() || line[keyword.size()] == ' '
                || line[keyword.size()] == '\t'))
            return true;
    }
    return false;
}

} // namespace

void CueBlockReader::Restart(TSubtitleFormat format)
{
    format_ = format;
    headerLeft_ = format == TSubtitleFormat::WebVtt;
    lineNumber_ = 0;
    skippedLines_.clear();
}

std::optional<std::string> CueBlockReader::NextLine()
{
    if (file_.Eof())
        return std::nullopt;
    std::string line = file_.ReadLine();
    ++lineNumber_;
    // A byte-order mark opens the first line only; it is no part of the number or the header.
    if (lineNumber_ == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
        line.erase(0, 3);
    return line;
}

void CueBlockReader::SkipRestOfBlock()
{
    while (auto line = NextLine())
        if (IsBlankLine(*line))
            return;
}

std::optional<std::string> CueBlockReader::NextBlockStart()
{
    while (auto line = NextLine()) {
        if (IsBlankLine(*line))
            continue;
        // In WebVTT the first non-blank line is taken as the header whatever it says, and its
        // block is dropped up to the next blank line.
        if (headerLeft_ || (format_ == TSubtitleFormat::WebVtt && IsWebVttSideBlock(*line))) {
            headerLeft_ = false;
            SkipRestOfBlock();
            continue;
        }
        return line;
    }
    return std::nullopt;
}

bool CueBlockReader::ReadCue(TPendingCue& cue)
{
    while (auto first = NextBlockStart()) {
        const int firstLineNumber = lineNumber_;
        // A time line comes first or after the cue's number (SubRip) or identifier (WebVTT).
        std::optional<std::string> timeLine = first;
        if (!IsCueTimeLine(*first)) {
            timeLine = NextLine();
            // The blank line that ends this block is already consumed; skipping further here would
            // swallow the next cue.
            if (timeLine && IsBlankLine(*timeLine)) {
                skippedLines_.push_back(firstLineNumber);
                continue;
            }
        }
        const auto start = timeLine ? ParseCueTimeLine(*timeLine) : std::nullopt;
        if (!start) {
            skippedLines_.push_back(timeLine && IsCueTimeLine(*timeLine) ? lineNumber_
                                                                         : firstLineNumber);
            SkipRestOfBlock();
            continue;
        }
        std::string text;
        while (auto line = NextLine()) {
            if (IsBlankLine(*line))
                break;
            const std::string plain = PlainCueText(*line);
            if (plain.empty())
                continue;
            if (!text.empty())
                text += ' ';
            text += plain;
        }
        cue = {*start, std::move(text)};
        return true;
    }
    return false;
}

void CueBlockReader::RaiseSkippedBlocks()
{
    if (skippedLines_.empty())
        return;
    std::string lines;
    for (int line : skippedLines_)
        lines += (lines.empty() ? "" : ", ") + std::to_string(line);
    const bool one = skippedLines_.size() == 1;
    // Cleared before the throw, so the same blocks are not reported again.
    skippedLines_.clear();
    throw rtl::EConvertError(one
            ? "Titulek na řádku " + lines + " nemá platný čas a byl vynechán"
            : "Titulky na řádcích " + lines + " nemají platný čas a byly vynechány");
}

} // namespace cues
