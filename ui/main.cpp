#include "platform/com/Com.h"
#include "platform/vcl/Application.h"
#include "platform/win32/MprisWindow.h"
#include "ui/Unit1.h"

int main(int argc, char** argv)
{
    vcl::TApplication app(argc, argv);
    const bool comReady = com::Succeeded(com::CoInitialize(nullptr));
    win32::RegisterMprisPlayerWindows();
    int exitCode;
    {
        ui::TForm1 form;
        app.Guard([&] { form.FormCreate(); });
        if (!app.Terminated())
            form.show();
        exitCode = app.Run();
    }
    if (comReady)
        com::CoUninitialize();
    return exitCode;
}
