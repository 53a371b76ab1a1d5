// The About box: the program's name, version and copyright, shown from the Help menu.
#pragma once

#include "platform/vcl/Forms.h"
#include "platform/vcl/StaticControls.h"
#include "platform/vcl/StdCtrls.h"

namespace ui {

class TAboutBox : public vcl::TForm {
public:
    TAboutBox();

    vcl::TPanel* Panel1;
    vcl::TImage* ProgramIcon;
    vcl::TLabel* ProductName;
    vcl::TLabel* Version;
    vcl::TLabel* Copyright;
    vcl::TLabel* Comments;
    vcl::TButton* OKButton;
};

// Built hidden at start-up; lives until the end.
extern TAboutBox* AboutBox;

} // namespace ui
