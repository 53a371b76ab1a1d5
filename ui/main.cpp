#include "platform/com/Com.h"
#include "platform/sapi/SpeechEngine.h"
#include "platform/vcl/Application.h"
#include "platform/win32/MprisWindow.h"
#include "render/CommandLine.h"
#include "ui/EndingSignals.h"
#include "ui/Program.h"

int main(int argc, char** argv)
{
    // The command line renders without a window: no display, player or sound server is needed.
    if (render::WantsCommandLine(argc, argv))
        return render::RunCommandLine(argc, argv);
    vcl::TApplication app(argc, argv);
    ui::EndOnSignals();
    const bool comReady = com::Succeeded(com::CoInitialize(nullptr));
    sapi::RegisterSpeechEngine();
    win32::RegisterMprisPlayerWindows();
    if (ui::StartUp())
        app.Run();
    ui::End();
    if (comReady)
        com::CoUninitialize();
    return 0;
}
