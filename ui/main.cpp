#include "platform/com/Com.h"
#include "platform/sapi/SpeechEngine.h"
#include "platform/vcl/Application.h"
#include "platform/win32/MprisWindow.h"
#include "remote/Remote.h"
#include "render/CommandLine.h"
#include "ui/EndingSignals.h"
#include "ui/Program.h"

int main(int argc, char** argv)
{
    // The command line renders without a window: no display, player or sound server is needed.
    if (render::WantsCommandLine(argc, argv))
        return render::RunCommandLine(argc, argv);
    // A command for the Kavenor that runs, which opens nothing of its own.
    if (remote::WantsCommand(argc, argv))
        return remote::RunCommand(argc, argv);
    vcl::TApplication app(argc, argv);
    // A second start brings the first to the front instead of reading the same film again.
    if (const std::optional<int> exitCode = remote::ServeOrRaiseRunning())
        return *exitCode;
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
