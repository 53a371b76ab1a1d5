/*
 * Builds the main window, ties its controls' events to the form's methods and defines the globals
 * that hold the reading of the subtitle file. The constructor only lays the window out;
 * FormCreate, which StartUp calls afterwards, empties the speech state, loads the voices and looks
 * for the player. The subtitle file and the pending cue are references into the one reader, so
 * whatever changes them changes the reading itself.
 */
#include "ui/Unit1.h"

#include "ducking/Ducking.h"
#include "player/PlayerLink.h"
#include "speech/SpeechLink.h"
#include "speech/TTSVar.h"

namespace ui {

TForm1* Form1 = nullptr;
cues::CueReader SubtitleReader;
// Must stay below SubtitleReader, as must PendingCue: globals of one source file are initialized
// in the order they are defined, and both call into the reader.
cues::SubtitleFile& Subtitles = SubtitleReader.File();
std::string SubtitleFileName;
cues::TPendingCue& PendingCue = SubtitleReader.Cue();

TForm1::TForm1()
{
    // StartUp's own assignment comes only once the constructor has returned; set here, Form1
    // already serves code reached while the controls are being made.
    Form1 = this;
    setWindowTitle(QStringLiteral("Kavenor"));
    SetBounds(192, 107, 544, 375);

    Button1 = new vcl::TButton(this, QStringLiteral("Start"), 226, 282, 75, 25);
    Button1->SetEnabled(false);
    Button1->OnClick = [this] { Button1Click(); };

    Button2 = new vcl::TButton(this, QStringLiteral("Otevřít titulky"), 226, 234, 75, 25);
    Button2->SetEnabled(false);
    Button2->OnClick = [this] { Button2Click(); };

    // In milliseconds: ten ticks a second while the timer is enabled.
    Timer = new vcl::TTimer(this, 100);
    Timer->OnTimer = [this] { TimerTimer(); };

    OpenDialog = new vcl::TOpenDialog(this);

    hlasstatic = new vcl::TStaticText(this, QStringLiteral("&Hlas"), 64, 48, 31, 17);
    hlaslist = new vcl::TListBox(this, 96, 48, 121, 97);
    // A static text takes no focus itself, so its Alt+H goes to the list.
    hlasstatic->SetFocusControl(hlaslist);
    hlaslist->OnClick = [this] { hlaslistClick(); };
    hlaslist->OnDblClick = [this] { hlaslistDblClick(); };
    hlaslist->OnKeyPress = [this](char& key) { hlaslistKeyPress(key); };
    vyberhlasbtn = new vcl::TButton(this, QStringLiteral("Vyber hlas"), 120, 168, 75, 25);
    vyberhlasbtn->OnClick = [this] { vyberhlasbtnClick(); };

    speedtb = new vcl::TTrackBar(this, 312, 32, 150, 45);
    speedtb->SetEnabled(false);
    speedtb->OnChange = [this] { speedtbChange(); };
    pitchtb = new vcl::TTrackBar(this, 312, 104, 150, 45);
    pitchtb->SetEnabled(false);
    pitchtb->OnChange = [this] { pitchtbChange(); };
    volumetb = new vcl::TTrackBar(this, 312, 176, 150, 45);
    volumetb->SetEnabled(false);
    volumetb->OnChange = [this] { volumetbChange(); };
    // Made after the track bars, so each lies over the lower part of its bar.
    speedstatic = new vcl::TStaticText(this, QStringLiteral("Rychlost"), 368, 56, 45, 17);
    speedstatic->SetEnabled(false);
    pitchstatic = new vcl::TStaticText(this, QStringLiteral("Výška"), 368, 136, 33, 17);
    pitchstatic->SetEnabled(false);
    volumestatic = new vcl::TStaticText(this, QStringLiteral("Hlasitost"), 368, 208, 44, 17);
    volumestatic->SetEnabled(false);

    mainmenu = new vcl::TMainMenu(this);
    Program1 = new vcl::TMenuItem(mainmenu, QStringLiteral("&Program"));
    // Once a voice is selected and a subtitle file is open.
    Ulozitpredcitani1 = new vcl::TMenuItem(Program1, QStringLiteral("&Uložit předčítání…"));
    Ulozitpredcitani1->SetEnabled(false);
    Ulozitpredcitani1->OnClick = [this] { Ulozitpredcitani1Click(); };
    SaveDialog = new vcl::TSaveDialog(this);
    FilmDialog = new vcl::TOpenDialog(this);
    Ztiitfilmpiten1 = new vcl::TMenuItem(Program1, QStringLiteral("&Ztišit film při čtení"));
    // The mark is turned over before OnClick runs, so Ztiitfilmpiten1Click reads the new state
    // from Checked and passes it on.
    Ztiitfilmpiten1->SetAutoCheck(true);
    Ztiitfilmpiten1->SetChecked(ducking::Wanted());
    Ztiitfilmpiten1->OnClick = [this] { Ztiitfilmpiten1Click(); };
    Konec1 = new vcl::TMenuItem(Program1, QStringLiteral("&Konec"));
    Konec1->OnClick = [this] { Konec1Click(); };
    Npovda2 = new vcl::TMenuItem(mainmenu, QStringLiteral("&Nápověda"));
    Nvod1 = new vcl::TMenuItem(Npovda2, QStringLiteral("Ná&vod"), QKeySequence(Qt::Key_F1));
    Nvod1->OnClick = [this] { Nvod1Click(); };
    Oprogramu1 = new vcl::TMenuItem(Npovda2, QStringLiteral("&O programu"));
    Oprogramu1->OnClick = [this] { Oprogramu1Click(); };

    Bevel1 = new vcl::TBevel(this, 0, 0, 536, 2, vcl::TBevelCut::Raised);
    Bevel1->SetAlign(vcl::alTop);

    // Each pair carries on from the one before, so their order matters. Both buttons start
    // disabled, which makes the voice list the first stop for Tab.
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, hlaslist);
    setTabOrder(hlaslist, vyberhlasbtn);
    setTabOrder(vyberhlasbtn, speedtb);
    setTabOrder(speedtb, pitchtb);
    setTabOrder(pitchtb, volumetb);

    // The form sees a key before the focused control does, so FormKeyDown works wherever the focus
    // is.
    SetKeyPreview(true);
    OnKeyDown = [this](uint16_t& key, vcl::TShiftState shift) { FormKeyDown(key, shift); };
}

void TForm1::FormCreate()
{
    // Emptied before LoadVoices, as other code tests these pointers to learn whether there is a
    // voice, for example before it stops the speech or reads the sliders' settings.
    speech::TTSCentral = nullptr;
    speech::VoiceEnum = nullptr;
    speech::AudioDest = nullptr;
    speech::TTSAttributes = nullptr;
    // Freed, not just dropped, so a window made anew does not leak the description before.
    delete speech::SelectedModeInfo;
    // Without this a second FormCreate could free the same description twice, and saving would
    // take it for a selected voice.
    speech::SelectedModeInfo = nullptr;
    // An exception here skips the search for the player; StartUp's guard catches it.
    speech::LoadVoices();
    player::FindPlayer();
}

} // namespace ui
