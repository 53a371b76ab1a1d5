// The engine's side of its synthesis process, kavenor-voice, where espeak-ng runs: starts it,
// hands it texts, takes back samples, and starts it again when it dies. One thread of ours makes
// every exchange with it, so texts are synthesised one after another in the order posted.
#pragma once

#include "platform/com/Com.h"
#include "platform/sapi/VoicePipe.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace sapi {

// espeak-ng's voice data cannot be found or read.
inline constexpr com::HRESULT SAPI_E_NOVOICEDATA = static_cast<com::HRESULT>(0x80044A02);
// The synthesis process cannot be found or does not start.
inline constexpr com::HRESULT SAPI_E_NOVOICEPROCESS = static_cast<com::HRESULT>(0x80044A04);

// The file name of the synthesis process, installed beside the program.
inline constexpr const char* kVoiceProgram = "kavenor-voice";

// The synthesis settings of one text, in espeak-ng's own units.
struct EspeakSettings {
    int wordsPerMinute;
    int pitch;
};

class VoiceProcess {
public:
    static VoiceProcess& Instance();
    ~VoiceProcess();

    // The first call that succeeds starts the process and lists its voices; every later call
    // answers at once, never behind queued speech. The voices and their order stay as they were
    // then for the whole run.
    com::HRESULT Start();
    uint32_t SampleRate() const { return sampleRate_; }
    // The installed voices, the desktop language's first; empty before Start succeeded.
    const std::vector<EspeakVoice>& Voices() const { return voices_; }

    // Runs a job on the engine thread after the jobs posted before it.
    void Post(std::function<void()> job);

    // On the engine thread only. Speaks plain UTF-8 text; each block of mono samples goes to
    // onSamples, and synthesis stops early when it returns false. When the process dies or stops
    // answering, the text is lost and a new process is started for the next one.
    using SampleHandler = std::function<bool(const int16_t* samples, int count)>;
    void Synthesize(const std::string& voiceIdentifier, const EspeakSettings& settings,
                    const std::string& utf8Text, const SampleHandler& onSamples);

private:
    VoiceProcess();
    void Loop();
    void Call(const std::function<void()>& job);
    com::HRESULT Launch();
    // Kills the process at once: it died, hung or never started.
    void Stop();
    // Closes the process's socket and lets it end by itself; kills it if it does not.
    void End();
    com::HRESULT ListVoices();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    bool started_ = false;
    // Written once, by the first Start that succeeds, before anything reads them.
    uint32_t sampleRate_ = 0;
    std::vector<EspeakVoice> voices_;
    // The process; touched on the engine thread only.
    pid_t pid_ = -1;
    int socket_ = -1;
    uint32_t nextText_ = 0;
    std::thread thread_;
};

// Where the synthesis process is: beside the running program, in the install's libexec folder,
// or one folder up (tests and benchmarks in the build tree); empty when it is nowhere.
std::string FindVoiceProgram();

} // namespace sapi
