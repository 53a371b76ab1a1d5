/*
 * Ties result codes to the messages a user can act on, and class identifiers to the functions that
 * create their objects. The voice engines go into a table of makers instead, which the one
 * enumerator class reads, so a further synthesizer needs another row and no class of its own.
 */
#include "platform/sapi/SpeechEngine.h"

#include "platform/sapi/PulseAudioDest.h"
#include "platform/sapi/VoiceEngine.h"
#include "platform/sapi/espeak/TtsEngine.h"
#include "platform/sapi/espeak/VoiceProcess.h"
#include "platform/sapi/speechd/SpeechDispatcherEngine.h"
#include "speech/Speech.h"

namespace sapi {

void RegisterSpeechEngine()
{
    com::RegisterErrorDescription(
        SAPI_E_NOSOUNDSERVER,
        "No sound server is running: start PulseAudio, or PipeWire with its PulseAudio service");
    com::RegisterErrorDescription(
        SAPI_E_NOVOICEDATA, "The espeak-ng voice data cannot be found: install espeak-ng-data");
    com::RegisterErrorDescription(
        SAPI_E_NOVOICEPROCESS,
        "The speech program kavenor-voice is missing or does not start: build or install Kavenor again");
    com::RegisterErrorDescription(SAPI_E_SOUNDSERVERLOST,
                                  "The sound server has gone: speech is heard again once it runs");
    com::RegisterErrorDescription(SAPI_E_NOSUCHVOICE, "The voice is not installed");
    // Also the result when the service answers but refuses the voice's module, language or name,
    // hence the hint about the voice's setup.
    com::RegisterErrorDescription(
        SAPI_E_NOSPEECHDISPATCHER,
        "Speech Dispatcher does not answer: check that speech-dispatcher runs and its voice is set up");
    com::RegisterErrorDescription(SAPI_E_SPEECHDISPATCHERLOST,
                                  "Speech Dispatcher has gone: speech is heard again once it runs");
    com::RegisterClassFactory(speech::CLSID_MMAudioDest, &CreatePulseAudioDest);
    // espeak-ng's voices first, then the service's, which arrive later.
    RegisterVoiceEngine("espeak-ng", &MakeEspeakEngine);
    // The name is the row's key: registering it again replaces the maker in place, so the voices
    // are neither listed twice nor reordered.
    RegisterVoiceEngine("speech-dispatcher", &MakeSpeechDispatcherEngine);
    com::RegisterClassFactory(speech::CLSID_TTSEnumerator, &CreateVoiceEnum);
}

} // namespace sapi
