// espeak-ng itself, inside the synthesis process. espeak-ng keeps global state: one object, one
// thread.
#pragma once

#include "platform/sapi/espeak/VoicePipe.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace sapi::voice {

class Synthesizer {
public:
    ~Synthesizer();

    // Starts espeak-ng; the sample rate, or 0 when its voice data is missing.
    uint32_t Start();
    std::vector<EspeakVoice> ListVoices() const;

    // Speaks plain UTF-8 text; each block of mono samples goes to onSamples, and synthesis stops
    // early when it returns false. A voice that cannot be loaded says nothing.
    using SampleHandler = std::function<bool(const int16_t* samples, int count)>;
    void Speak(const std::string& voiceIdentifier, int wordsPerMinute, int pitch,
               const std::string& utf8Text, const SampleHandler& onSamples);

private:
    std::string ForeignLettersApart(const std::string& utf8Text);
    bool SpokenThroughAnotherLanguage(char32_t c, const std::string& utf8);

    uint32_t sampleRate_ = 0;
    std::string currentVoice_;
    // For the current voice: whether it speaks a character through another language.
    std::map<char32_t, bool> foreign_;
};

} // namespace sapi::voice
