#include "platform/com/Com.h"
#include "platform/sapi/SpeechEngine.h"
#include "platform/vcl/Application.h"
#include "platform/win32/MprisWindow.h"
#include "speech/SpeechLink.h"
#include "ui/Unit1.h"

int main(int argc, char** argv)
{
    vcl::TApplication app(argc, argv);
    const bool comReady = com::Succeeded(com::CoInitialize(nullptr));
    sapi::RegisterSpeechEngine();
    win32::RegisterMprisPlayerWindows();
    int exitCode;
    {
        ui::TForm1 form;
        app.Guard([&] { form.FormCreate(); });
        if (!app.Terminated())
            form.show();
        exitCode = app.Run();
    }
    speech::ReleaseSpeechEngine();
    if (comReady)
        com::CoUninitialize();
    return exitCode;
}
