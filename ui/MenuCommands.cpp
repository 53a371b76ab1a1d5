// The main window's menu commands: save the voice-over, lower the film while the voice reads,
// end the program, open the user's manual, show the About box.
#include "ducking/Ducking.h"
#include "platform/win32/Windows.h"
#include "render/WindowCommand.h"
#include "speech/TTSVar.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <cstdio>
#include <filesystem>

namespace ui {

void TForm1::Ulozitpredcitani1Click()
{
    if (!speech::SelectedModeInfo)
        com::OleCheck(com::E_POINTER);
    sapi::Settings settings;
    uint32_t speed = settings.speed, volume = settings.volume;
    uint16_t pitch = settings.pitch;
    // The sliders' settings as the voice holds them now.
    if (speech::TTSAttributes) {
        speech::TTSAttributes->SpeedGet(&speed);
        speech::TTSAttributes->PitchGet(&pitch);
        speech::TTSAttributes->VolumeGet(&volume);
    }
    settings.SetSpeed(speed);
    settings.SetPitch(pitch);
    settings.SetVolume(volume);
    render::SaveVoiceOver(this, *SaveDialog, *FilmDialog, SubtitleFileName,
                          SubtitleReader.SourceName() == cues::kFilmTrack, speech::SelectedModeInfo->gModeID, settings);
}

void TForm1::Konec1Click()
{
    Close();
}

void TForm1::Nvod1Click()
{
    // Whatever the shell shows when it cannot open the manual is all the user is told; where the
    // manual was looked for goes to the standard error stream too. Our window is no window of the
    // shell's, so none is named as the parent of what it shows; it puts its box over the active one.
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
