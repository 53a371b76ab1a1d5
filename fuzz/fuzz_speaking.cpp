// libFuzzer over what the speaking object does with a subtitle line's bytes: read them as UTF-8
// or Windows-1250, make them what espeak-ng may be given, and have espeak-ng speak them. espeak-ng
// runs in this process here, not in kavenor-voice, so that the sanitizers see inside it (build it
// instrumented with KAVENOR_FUZZ_ESPEAK_SOURCE for that).
//
// An input is one byte choosing the voice (its value modulo 4: Czech, Slovak, German, English),
// one byte for the speed and one for the pitch, then the line's bytes.
#include "platform/rtl/CodePage.h"
#include "platform/sapi/SpeakableText.h"
#include "platform/sapi/espeak/voice/Synthesizer.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct Voice {
    const char* identifier;
    const char* language;
};
constexpr Voice kVoices[] = {{"zlw/cs", "cs"}, {"zlw/sk", "sk"}, {"gmw/de", "de"}, {"gmw/en", "en-gb"}};

sapi::voice::Synthesizer& Started()
{
    static sapi::voice::Synthesizer synthesizer;
    static const bool started = synthesizer.Start() != 0;
    if (!started)
        std::abort();
    return synthesizer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const Voice& voice = kVoices[data[0] % 4];
    // The engine's whole range: 88 to 350 words per minute, pitch 10 to 100.
    const int wordsPerMinute = 88 + data[1] % 263;
    const int pitch = 10 + data[2] % 91;
    const std::string line(reinterpret_cast<const char*>(data) + 3, size - 3);
    const std::string text = sapi::SpeakableText(rtl::AnsiToUtf8(line), voice.language);
    Started().Speak(voice.identifier, wordsPerMinute, pitch, text, [](const int16_t*, int) { return true; });
    return 0;
}
