/*
 * Gives each test a fresh start: init clears the program's globals and sets up a recording engine
 * and a scripted player, and cleanup takes them down again. In between, a test opens just the form
 * with OpenWindow or runs the program with StartProgram. What reaches the application's
 * OnException is gathered in errors_.
 */
#include "support/WindowTest.h"

#include "platform/vcl/Application.h"
#include "player/PlayerLink.h"
#include "speech/SpeechLink.h"
#include "speech/TTSVar.h"
#include "ui/Program.h"

#include <QtTest>

namespace {

void ForgetProgramState()
{
    speech::ReleaseSpeechEngine();
    delete speech::SelectedModeInfo;
    speech::SelectedModeInfo = nullptr;
    ui::CurrentSpeed = ui::LowestSpeed = ui::HighestSpeed = 0;
    ui::CurrentPitch = ui::LowestPitch = ui::HighestPitch = 0;
    ui::CurrentVolume = ui::LowestVolume = ui::HighestVolume = 0;
    ui::PendingCue = {};
    player::PlayerWindow = nullptr;
}

} // namespace

void WindowTest::init()
{
    ForgetProgramState();
    engine_ = std::make_unique<RecordingEngine>();
    engine_->modes = {TestMode(0, "Anna"), TestMode(1, "Jan"), TestMode(2, "Eva")};
    playerClass_ = std::make_unique<ScriptedPlayerClass>(player::PlayerClassName);
    errors_.clear();
    vcl::Application->OnException = [this](const std::exception& e) {
        errors_ << QString::fromUtf8(e.what());
    };
}

void WindowTest::cleanup()
{
    // StartProgram sets the flag before StartUp runs, so a start that failed is ended here too.
    if (programStarted_)
        ui::End();
    programStarted_ = false;
    form_.reset();
    ForgetProgramState(); // the engine's objects report to the engine while they go
    engine_.reset();
    playerClass_.reset();
    // The handler holds a pointer to this test object, so it must not outlive it.
    vcl::Application->OnException = nullptr;
}

bool WindowTest::OpenWindow()
{
    form_ = std::make_unique<ui::TForm1>();
    Handle([this] { form_->FormCreate(); });
    form_->show();
    return QTest::qWaitForWindowActive(form_.get());
}

bool WindowTest::StartProgram()
{
    programStarted_ = true;
    return ui::StartUp();
}

void WindowTest::Handle(const std::function<void()>& handler)
{
    vcl::Application->Guard(handler);
}
