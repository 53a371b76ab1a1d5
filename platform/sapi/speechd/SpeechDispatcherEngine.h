// The speaking object of a Speech Dispatcher voice: the same contract as the espeak-ng voices'
// (texts queued in order, tags and attributes, an immediate discard), spoken by the service.
#pragma once

#include "platform/sapi/VoiceEngine.h"
#include "platform/sapi/speechd/SpeechDispatcherVoices.h"
#include "speech/Speech.h"

#include <functional>
#include <memory>

namespace sapi {

// Speech Dispatcher's row of the voice engines: its voices as the service lists them, begun for
// one enumerator as it is made.
std::unique_ptr<VoiceEngine> MakeSpeechDispatcherEngine(std::function<void()> added);

// Connects to the service for this voice, waiting for it within the bound, and gives the speaking
// object; SAPI_E_NOSPEECHDISPATCHER when the service does not answer or refuses the voice.
// Speech Dispatcher plays the sound itself, through its own connection to the sound server, to
// the same default sink the program's audio destination plays to; the destination is not used.
com::HRESULT CreateSpeechDispatcherCentral(const SpeechDispatcherVoice& voice,
                                           speech::ITTSCentralA** central);

// The service's own rate, pitch and volume (each -100 to 100) for our levels (VoiceSettings.h).
int SpeechDispatcherRate(uint32_t speed);
int SpeechDispatcherPitch(uint16_t pitch);
int SpeechDispatcherVolume(uint32_t volume);

} // namespace sapi
