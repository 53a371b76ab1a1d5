/*
 * Finds the Czech voice in two ways, through the engine's enumerator or by asking a synthesis
 * process, and drives the first as a speaking object. The constructor makes the destination before
 * selecting the voice, because Select takes it. Speak counts what it queues, and SpeakInTurn and
 * Heard wait on the destination by such counts.
 */
#include "support/CzechVoice.h"

#include "platform/sapi/espeak/VoiceProcess.h"

#include <cstring>
#include <thread>

using namespace speech;

namespace testsupport {

std::vector<TTSMODEINFOA> AllModes(ITTSEnumA* voices)
{
    std::vector<TTSMODEINFOA> modes;
    com::OleCheck(voices->Reset());
    TTSMODEINFOA mode;
    ULONG fetched = 0;
    while (com::OleCheck(voices->Next(1, &mode, &fetched)) == com::S_OK && fetched == 1)
        modes.push_back(mode);
    return modes;
}

std::string NameOf(const TTSMODEINFOA& mode)
{
    // The length is capped at TTSI_NAMELEN, so a name that fills the array without a closing zero
    // is not read past its end.
    return std::string(mode.szModeName, strnlen(mode.szModeName, TTSI_NAMELEN));
}

com::ComPtr<ITTSCentralA> SelectCzech(ITTSEnumA* voices, IUnknown* audio)
{
    com::ComPtr<ITTSCentralA> central;
    for (const TTSMODEINFOA& mode : AllModes(voices))
        if (NameOf(mode) == "Czech")
            com::OleCheck(voices->Select(mode.gModeID, central.Put(), audio));
    return central;
}

sapi::EspeakVoice CzechEspeakVoice()
{
    sapi::VoiceProcess process;
    if (com::Failed(process.Start()))
        return {};
    for (const sapi::EspeakVoice& voice : process.Voices())
        if (voice.language == "cs")
            return voice;
    return {};
}

CzechVoice::CzechVoice(MemoryAudioDest::Pace pace)
{
    *dest.Put() = MemoryAudioDest::Create(pace);
    com::ComPtr<ITTSEnumA> voices;
    com::OleCheck(com::CoCreateInstance(CLSID_TTSEnumerator, nullptr, CLSCTX_ALL_ENGINE, IID_ITTSEnum,
                                        voices.PutVoid()));
    central = SelectCzech(voices.Get(), static_cast<IAudioMultiMediaDevice*>(dest.Get()));
    if (central)
        com::OleCheck(central->QueryInterface(IID_ITTSAttributes, attributes.PutVoid()));
}

void CzechVoice::Speak(const std::string& bytes)
{
    // The size includes the closing zero: a text of 5 bytes is passed as 6.
    com::OleCheck(central->TextData(CHARSET_TEXT, 0, {bytes.c_str(), static_cast<com::DWORD>(bytes.size() + 1)},
                                    nullptr, IID_ITTSBufNotifySink));
    ++queued;
}

void CzechVoice::SpeakInTurn(const std::string& bytes)
{
    dest->WaitForTexts(queued, 20000);
    // That a text is through does not mean its sound has ended, so the wait goes on to PlayEnd.
    std::this_thread::sleep_until(dest->PlayEnd());
    Speak(bytes);
}

void CzechVoice::Inject(const std::string& tag)
{
    com::OleCheck(central->Inject(tag.c_str()));
}

std::vector<int16_t> CzechVoice::Heard(size_t texts)
{
    // An empty result means that the texts were not through within 20 seconds.
    if (!dest->WaitForTexts(texts, 20000))
        return {};
    return dest->LeftSamples();
}

} // namespace testsupport
