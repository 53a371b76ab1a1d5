#include "platform/sapi/espeak/voice/Synthesizer.h"

#include <espeak-ng/speak_lib.h>

#include <cstring>

namespace sapi::voice {

namespace {

// Short blocks: the first sound is handed on sooner and a discard stops synthesis sooner.
constexpr int kBlockMs = 20;

const Synthesizer::SampleHandler* handler = nullptr;

// The length of the UTF-8 sequence that begins with this byte; the text is valid UTF-8.
size_t SequenceLength(unsigned char lead)
{
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

char32_t Decode(const std::string& sequence)
{
    const auto byte = [&](size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(sequence[i])); };
    switch (sequence.size()) {
    case 1:
        return byte(0);
    case 2:
        return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
        return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
        return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
    }
}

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
        foreign_.clear();
    }
    const std::string text = ForeignLettersApart(utf8Text);
    espeak_SetParameter(espeakRATE, wordsPerMinute, 0);
    espeak_SetParameter(espeakPITCH, pitch, 0);
    handler = &onSamples;
    // Plain text: no markup and no phoneme input are read from it.
    espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                 nullptr);
    handler = nullptr;
}

// espeak-ng speaks a word in another language when its first letter is one the voice speaks
// through that language ("Łukasz" in Polish for the German voice); a later letter that needs yet
// another language ("Ðł": English, then Polish) frees the first while it is in use. Each such
// letter becomes a word of its own.
std::string Synthesizer::ForeignLettersApart(const std::string& utf8Text)
{
    std::string text;
    for (size_t at = 0; at < utf8Text.size();) {
        const std::string sequence = utf8Text.substr(at, SequenceLength(static_cast<unsigned char>(utf8Text[at])));
        at += sequence.size();
        const char32_t c = Decode(sequence);
        if (c >= 0x80 && SpokenThroughAnotherLanguage(c, sequence))
            text += ' ' + sequence + ' ';
        else
            text += sequence;
    }
    return text;
}

bool Synthesizer::SpokenThroughAnotherLanguage(char32_t c, const std::string& utf8)
{
    const auto known = foreign_.find(c);
    if (known != foreign_.end())
        return known->second;
    // espeak-ng writes a change of language in its phonemes as "(pl)".
    const void* text = utf8.c_str();
    const char* phonemes = espeak_TextToPhonemes(&text, espeakCHARS_UTF8, 0);
    const bool foreign = phonemes && std::strchr(phonemes, '(') != nullptr;
    foreign_[c] = foreign;
    return foreign;
}

} // namespace sapi::voice
