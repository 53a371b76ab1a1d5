// Which subtitle track of a film is read when the film has several: the window asks the user,
// the command line takes the one it is told, anything else reads the one the rule picks.
#pragma once

#include "films/FilmCues.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace films {

// Given every track of a film that can be read, in the reader's order, and the index of the one
// the rule picked: the index of the track to read. It may raise an error, which fails the film's
// opening.
using TrackChoice = std::function<size_t(const std::vector<SubtitleTrack>& tracks, size_t ruled)>;

// Films opened as subtitles from now on have their track chosen so; an empty choice reads the
// rule's pick. Returns the choice it replaces.
TrackChoice SetTrackChoice(TrackChoice choice);

// The choice in force while it lives; the one before comes back after it.
class ScopedTrackChoice {
public:
    explicit ScopedTrackChoice(TrackChoice choice) : before_(SetTrackChoice(std::move(choice))) {}
    ~ScopedTrackChoice() { SetTrackChoice(std::move(before_)); }
    ScopedTrackChoice(const ScopedTrackChoice&) = delete;
    ScopedTrackChoice& operator=(const ScopedTrackChoice&) = delete;

private:
    TrackChoice before_;
};

// The track to read of a film just opened: the choice in force asked, and what it answered kept.
size_t TrackToRead(const std::vector<SubtitleTrack>& tracks, size_t ruled);

// The answer given last, for a film of the same tracks opened again (its voice-over saved);
// the rule's pick for another film.
size_t ChosenLast(const std::vector<SubtitleTrack>& tracks, size_t ruled);

// The track a command line names: its place counted from 1 in the reader's order ("2"), or its
// language in any of its forms ("de", "ger", "german"), the first so tagged. None for a number
// out of range or a language no track is tagged with.
std::optional<size_t> NamedTrack(const std::vector<SubtitleTrack>& tracks, const std::string& name);

// Whether a command line's name of a track has either form: a number from 1, or a language code
// or name of letters only.
bool NamesTrack(const std::string& name);

// A track as one line of the window's list: its language as the desktop names it, its title,
// its format, and whether it is forced or for the hearing impaired.
std::string TrackDescription(const SubtitleTrack& track);

} // namespace films
