#include "platform/sapi/espeak/TtsEngine.h"

#include "platform/rtl/CodePage.h"
#include "platform/sapi/AudioSink.h"
#include "platform/sapi/CatchUp.h"
#include "platform/sapi/ControlTags.h"
#include "platform/sapi/LanguageNames.h"
#include "platform/sapi/SpeakableText.h"
#include "platform/sapi/SpeakingObject.h"
#include "platform/sapi/VoiceSettings.h"
#include "platform/sapi/espeak/VoiceProcess.h"
#include "speech/Speech.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace sapi {

namespace {

using com::HRESULT;

// What one speaking object has queued, shared with the engine thread while it speaks.
struct SpeechQueue {
    // A text goes with the settings it was queued under: a setting changed afterwards, by a tag
    // or an attribute call, applies to the texts queued after it, and a discard, which drops
    // texts, keeps it.
    struct Item {
        // As the program gave it: it is made fit for espeak-ng on the engine thread, since for a
        // line of many megabytes that takes seconds.
        std::string text;
        // Counted once, when it is queued: the catch-up rule reads it for every text after it.
        size_t characters = 0;
        Settings settings;
        CatchUp::Clock::time_point due; // when it was queued
        // Queued while nothing was waiting or being synthesised, and what still sounded was about
        // to end or had just been discarded: it is behind nothing, so it is said at the set speed
        // (a line in sparse dialogue, a slider's number after its discard).
        bool alone = false;
    };

    std::mutex mutex;
    std::condition_variable changed;
    // Raised by every discard: speech begun before it is not continued.
    uint64_t generation = 0;
    std::deque<Item> items;
    Settings settings;
    bool draining = false;
    // A text is being synthesised and has not been discarded.
    bool synthesising = false;
    // Everything was discarded and nothing has been queued since: the sound device may not yet
    // tell that what it held is gone.
    bool discarded = false;
    CatchUp catchUp;
    bool closed = false;
    com::ComPtr<IAudioSink> sink;
    std::string voice;
    std::string language;

    bool Current(uint64_t gen) const { return gen == generation && !closed; }
};

// How far synthesis may run ahead of the speaker, so a long queue does not pile up in the
// sound server; a discard drops the lot anyway.
constexpr uint32_t kAheadMs = 1000;

void Speak(const std::shared_ptr<SpeechQueue>& q, const SpeechQueue::Item& item, const EspeakSettings& espeak,
           uint64_t gen)
{
    const double left = VolumeGain(item.settings.volume & 0xFFFF);
    const double right = VolumeGain(item.settings.volume >> 16);
    std::vector<int16_t> frames;
    bool begun = false;
    bool dropped = false;
    bool whole = true;
    uint64_t written = 0;
    const VoiceProcess::SampleHandler handler = [&](const int16_t* mono, int count) {
        count = SkipLeadingSilence(mono, count, begun);
        if (count == 0)
            return true;
        written += static_cast<uint64_t>(count);
        frames.resize(2 * static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            frames[2 * i] = static_cast<int16_t>(std::lround(mono[i] * left));
            frames[2 * i + 1] = static_cast<int16_t>(std::lround(mono[i] * right));
        }
        std::unique_lock lock(q->mutex);
        if (!q->Current(gen))
            return false;
        // Sound that cannot be played now is not played late: the rest of the text is dropped.
        dropped = com::Failed(q->sink->Write(frames.data(), static_cast<uint32_t>(count)));
        if (dropped)
            return false;
        while (q->Current(gen) && q->sink->PendingMs() > kAheadMs)
            q->changed.wait_for(lock, std::chrono::milliseconds(10));
        return q->Current(gen);
    };
    const auto wanted = [&] {
        std::lock_guard lock(q->mutex);
        return q->Current(gen);
    };
    // A long text goes a piece at a time: its first words are heard without waiting for all of
    // it to be made speakable, and no piece is too big for the voice process to take.
    const std::string utf8 = rtl::AnsiToUtf8(item.text);
    size_t at = 0;
    bool going = true;
    do {
        const size_t end = PieceEnd(utf8, at);
        const std::string speakable = SpeakableText(utf8.substr(at, end - at), q->language);
        whole = VoiceProcess::Instance().Synthesize(q->voice, espeak, speakable, handler, wanted) && whole;
        at = end;
        std::lock_guard lock(q->mutex);
        going = !dropped && q->Current(gen);
    } while (going && at < utf8.size());
    std::lock_guard lock(q->mutex);
    q->synthesising = false;
    if (!going)
        return;
    q->sink->EndOfText();
    // A text cut short by a process that died or hung says nothing of the voice's pace.
    if (!whole)
        return;
    const uint32_t rate = VoiceProcess::Instance().SampleRate();
    q->catchUp.Spoken(item.characters, espeak.wordsPerMinute, std::chrono::microseconds(written * 1000000 / rate));
}

// The settings for the text at the front of the queue: its own, the rate raised while the queue
// is behind. Under the queue's lock.
EspeakSettings SettingsForNext(SpeechQueue& q)
{
    const SpeechQueue::Item& next = q.items.front();
    EspeakSettings espeak = ForEspeak(next.settings);
    // A film played faster or slower is read at its pace; the catch-up works from there, and the
    // two together stay within its limit.
    const double film = FilmRateFactor();
    const auto atFilmRate = [film](int wordsPerMinute) { return static_cast<int>(wordsPerMinute * film); };
    if (next.alone) {
        espeak.wordsPerMinute = CatchUp::WordsPerMinute(espeak.wordsPerMinute, film, WordsPerMinute(kMaxSpeed));
        return espeak;
    }
    std::vector<CatchUp::Waiting> waiting;
    for (const SpeechQueue::Item& item : q.items)
        waiting.push_back({item.due, item.characters, atFilmRate(ForEspeak(item.settings).wordsPerMinute)});
    const auto soundFree = CatchUp::Clock::now() + std::chrono::milliseconds(q.sink->PendingMs());
    const double factor = std::min(film * q.catchUp.Factor(soundFree, waiting), CatchUp::kLimit);
    espeak.wordsPerMinute = CatchUp::WordsPerMinute(espeak.wordsPerMinute, factor, WordsPerMinute(kMaxSpeed));
    return espeak;
}

// Runs on the engine thread: speaks the queue until it is empty or closed.
void Drain(const std::shared_ptr<SpeechQueue>& q)
{
    for (;;) {
        SpeechQueue::Item item;
        EspeakSettings espeak;
        uint64_t gen;
        {
            std::lock_guard lock(q->mutex);
            if (q->closed || q->items.empty()) {
                q->draining = false;
                return;
            }
            espeak = SettingsForNext(*q);
            item = std::move(q->items.front());
            q->items.pop_front();
            q->synthesising = true;
            gen = q->generation;
        }
        Speak(q, item, espeak, gen);
    }
}

class EspeakCentral final : public SpeakingObject<SpeechQueue> {
public:
    EspeakCentral(const EspeakVoice& voice, com::ComPtr<IAudioSink> sink)
        : SpeakingObject(std::make_shared<SpeechQueue>())
    {
        state_->voice = voice.identifier;
        state_->language = voice.language;
        state_->sink = std::move(sink);
    }

    ~EspeakCentral() override
    {
        {
            std::lock_guard lock(state_->mutex);
            state_->closed = true;
            state_->items.clear();
        }
        state_->changed.notify_all();
        VoiceProcess::Instance().Interrupt();
        state_->sink->Discard();
    }

    HRESULT TextData(speech::VOICECHARSET charset, com::DWORD flags, speech::SDATA text, void*,
                     com::IID) override
    {
        if (HRESULT hr = CheckPlainText(charset, flags, text); com::Failed(hr))
            return hr;
        // A text that cannot be heard is refused, so the caller learns of it and may offer it again.
        if (HRESULT hr = state_->sink->Check(); com::Failed(hr))
            return hr;
        std::string raw = TextBytes(text);
        const size_t characters = CharacterCount(raw);
        std::lock_guard lock(state_->mutex);
        const bool alone = state_->items.empty() && !state_->synthesising &&
                           (state_->discarded ||
                            state_->sink->PendingMs() <= CatchUp::kAllowance / std::chrono::milliseconds(1));
        state_->discarded = false;
        state_->items.push_back({std::move(raw), characters, state_->settings, CatchUp::Clock::now(), alone});
        if (!state_->draining) {
            state_->draining = true;
            VoiceProcess::Instance().Post([q = state_] { Drain(q); });
        }
        return com::S_OK;
    }

    HRESULT AudioReset() override
    {
        {
            std::lock_guard lock(state_->mutex);
            ++state_->generation;
            state_->items.clear();
            state_->synthesising = false;
            state_->discarded = true;
        }
        state_->changed.notify_all();
        // The engine thread may be waiting on a silent synthesis process for the text just dropped.
        VoiceProcess::Instance().Interrupt();
        state_->sink->Discard();
        return com::S_OK;
    }
};

VoiceMode MakeMode(const EspeakVoice& voice)
{
    VoiceMode mode;
    mode.modeId = ModeIdForVoice(voice.identifier);
    mode.maker = "eSpeak NG contributors";
    mode.product = "eSpeak NG";
    mode.name = EspeakVoiceName(voice.name);
    mode.language = voice.language;
    mode.speaker = voice.identifier;
    mode.gender = static_cast<uint16_t>(voice.gender);
    mode.age = static_cast<uint16_t>(voice.age);
    return mode;
}

// espeak-ng's voices, as listed at the synthesis process's start: every enumerator gives them in
// the same order.
class EspeakEngine final : public VoiceEngine {
public:
    HRESULT Start() override
    {
        HRESULT hr = VoiceProcess::Instance().Start();
        if (com::Failed(hr))
            return hr;
        for (const EspeakVoice& voice : VoiceProcess::Instance().Voices())
            modes_.push_back(MakeMode(voice));
        return com::S_OK;
    }

    const std::vector<VoiceMode>& Voices() const override { return modes_; }

    HRESULT Select(size_t index, com::IUnknown* audio, speech::ITTSCentralA** central) override
    {
        com::ComPtr<IAudioSink> sink;
        HRESULT hr = audio->QueryInterface(IID_IAudioSink, sink.PutVoid());
        if (com::Failed(hr))
            return hr;
        hr = sink->Open(VoiceProcess::Instance().SampleRate());
        if (com::Failed(hr))
            return hr;
        *central = new EspeakCentral(VoiceProcess::Instance().Voices()[index], sink);
        return com::S_OK;
    }

private:
    std::vector<VoiceMode> modes_;
};

} // namespace

int WordsPerMinute(uint32_t speed)
{
    return static_cast<int>(std::lround(175.0 * std::exp2((static_cast<double>(speed) - kDefaultSpeed) / 8.0)));
}

EspeakSettings ForEspeak(const Settings& s)
{
    return {WordsPerMinute(s.speed), 10 + 10 * s.pitch};
}

int SkipLeadingSilence(const int16_t*& mono, int count, bool& begun)
{
    while (!begun && count > 0) {
        begun = std::abs(mono[0]) >= kFirstSoundLevel;
        if (!begun) {
            ++mono;
            --count;
        }
    }
    return count;
}

std::unique_ptr<VoiceEngine> MakeEspeakEngine(std::function<void()>)
{
    return std::make_unique<EspeakEngine>();
}

} // namespace sapi
