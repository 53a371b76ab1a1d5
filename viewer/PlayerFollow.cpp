#include "viewer/PlayerFollow.h"

#include "cues/PendingCue.h"
#include "platform/sapi/CatchUp.h"
#include "platform/sapi/VoiceHeard.h"
#include "platform/vcl/Application.h"
#include "platform/win32/Windows.h"
#include "player/PlayerLink.h"
#include "speech/SpeechLink.h"
#include "speech/TTSVar.h"
#include "ui/Unit1.h"
#include "viewer/JumpRule.h"

#include <functional>
#include <optional>
#include <utility>

namespace viewer {

namespace {

struct Following {
    win32::HWND window = nullptr;
    bool told = false; // the window tells its news
    // Whether it plays, once it has said so: its first news is the state it was found in.
    std::optional<bool> playing;
    double rate = 1.0;
    JumpRule jumps;
    // A seek the player told of, to be read on from at the next tick.
    Move seeked = Move::Along;
    bool ownPause = false;
    // The cue handed to the voice last, and the one a pause cut off while it was heard.
    std::optional<cues::TPendingCue> spoken;
    std::optional<cues::TPendingCue> cut;
    bool resumed = false;
};

Following& State()
{
    static Following state;
    return state;
}

void StopVoice()
{
    if (speech::TTSCentral)
        speech::StopSpeech();
}

void Playing(bool playing)
{
    Following& f = State();
    const std::optional<bool> was = std::exchange(f.playing, playing);
    if (!was || *was == playing)
        return;
    if (playing) {
        f.resumed = true;
        return;
    }
    if (f.ownPause) {
        f.ownPause = false;
        return;
    }
    f.cut = sapi::VoiceHeardNow() ? f.spoken : std::nullopt;
    StopVoice();
}

void Rate(double rate)
{
    State().rate = rate;
    sapi::SetFilmRate(rate);
}

void Moved(int32_t positionMs)
{
    Following& f = State();
    const Move move = f.jumps.Read(JumpRule::Clock::now(), positionMs, f.playing.value_or(true), f.rate);
    if (move != Move::Along)
        f.seeked = move;
}

// The news come from the event loop, which nothing thrown may reach: an error is shown as a
// handler's is.
template <typename Argument>
std::function<void(Argument)> Guarded(void (*handler)(Argument))
{
    return [handler](Argument value) { vcl::Application->Guard([&] { handler(value); }); };
}

void FollowPlayerWindow(Following& f)
{
    if (f.window == player::PlayerWindow)
        return;
    f = Following{};
    f.window = player::PlayerWindow;
    sapi::SetFilmRate(1.0);
    f.told = win32::FollowWindow(f.window, {Guarded(Playing), Guarded(Rate), Guarded(Moved)});
}

// As Start after its catch-up: the voice silenced, its queue dropped, the lines before the
// position passed unspoken. Back, the reading starts over from the file's beginning first.
void ReadOnFrom(Move move, int32_t position)
{
    Following& f = State();
    f.spoken.reset();
    f.cut.reset();
    StopVoice();
    if (move == Move::Back) {
        ui::SubtitleReader.Open(ui::SubtitleFileName);
        if (ui::SubtitleReader.ReadCueInHand())
            ui::SubtitleReader.ParseCue();
    }
    cues::SkipPassedCues(position);
    ui::SubtitleReader.RaiseSkippedCues();
}

} // namespace

void NewFilm()
{
    Following& f = State();
    f.jumps.Forget();
    f.seeked = Move::Along;
    f.spoken.reset();
    f.cut.reset();
    f.resumed = false;
}

bool FollowTick(int32_t position)
{
    Following& f = State();
    FollowPlayerWindow(f);
    if (!f.told)
        return false;
    Move move = f.jumps.Read(JumpRule::Clock::now(), position, f.playing.value_or(true), f.rate);
    if (move == Move::Along)
        move = f.seeked;
    f.seeked = Move::Along;
    if (move != Move::Along) {
        f.resumed = false;
        ReadOnFrom(move, position);
        return true;
    }
    if (f.resumed) {
        f.resumed = false;
        // Still within the cut line: the next one is not yet due.
        const std::optional<cues::TPendingCue> cut = std::exchange(f.cut, std::nullopt);
        if (cut && cut->DueTime <= position && position < ui::PendingCue.DueTime)
            speech::SpeakText(cut->Text);
    }
    if (position >= ui::PendingCue.DueTime)
        f.spoken = ui::PendingCue;
    return false;
}

void MarkOwnPause()
{
    State().ownPause = true;
}

} // namespace viewer
