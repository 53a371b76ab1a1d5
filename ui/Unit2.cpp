/*
 * Lays out the About box once, for the menu command to show modally as often as asked.
 */
#include "ui/Unit2.h"

namespace ui {

TAboutBox* AboutBox = nullptr;

TAboutBox::TAboutBox()
{
    setWindowTitle(QStringLiteral("O programu"));
    SetDialogBorder(298, 213);

    Panel1 = new vcl::TPanel(this, 8, 24, 281, 161);
    Panel1->SetBevels(vcl::TBevelCut::Lowered, vcl::TBevelCut::Raised);
    // Placed relative to the panel, so 8, 8 here is 16, 32 in the box.
    ProgramIcon = new vcl::TImage(Panel1, 8, 8, 65, 57);
    ProgramIcon->LoadPicture(vcl::ProgramIconResource);
    ProductName = new vcl::TLabel(Panel1, QStringLiteral("Kavenor"), 88, 16);
    Version = new vcl::TLabel(Panel1, QStringLiteral("Verze 1.0"), 88, 40);
    Copyright = new vcl::TLabel(Panel1, QStringLiteral("Copyright © 2026 Kavenor"), 8, 72);
    Comments = new vcl::TLabel(Panel1, QString(), 8, 96);

    OKButton = new vcl::TButton(this, QStringLiteral("OK"), 111, 188, 75, 25);
    // Enter and Esc both press OK, whose mrOk result ends ShowModal.
    OKButton->SetDefault();
    OKButton->SetCancel();
    OKButton->SetModalResult(vcl::mrOk);
}

} // namespace ui
