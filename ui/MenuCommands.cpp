// The main window's menu commands: end the program, open the user's manual, show the About box,
// lower the film while the voice reads.
#include "ducking/Ducking.h"
#include "platform/win32/Windows.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <cstdio>
#include <filesystem>

namespace ui {

void TForm1::Konec1Click()
{
    Close();
}

void TForm1::Nvod1Click()
{
    // Whatever the shell shows when it cannot open the manual is all the user is told; where the
    // manual was looked for goes to the standard error stream. Our window is no window of the
    // shell's, so none is named as the parent of what it shows.
    if (win32::ShellExecuteA(nullptr, "open", ManualFileName, "", "", win32::SW_SHOW) != win32::SE_ERR_FNF)
        return;
    std::error_code noFolder; // the current folder is gone: the name alone is all there is
    const std::filesystem::path where = std::filesystem::absolute(ManualFileName, noFolder);
    std::fprintf(stderr, "Kavenor: no manual at %s\n", noFolder ? ManualFileName : where.c_str());
}

void TForm1::Oprogramu1Click()
{
    AboutBox->ShowModal();
}

void TForm1::Ztiitfilmpiten1Click()
{
    ducking::SetWanted(Ztiitfilmpiten1->Checked());
}

} // namespace ui
