// The cue timing's handlers of the main window: open a subtitle file, Start, and the tick.
#include "cues/PendingCue.h"
#include "player/PlayerLink.h"
#include "player/bsp.h"
#include "speech/SpeechLink.h"
#include "ui/Unit1.h"

namespace cues {

namespace {

// Reads the next cue's line into the pending cue; false when the file holds no further cue. The
// end test reads too, so it can fail like the read.
bool ReadNextCueLine()
{
    // The last cue needs no line after it to be spoken; at the end there is nothing to read on.
    if (ui::Subtitles.Eof())
        return false;
    ui::Subtitles.ReadLine(ui::PendingCue.Text);
    // One empty line closing the file is its end, not a cue.
    return !(ui::PendingCue.Text.empty() && ui::Subtitles.Eof());
}

} // namespace

void SkipPassedCues()
{
    using ui::PendingCue;
    const int32_t position = player::PlayerPosition();
    while (PendingCue.DueTime < position) {
        ui::Subtitles.ReadLine(PendingCue.Text);
        ParseCueLine();
    }
}

} // namespace cues

namespace ui {

void TForm1::Button2Click()
{
    if (!OpenDialog->Execute())
        return;
    SubtitleFileName = OpenDialog->FileName();
    Subtitles.Open(SubtitleFileName);
    Subtitles.ReadLine(PendingCue.Text);
    cues::ParseCueLine();
    Button1->setEnabled(true);
}

void TForm1::Button1Click()
{
    if (player::PlayerStatus() != bsp::BSP_StatusPlaying) {
        cues::SkipPassedCues();
        player::PlayerPlay();
        Timer->SetEnabled(true);
    }
    player::BringPlayerToFront();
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
        cueRead = cues::ReadNextCueLine();
    } catch (...) {
        // A file that can no longer be read would fail at every tick from here on.
        Timer->SetEnabled(false);
        throw;
    }
    if (!cueRead) {
        Timer->SetEnabled(false);
        return;
    }
    cues::ParseCueLine();
}

} // namespace ui
