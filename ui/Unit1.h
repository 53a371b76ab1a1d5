// The main window and the program-wide state that lives beside it for the whole run.
#pragma once

#include "cues/CueReader.h"
#include "cues/PendingCue.h"
#include "cues/SubtitleFile.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StaticControls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TrackBar.h"

#include <cstdint>
#include <string>

namespace ui {

class TForm1 : public vcl::TForm {
public:
    TForm1();

    vcl::TButton* Button1;
    vcl::TButton* Button2;
    vcl::TTimer* Timer;
    vcl::TOpenDialog* OpenDialog;
    vcl::TStaticText* hlasstatic;
    vcl::TListBox* hlaslist;
    vcl::TButton* vyberhlasbtn;
    vcl::TTrackBar* speedtb;
    vcl::TTrackBar* pitchtb;
    vcl::TTrackBar* volumetb;
    vcl::TStaticText* speedstatic;
    vcl::TStaticText* pitchstatic;
    vcl::TStaticText* volumestatic;
    vcl::TMainMenu* mainmenu;
    vcl::TMenuItem* Program1;
    vcl::TMenuItem* Ulozitpredcitani1;
    vcl::TSaveDialog* SaveDialog;
    vcl::TOpenDialog* FilmDialog;
    vcl::TMenuItem* Ztiitfilmpiten1;
    vcl::TMenuItem* Konec1;
    vcl::TMenuItem* Npovda2;
    vcl::TMenuItem* Nvod1;
    vcl::TMenuItem* Oprogramu1;
    vcl::TBevel* Bevel1;

    void FormCreate();
    void Button1Click();
    void TimerTimer();
    void Button2Click();
    void hlaslistClick();
    void vyberhlasbtnClick();
    void speedtbChange();
    void pitchtbChange();
    void volumetbChange();
    void FormKeyDown(uint16_t& Key, vcl::TShiftState Shift);
    void Ulozitpredcitani1Click();
    void Konec1Click();
    void Oprogramu1Click();
    void Nvod1Click();
    void hlaslistDblClick();
    void hlaslistKeyPress(char& Key);
    void Ztiitfilmpiten1Click();

private:
    bool speechFailureReported_ = false;
    // Start or the tick is waiting for the player's answer.
    bool startWaiting_ = false;
    bool tickWaiting_ = false;
};

extern TForm1* Form1;

// The user's manual, opened from whatever the current folder is.
inline constexpr const char* ManualFileName = "kavenor.txt";

// The program's reading of its subtitle file; the file and the pending cue are the reading's.
extern cues::CueReader SubtitleReader;
extern cues::SubtitleFile& Subtitles;
extern std::string SubtitleFileName;
extern cues::TPendingCue& PendingCue;

// The selected voice's settings in the engine's own units, as measured while it was selected.
extern uint32_t CurrentSpeed, LowestSpeed, HighestSpeed;
extern uint16_t CurrentPitch, LowestPitch, HighestPitch;
extern uint32_t CurrentVolume, LowestVolume, HighestVolume;

} // namespace ui
