// The cue timing's handlers of the main window: open a subtitle file, Start, and the tick.
#include "cues/PendingCue.h"
#include "films/BesideFilm.h"
#include "player/PlayerLink.h"
#include "player/bsp.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ScreenReaders.h"
#include "remote/Remote.h"
#include "speech/SpeechLink.h"
#include "ui/Unit1.h"
#include "viewer/FilmChange.h"
#include "viewer/PlayerFollow.h"

namespace cues {

void ParseCueLine()
{
    ParseCueLine(ui::PendingCue);
}

void SkipPassedCues()
{
    SkipPassedCues(player::PlayerPosition());
}

void SkipPassedCues(int32_t position)
{
    using ui::PendingCue;
    using ui::SubtitleReader;
    // A cue still being read may be one of those passed.
    if (PendingCue.DueTime < position || SubtitleReader.CueAwaited())
        SubtitleReader.SkipCuesBefore(position);
    // A block file whose cues have all passed leaves its last one pending.
    while (PendingCue.DueTime < position && SubtitleReader.ReadCueInHand())
        SubtitleReader.ParseCue();
}

} // namespace cues

namespace ui {

namespace {

// Raises a flag while a handler waits for the player, and lowers it however the handler ends.
class WaitingForPlayer {
public:
    explicit WaitingForPlayer(bool& flag) : flag_(flag) { flag_ = true; }
    ~WaitingForPlayer() { flag_ = false; }
    WaitingForPlayer(const WaitingForPlayer&) = delete;
    WaitingForPlayer& operator=(const WaitingForPlayer&) = delete;

private:
    bool& flag_;
};

// The tick's step to the next cue; the timer stops at the end of the file.
void AdvanceCue(vcl::TTimer& timer)
{
    bool cueRead;
    try {
        cueRead = SubtitleReader.ReadNextCueInHand();
    } catch (...) {
        // A file that can no longer be read would fail at every tick from here on.
        timer.SetEnabled(false);
        throw;
    }
    if (!cueRead) {
        timer.SetEnabled(false);
        SubtitleReader.RaiseSkippedCues();
        return;
    }
    SubtitleReader.ParseCue();
    SubtitleReader.RaiseSkippedCues();
}

} // namespace

void TForm1::Button2Click()
{
    films::PrepareOpenDialog(*OpenDialog);
    if (!OpenDialog->Execute())
        return;
    SubtitleFileName = OpenDialog->FileName();
    SubtitleReader.Open(SubtitleFileName);
    if (!SubtitleReader.ReadCueInHand()) {
        SubtitleReader.RaiseSkippedCues();
        throw rtl::EConvertError("V souboru nejsou žádné titulky");
    }
    SubtitleReader.ParseCue();
    Button1->SetEnabled(true);
    Ulozitpredcitani1->SetEnabled(true);
    SubtitleReader.RaiseSkippedCues();
}

void TForm1::Button1Click()
{
    // The window runs on while the player's answers are awaited; a second press meanwhile
    // would only ask again what this one asks.
    if (startWaiting_)
        return;
    const WaitingForPlayer waiting(startWaiting_);
    if (player::PlayerStatus() != bsp::BSP_StatusPlaying) {
        cues::SkipPassedCues();
        // Followed before Play is sent: a Play that the player takes only after its answer was
        // given up on still starts a film that is followed.
        Timer->SetEnabled(true);
        player::PlayerPlay();
    }
    player::BringPlayerToFront();
    // The window shows no change, and the player's window may not come to the front here.
    vcl::Announce(this, QStringLiteral("Čtení titulků spuštěno"));
    SubtitleReader.RaiseSkippedCues();
}

void TForm1::TimerTimer()
{
    // A tick that comes while the one before still waits for the player has nothing to add, and
    // one during Start's wait would speak the lines that Start is about to skip.
    if (tickWaiting_ || startWaiting_)
        return;
    // The reading of the cue after the one spoken last is finished first, once the cue is in
    // hand; it is compared with the position from the next tick on.
    if (SubtitleReader.CueAwaited()) {
        AdvanceCue(*Timer);
        return;
    }
    int32_t position;
    try {
        const WaitingForPlayer waiting(tickWaiting_);
        position = player::PlayerPosition();
    } catch (const player::EPlayerNoAnswer&) {
        return; // where the film is stays unknown this tick
    }
    if (viewer::FollowPlayedFilm(*this)) {
        viewer::NewFilm();
        return; // another film: its own subtitles are read from the next tick on
    }
    if (viewer::FollowTick(position) || position < PendingCue.DueTime)
        return;
    try {
        speech::SpeakText(PendingCue.Text);
    } catch (...) {
        // The cue stays pending and is offered again at the next tick; a voice that refuses
        // every text is reported once, not ten times a second.
        if (speechFailureReported_)
            return;
        speechFailureReported_ = true;
        throw;
    }
    speechFailureReported_ = false;
    remote::LineSpoken(PendingCue.Text);
    AdvanceCue(*Timer);
}

} // namespace ui
