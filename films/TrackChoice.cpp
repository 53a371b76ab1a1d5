/*
 * Keeps the program's one rule for choosing a subtitle track, and the answer it gave last, both
 * guarded by one mutex. Opening a film goes through TrackToRead, which asks the choice and stores
 * its answer; ChosenLast repeats that answer later without asking again. The remaining functions
 * read a track's name from a command line and describe a track for display.
 */
#include "films/TrackChoice.h"

#include "common/Languages.h"
#include "platform/sapi/LanguageNames.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace films {

namespace {

std::mutex choiceMutex;
TrackChoice current;

struct Answer {
    std::vector<SubtitleTrack> tracks;
    size_t index;
};
std::optional<Answer> last;

bool AllOf(const std::string& text, int (*kind)(int))
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [kind](unsigned char c) { return kind(c) != 0; });
}

} // namespace

TrackChoice SetTrackChoice(TrackChoice choice)
{
    std::lock_guard lock(choiceMutex);
    // After the swap the parameter holds the former choice, which the caller can put back later.
    std::swap(current, choice);
    return choice;
}

size_t TrackToRead(const std::vector<SubtitleTrack>& tracks, size_t ruled)
{
    TrackChoice choice;
    {
        // The choice is copied and then called with the mutex free, so it may wait for the user or
        // set another choice without a deadlock. If it throws, the last answer stays as it was.
        std::lock_guard lock(choiceMutex);
        choice = current;
    }
    const size_t chosen = choice ? choice(tracks, ruled) : ruled;
    std::lock_guard lock(choiceMutex);
    last = Answer{tracks, chosen};
    return chosen;
}

size_t ChosenLast(const std::vector<SubtitleTrack>& tracks, size_t ruled)
{
    std::lock_guard lock(choiceMutex);
    // Films are told apart by their track lists alone; no path is kept.
    return last && last->tracks == tracks ? last->index : ruled;
}

bool NamesTrack(const std::string& name)
{
    // "2" and "02" pass, "0" and "000" do not; whether such a track exists is left to NamedTrack.
    if (AllOf(name, isdigit))
        return name.find_first_not_of('0') != std::string::npos;
    return AllOf(name, isalpha);
}

std::optional<size_t> NamedTrack(const std::vector<SubtitleTrack>& tracks, const std::string& name)
{
    if (AllOf(name, isdigit)) {
        // As many digits as there are tracks are more than enough; longer would overflow.
        const size_t place = name.size() <= 6 ? std::stoul(name) : 0;
        if (place >= 1 && place <= tracks.size())
            return place - 1;
        return std::nullopt;
    }
    for (size_t i = 0; i < tracks.size(); ++i)
        if (languages::TagNamesLanguage(tracks[i].Language, name))
            return i;
    return std::nullopt;
}

std::string TrackDescription(const SubtitleTrack& track)
{
    const std::string english = languages::EnglishName(track.Language);
    // A tag with no known English name is shown as it stands.
    std::string line = !english.empty()         ? sapi::LanguageName(english)
                       : track.Language.empty() ? std::string("Jazyk neuveden")
                                                : track.Language;
    if (!track.Title.empty())
        line += " „" + track.Title + "“";
    line += ", " + track.Format;
    if (track.Forced)
        line += ", vynucené";
    if (track.HearingImpaired)
        line += ", pro neslyšící";
    return line;
}

} // namespace films
