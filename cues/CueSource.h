// Something that yields the cues of a film in order: a subtitle file of one format, or a film's
// own subtitle track. Each kind is a class in one registry, recognised by a file's first bytes
// (and a film also by its name); the cue reader opens the class a file calls for.
#pragma once

#include "cues/PendingCue.h"
#include "cues/SubtitleFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace cues {

class CueSource {
public:
    virtual ~CueSource() = default;

    // Reads the next cue into 'cue': the reading of the opening and the catch-up. False, the cue
    // unchanged, when no cue is left; a timed-line file has no such end and gives an empty line
    // past its last. Raises the source's errors.
    virtual bool ReadCue(TPendingCue& cue) = 0;
    // The tick's read: as ReadCue, but false, nothing read, once the source holds no further cue.
    virtual bool ReadNextCue(TPendingCue& cue) { return ReadCue(cue); }
    // Whether ReadCue would answer without waiting: false while the next cue is still being
    // read on a thread of the source's own (a film's picture being recognised).
    virtual bool NextCueInHand() const { return true; }
    // Lets the reading jump ahead to the cues due at that time, where the source can (a film
    // seeks there); the cues read next may still lie before it.
    virtual void SkipTo(int32_t) {}
    // Finishes the cue just read where its time is still part of its text (a timed line's
    // prefix); raises EConvertError as far as it got.
    virtual void ParseCue(TPendingCue&) {}
    // Raises, once, one error naming the cues passed over since the last call, if any.
    virtual void RaiseSkippedCues() {}
    // Gives up what the source reads apart from the reader's file (a film's track), before
    // another file is opened: its reads then raise the error of a file not open.
    virtual void Close() {}
};

struct CueSourceClass {
    std::string name;
    // Whether a file of these first bytes, opened by this name, is one of the class's.
    std::function<bool(std::string_view head, const std::string& fileName)> recognises;
    // The source of a file just opened, from its first byte on; raises the source's errors.
    std::function<std::unique_ptr<CueSource>(SubtitleFile& file, const std::string& fileName)> open;
};

// The classes the program knows from the start.
inline constexpr std::string_view kTimedLines = "timed lines";
inline constexpr std::string_view kSubRip = "SubRip";
inline constexpr std::string_view kWebVtt = "WebVTT";
inline constexpr std::string_view kFilmTrack = "film track";
inline constexpr std::string_view kPictureFile = "picture subtitles";
// What a file of no format is opened as: its opening refuses it.
inline constexpr std::string_view kNoFormat = "no format";

// The registry behind the cue reader. A class registered later is asked before those registered
// earlier; registering a class of a name already there replaces it where it stands. The
// program's own are there from the start: timed lines (a file whose lines have their shape),
// the text formats (TextFormats.h), a film's track.
void RegisterCueSource(CueSourceClass source);
void UnregisterCueSource(const std::string& name);
// The class that recognises a file of these first bytes and this name; for a file that none
// recognises, the class kNoFormat, whose opening raises one error naming what is read (an empty
// file's own error for an empty file).
CueSourceClass RecognisedCueSource(std::string_view head, const std::string& fileName);
// The timed lines' class, the reading before any file is open.
CueSourceClass TimedLinesSourceClass();

} // namespace cues
