/*
 * Runs espeak-ng jobs on one thread of its own. Post queues a job and returns; Call queues one and
 * waits for it, which is how Start and ListVoices work. Start has to succeed before voices can be
 * listed. Synthesize passes samples to its handler through OnSynth while espeak_Synth is still
 * running.
 */
#include "platform/sapi/Espeak.h"

#include <espeak-ng/speak_lib.h>

#include <cstring>
#include <future>

namespace sapi {

namespace {

// Short blocks: the first sound is handed on sooner and a discard stops synthesis sooner.
constexpr int kBlockMs = 20;

} // namespace

Espeak& Espeak::Instance()
{
    static Espeak espeak;
    return espeak;
}

Espeak::Espeak() : thread_([this] { Loop(); }) {}

Espeak::~Espeak()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void Espeak::Loop()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Stopping alone does not end the loop: jobs still queued at destruction run first, so
            // a Call already waiting gets its answer.
            if (jobs_.empty())
                break;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
    if (sampleRate_ != 0)
        espeak_Terminate();
}

void Espeak::Post(std::function<void()> job)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

// Must not be called from a job: the one thread would wait for itself. Because it waits, the job
// may capture the caller's locals by reference.
void Espeak::Call(const std::function<void()>& job)
{
    std::promise<void> done;
    Post([&] {
        job();
        done.set_value();
    });
    done.get_future().wait();
}

com::HRESULT Espeak::Start()
{
    Call([this] {
        if (started_)
            return;
        // Set before the attempt, so a failed initialisation is not tried again and later calls
        // return the same error.
        started_ = true;
        // Without this option espeak-ng ends the whole process when its data is missing.
        const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, kBlockMs, nullptr,
                                           espeakINITIALIZE_DONT_EXIT);
        if (rate > 0) {
            espeak_SetSynthCallback(reinterpret_cast<t_espeak_callback*>(&Espeak::OnSynth));
            sampleRate_ = static_cast<uint32_t>(rate);
        }
    });
    return sampleRate_ != 0 ? com::S_OK : SAPI_E_NOVOICEDATA;
}

std::vector<EspeakVoice> Espeak::ListVoices()
{
    std::vector<EspeakVoice> voices;
    Call([&] {
        if (sampleRate_ == 0)
            return;
        const espeak_VOICE** list = espeak_ListVoices(nullptr);
        for (; list && *list; ++list) {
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
    });
    return voices;
}

// Does not queue itself: it uses handler_ and currentVoice_ without a lock, so it belongs inside a
// job on the engine thread.
void Espeak::Synthesize(const std::string& voiceIdentifier, const EspeakSettings& settings,
                        const std::string& utf8Text, const SampleHandler& onSamples)
{
    if (voiceIdentifier != currentVoice_) {
        if (espeak_SetVoiceByName(voiceIdentifier.c_str()) != EE_OK)
            return;
        // Recorded only once the voice is set, so a refused voice is tried again next time.
        currentVoice_ = voiceIdentifier;
    }
    espeak_SetParameter(espeakRATE, settings.wordsPerMinute, 0);
    espeak_SetParameter(espeakPITCH, settings.pitch, 0);
    handler_ = &onSamples;
    // Plain text: no markup and no phoneme input are read from it.
    espeak_Synth(utf8Text.c_str(), utf8Text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                 nullptr, nullptr);
    handler_ = nullptr;
}

int Espeak::OnSynth(short* samples, int count, void*)
{
    const SampleHandler* handler = Instance().handler_;
    if (!samples || !handler)
        return 0;
    if (count == 0)
        return 0;
    // espeak-ng goes on when the callback returns 0 and stops at 1, so a handler returning false
    // cuts the text short.
    return (*handler)(samples, count) ? 0 : 1;
}

} // namespace sapi
