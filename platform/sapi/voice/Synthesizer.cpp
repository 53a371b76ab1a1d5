#include "platform/sapi/voice/Synthesizer.h"

#include <espeak-ng/speak_lib.h>

namespace sapi::voice {

namespace {

// Short blocks: the first sound is handed on sooner and a discard stops synthesis sooner.
constexpr int kBlockMs = 20;

const Synthesizer::SampleHandler* handler = nullptr;

int OnSynth(short* samples, int count, espeak_EVENT*)
{
    if (!samples || count == 0 || !handler)
        return 0;
    return (*handler)(samples, count) ? 0 : 1;
}

} // namespace

Synthesizer::~Synthesizer()
{
    if (sampleRate_ != 0)
        espeak_Terminate();
}

uint32_t Synthesizer::Start()
{
    // Without this option espeak-ng ends the whole process when its data is missing.
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, kBlockMs, nullptr,
                                       espeakINITIALIZE_DONT_EXIT);
    if (rate > 0) {
        espeak_SetSynthCallback(&OnSynth);
        sampleRate_ = static_cast<uint32_t>(rate);
    }
    return sampleRate_;
}

std::vector<EspeakVoice> Synthesizer::ListVoices() const
{
    std::vector<EspeakVoice> voices;
    if (sampleRate_ == 0)
        return voices;
    for (const espeak_VOICE** list = espeak_ListVoices(nullptr); list && *list; ++list) {
        const espeak_VOICE& v = **list;
        EspeakVoice voice;
        voice.name = v.name ? v.name : "";
        voice.identifier = v.identifier ? v.identifier : "";
        // The language list is a priority byte, then the language, then more pairs.
        if (v.languages && v.languages[0])
            voice.language = v.languages + 1;
        voice.gender = v.gender;
        voice.age = v.age;
        voices.push_back(std::move(voice));
    }
    return voices;
}

void Synthesizer::Speak(const std::string& voiceIdentifier, int wordsPerMinute, int pitch,
                        const std::string& utf8Text, const SampleHandler& onSamples)
{
    if (voiceIdentifier != currentVoice_) {
        if (espeak_SetVoiceByName(voiceIdentifier.c_str()) != EE_OK)
            return;
        currentVoice_ = voiceIdentifier;
    }
    espeak_SetParameter(espeakRATE, wordsPerMinute, 0);
    espeak_SetParameter(espeakPITCH, pitch, 0);
    handler = &onSamples;
    // Plain text: no markup and no phoneme input are read from it.
    espeak_Synth(utf8Text.c_str(), utf8Text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                 nullptr, nullptr);
    handler = nullptr;
}

} // namespace sapi::voice
