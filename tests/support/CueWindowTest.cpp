/*
 * Wires the form, the scripted player and the recording voice into the program's globals before
 * each test and detaches the handler and voice after it. OpenFile, Tick and Start then call the
 * form's handlers through Guard, so that what they raise lands in errors_.
 */
#include "support/CueWindowTest.h"

#include "platform/vcl/Application.h"
#include "player/PlayerLink.h"
#include "speech/TTSVar.h"
#include "support/FileDialogAnswer.h"

void CueWindowTest::init()
{
    form_ = std::make_unique<ui::TForm1>();
    playerClass_ = std::make_unique<ScriptedPlayerClass>("BSPlayer");
    player_ = playerClass_->Window();
    player::PlayerWindow = win32::FindWindowA("BSPlayer", nullptr);
    // voice_ is a bare pointer beside TTSCentral, so it should not be used after cleanup.
    voice_ = new RecordingVoice;
    *speech::TTSCentral.Put() = voice_;
    errors_.clear();
    vcl::Application->OnException = [this](const std::exception& e) { errors_ << e.what(); };
    ui::PendingCue = {};
    files_ = std::make_unique<TempFiles>();
}

void CueWindowTest::cleanup()
{
    vcl::Application->OnException = nullptr;
    speech::TTSCentral = nullptr;
    form_.reset();
    playerClass_.reset();
    files_.reset();
}

void CueWindowTest::OpenFile(const std::string& path)
{
    AnswerFileDialog([path](QFileDialog& d) { TypeFileName(d, path); });
    vcl::Application->Guard([this] { form_->Button2Click(); });
}

void CueWindowTest::Tick()
{
    vcl::Application->Guard([this] { form_->TimerTimer(); });
}

void CueWindowTest::Start()
{
    vcl::Application->Guard([this] { form_->Button1Click(); });
}
