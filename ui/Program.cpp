/*
 * Brings up the windows and the lowering of the film's sound before the message loop, and takes
 * them down again after it, the window last built going first.
 */
#include "ui/Program.h"

#include "ducking/Ducking.h"
#include "films/TrackChoice.h"
#include "films/TrackList.h"
#include "platform/vcl/Application.h"
#include "speech/SpeechLink.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

namespace ui {

bool StartUp()
{
    Form1 = new TForm1;
    vcl::Application->Guard([] { Form1->FormCreate(); });
    // An end asked for during FormCreate leaves AboutBox unbuilt; main calls End all the same.
    if (vcl::Application->Terminated())
        return false;
    AboutBox = new TAboutBox;
    films::OfferTracksInWindow(*Form1, *Form1->Timer);
    ducking::Start();
    Form1->show();
    return true;
}

void End()
{
    ducking::End();
    films::SetTrackChoice({});
    delete AboutBox;
    AboutBox = nullptr;
    delete Form1;
    Form1 = nullptr;
    SubtitleFileName.clear();
    PendingCue.Text.clear();
    speech::ReleaseSpeechEngine();
}

} // namespace ui
