// The real speech engine's Czech voice, speaking into an in-memory audio destination of its own;
// and where the tests find espeak-ng's Czech voice, by the engine or by the synthesis process.
#pragma once

#include "support/doubles/MemoryAudioDest.h"
#include "platform/sapi/espeak/VoicePipe.h"
#include "speech/Speech.h"

#include <string>
#include <vector>

namespace testsupport {

// Every mode the enumerator lists, from its start.
std::vector<speech::TTSMODEINFOA> AllModes(speech::ITTSEnumA* voices);
std::string NameOf(const speech::TTSMODEINFOA& mode);

// The speaking object of the mode named "Czech", writing into `audio`; null when none is listed.
com::ComPtr<speech::ITTSCentralA> SelectCzech(speech::ITTSEnumA* voices, speech::IUnknown* audio);

// espeak-ng's Czech voice as a synthesis process of its own lists it, for a rendering; an empty
// identifier when the process does not start or espeak-ng has no Czech voice.
sapi::EspeakVoice CzechEspeakVoice();

// A Czech speaking object writing into its own in-memory destination; central is empty when
// espeak-ng has no Czech voice.
struct CzechVoice {
    com::ComPtr<MemoryAudioDest> dest;
    com::ComPtr<speech::ITTSCentralA> central;
    com::ComPtr<speech::ITTSAttributesA> attributes;
    size_t queued = 0;

    explicit CzechVoice(MemoryAudioDest::Pace pace = MemoryAudioDest::Pace::RealTime);

    void Speak(const std::string& bytes);
    // Speaks once the texts queued before have been heard: nothing waits, so the voice does not
    // speed up to catch up, and the text is said at the set speed.
    void SpeakInTurn(const std::string& bytes);
    void Inject(const std::string& tag);

    // Waits until this many texts have been spoken through; the left channel.
    std::vector<int16_t> Heard(size_t texts);

    // Where text `index` begins in what was heard: where the one before it ended.
    size_t StartOf(size_t index) const { return index == 0 ? 0 : dest->TextEnds().at(index - 1); }
    size_t EndOf(size_t index) const { return dest->TextEnds().at(index); }
};

} // namespace testsupport
