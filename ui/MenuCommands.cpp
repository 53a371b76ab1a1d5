// The main window's menu commands: end the program, open the user's manual, show the About box.
#include "platform/win32/Windows.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

namespace ui {

void TForm1::Konec1Click()
{
    Close();
}

void TForm1::Nvod1Click()
{
    // Whatever the shell shows when it cannot open the manual is all the user is told. Our
    // window is no window of the shell's, so none is named as the parent of what it shows.
    win32::ShellExecuteA(nullptr, "open", ManualFileName, "", "", win32::SW_SHOW);
}

void TForm1::Oprogramu1Click()
{
    AboutBox->ShowModal();
}

} // namespace ui
