#include "speech/SpeechLink.h"

#include "platform/sapi/SpeechEngine.h"
#include "platform/vcl/Application.h"
#include "speech/TTSVar.h"
#include "ui/Unit1.h"

#include <cstring>

namespace speech {

using com::OleCheck;

namespace {

// The mode's name: the bytes up to the first zero, or the whole field when it holds none.
std::string ModeName(const TTSMODEINFOA& mode)
{
    return std::string(mode.szModeName, strnlen(mode.szModeName, TTSI_NAMELEN));
}

// The calls that need the speaking object fail with a result code instead of crashing when
// none exists.
ITTSCentralA& Central()
{
    if (!TTSCentral)
        OleCheck(com::E_POINTER);
    return *TTSCentral.Get();
}

// How many of the enumerator's voices the voice list holds.
int listedVoices = 0;

// Lists the enumerator's voices past those listed already, and keeps the first voice's
// description when there were none. Voices that come later go at the end, so every entry keeps
// its position in the enumeration and the user's choice stays where it is.
void ListNewVoices()
{
    vcl::TListBox* list = ui::Form1->hlaslist;
    const int before = listedVoices;
    OleCheck(VoiceEnum->Reset());
    TTSMODEINFOA mode;
    ULONG fetched = 0;
    OleCheck(VoiceEnum->Next(1, &mode, &fetched));
    for (int i = 0; fetched != 0; ++i) {
        if (i >= listedVoices) {
            list->AddItem(ModeName(mode));
            ++listedVoices;
        }
        OleCheck(VoiceEnum->Next(1, &mode, &fetched));
    }
    if (before == 0 && list->Count() > 0) {
        list->SetItemIndex(0);
        FetchModeInfo(0);
    }
}

} // namespace

void LoadVoices()
{
    OleCheck(com::CoCreateInstance(CLSID_MMAudioDest, nullptr, CLSCTX_ALL_ENGINE,
                                   IID_IAudioMultiMediaDevice, AudioDest.PutVoid()));
    OleCheck(com::CoCreateInstance(CLSID_TTSEnumerator, nullptr, CLSCTX_ALL_ENGINE, IID_ITTSEnum,
                                   VoiceEnum.PutVoid()));
    listedVoices = 0;
    ListNewVoices();
    // Speech Dispatcher's voices, which the service may take a while to list.
    // They may also arrive at an enumerator other than the program's.
    sapi::OnVoicesAdded([] {
        if (VoiceEnum && ui::Form1)
            vcl::Application->Guard([] { ListNewVoices(); });
    });
}

void FetchModeInfo(int32_t index)
{
    if (!VoiceEnum)
        return;
    OleCheck(VoiceEnum->Reset());
    TTSMODEINFOA buffer{};
    for (int32_t i = 0; i <= index; ++i) {
        // Cleared before each fetch, so a fetch past the end leaves the empty description
        // rather than the previous voice's.
        std::memset(&buffer, 0, sizeof buffer);
        ULONG fetched = 0;
        OleCheck(VoiceEnum->Next(1, &buffer, &fetched));
    }
    delete SelectedModeInfo;
    SelectedModeInfo = new TTSMODEINFOA(buffer);
}

void SelectVoice()
{
    if (!VoiceEnum || !SelectedModeInfo)
        OleCheck(com::E_POINTER);
    TTSCentral = nullptr;
    OleCheck(VoiceEnum->Select(SelectedModeInfo->gModeID, TTSCentral.Put(), AudioDest.Get()));
    SpeakText("Hlas vybrán");
    TTSAttributes = nullptr;
    OleCheck(TTSCentral->QueryInterface(IID_ITTSAttributes, TTSAttributes.PutVoid()));
}

void SpeakText(const std::string& text)
{
    // The terminating zero byte goes with the text.
    SDATA data{text.c_str(), static_cast<DWORD>(text.size() + 1)};
    OleCheck(Central().TextData(CHARSET_TEXT, 0, data, nullptr, IID_ITTSBufNotifySink));
}

void InjectTag(const std::string& tag)
{
    OleCheck(Central().Inject(tag.c_str()));
}

void StopSpeech()
{
    OleCheck(Central().AudioReset());
}

void ReleaseSpeechEngine()
{
    TTSAttributes = nullptr;
    AudioDest = nullptr;
    VoiceEnum = nullptr;
    TTSCentral = nullptr;
}

} // namespace speech
