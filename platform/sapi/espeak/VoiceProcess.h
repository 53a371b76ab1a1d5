// The engine's side of its synthesis process, kavenor-voice, where espeak-ng runs: starts it,
// hands it texts, takes back samples, and starts it again when it dies or hangs. One thread of ours
// makes every exchange with it, so texts are synthesised one after another in the order posted.
#pragma once

#include "platform/com/Com.h"
#include "platform/sapi/espeak/VoicePipe.h"

#include <chrono>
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
    // The live engine's process. Work that must not wait behind live speech (a rendering) makes
    // processes of its own.
    static VoiceProcess& Instance();
    VoiceProcess();
    ~VoiceProcess();
    VoiceProcess(const VoiceProcess&) = delete;
    VoiceProcess& operator=(const VoiceProcess&) = delete;

    // The first call that succeeds starts the process and lists its voices; every later call
    // answers at once, never behind queued speech. The voices and their order stay as they were
    // then for the whole run.
    com::HRESULT Start();
    uint32_t SampleRate() const { return sampleRate_; }
    // The installed voices, the desktop language's first; empty before Start succeeded.
    const std::vector<EspeakVoice>& Voices() const { return voices_; }

    // Runs a job on the engine thread after the jobs posted before it.
    void Post(std::function<void()> job);
    // From any thread: a text being synthesised may no longer be wanted. The engine thread asks
    // at once, even while the process is silent.
    void Interrupt();

    // On the engine thread only. Speaks plain UTF-8 text; each block of mono samples goes to
    // onSamples, and synthesis stops early when it returns false or, after an Interrupt, wanted
    // does. When the process dies or stops answering, the text is lost and a new process is
    // started for the next one. True when the text was spoken to its end.
    using SampleHandler = std::function<bool(const int16_t* samples, int count)>;
    bool Synthesize(const std::string& voiceIdentifier, const EspeakSettings& settings,
                    const std::string& utf8Text, const SampleHandler& onSamples,
                    const std::function<bool()>& wanted);

private:
    void Loop();
    // Between jobs: sleeps until one is posted, and collects a process that died meanwhile.
    void Idle();
    void Call(const std::function<void()>& job);
    // Wakes the engine thread wherever it waits.
    void Wake();
    enum class Wait { Answer, Woken, TimedOut };
    // Waits for the process's next message until the deadline, or until the engine thread is woken.
    Wait WaitForAnswer(std::chrono::steady_clock::time_point deadline);
    com::HRESULT Launch();
    // Kills the process at once: it died, hung or never started.
    void Stop();
    // Closes the process's socket and lets it end by itself; kills it if it does not.
    void End();
    com::HRESULT ListVoices();

    std::mutex mutex_;
    // Readable when the engine thread has something to look at: a job, an interrupt, the end.
    int wake_ = -1;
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
