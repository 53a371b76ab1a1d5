// The cue timing's handlers of the main window: open a subtitle file, Start, and the tick.
#include "cues/CueReader.h"
#include "cues/PendingCue.h"
#include "player/PlayerLink.h"
#include "player/bsp.h"
#include "platform/rtl/SysUtils.h"
#include "speech/SpeechLink.h"
#include "ui/Unit1.h"

namespace cues {

void SkipPassedCues()
{
    using ui::PendingCue;
    const int32_t position = player::PlayerPosition();
    // A block file whose cues have all passed leaves its last one pending.
    while (PendingCue.DueTime < position && ReadCue())
        ParseCue();
}

} // namespace cues

namespace ui {

void TForm1::Button2Click()
{
    if (!OpenDialog->Execute())
        return;
    SubtitleFileName = OpenDialog->FileName();
    cues::OpenSubtitles(SubtitleFileName);
    if (!cues::ReadCue()) {
        cues::RaiseSkippedCues();
        throw rtl::EConvertError("V souboru nejsou žádné titulky");
    }
    cues::ParseCue();
    Button1->SetEnabled(true);
    cues::RaiseSkippedCues();
}

void TForm1::Button1Click()
{
    if (player::PlayerStatus() != bsp::BSP_StatusPlaying) {
        cues::SkipPassedCues();
        player::PlayerPlay();
        Timer->SetEnabled(true);
    }
    player::BringPlayerToFront();
    cues::RaiseSkippedCues();
}

void TForm1::TimerTimer()
{
    if (player::PlayerPosition() < PendingCue.DueTime)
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
    bool cueRead;
    try {
        cueRead = cues::ReadNextCue();
    } catch (...) {
        // A file that can no longer be read would fail at every tick from here on.
        Timer->SetEnabled(false);
        throw;
    }
    if (!cueRead) {
        Timer->SetEnabled(false);
        cues::RaiseSkippedCues();
        return;
    }
    cues::ParseCue();
    cues::RaiseSkippedCues();
}

} // namespace ui
