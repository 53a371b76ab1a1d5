// espeak-ng keeps global state and is not thread-safe: one thread of ours makes every call to it,
// from start-up to the last sample.
#pragma once

#include "platform/com/Com.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sapi {

// espeak-ng's voice data cannot be found or read.
inline constexpr com::HRESULT SAPI_E_NOVOICEDATA = static_cast<com::HRESULT>(0x80044A02);

struct EspeakVoice {
    std::string name;       // UTF-8, as espeak-ng names the voice
    std::string identifier; // the voice file, e.g. "zlw/cs"
    std::string language;   // the voice's first language, e.g. "cs"
    int gender = 0;         // 0 none, 1 male, 2 female
    int age = 0;
};

// The synthesis settings of one text, in espeak-ng's own units.
struct EspeakSettings {
    int wordsPerMinute;
    int pitch;
};

class Espeak {
public:
    static Espeak& Instance();
    ~Espeak();

    // Starts espeak-ng on its thread the first time; fails when its voice data is missing.
    com::HRESULT Start();
    uint32_t SampleRate() const { return sampleRate_; }
    std::vector<EspeakVoice> ListVoices();

    // Runs a job on the espeak-ng thread after the jobs posted before it.
    void Post(std::function<void()> job);

    // On the espeak-ng thread only. Speaks UTF-8 plain text; each block of mono samples goes to
    // onSamples, and synthesis stops early when it returns false. A voice that cannot be loaded
    // says nothing.
    using SampleHandler = std::function<bool(const int16_t* samples, int count)>;
    void Synthesize(const std::string& voiceIdentifier, const EspeakSettings& settings,
                    const std::string& utf8Text, const SampleHandler& onSamples);

private:
    Espeak();
    void Loop();
    void Call(const std::function<void()>& job);
    static int OnSynth(short* samples, int count, void* events);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    bool started_ = false;
    uint32_t sampleRate_ = 0;
    std::string currentVoice_;
    const SampleHandler* handler_ = nullptr;
    std::thread thread_;
};

} // namespace sapi
