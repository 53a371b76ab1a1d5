// The main window and the program-wide state that lives beside it for the whole run.
#pragma once

#include "cues/PendingCue.h"
#include "cues/SubtitleFile.h"
#include "platform/vcl/Controls.h"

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

    void FormCreate();
    void Button1Click();
    void TimerTimer();
    void Button2Click();

private:
    bool speechFailureReported_ = false;
};

extern TForm1* Form1;

extern cues::SubtitleFile Subtitles;
extern std::string SubtitleFileName;
extern cues::TPendingCue PendingCue;

} // namespace ui
