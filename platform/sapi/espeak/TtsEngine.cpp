#include "platform/sapi/espeak/TtsEngine.h"

#include "platform/rtl/CodePage.h"
#include "platform/sapi/AudioSink.h"
#include "platform/sapi/CatchUp.h"
#include "platform/sapi/ControlTags.h"
#include "platform/sapi/LanguageNames.h"
#include "platform/sapi/SpeakableText.h"
#include "platform/sapi/SpeakingObject.h"
#include "platform/sapi/speechd/SpeechDispatcherEngine.h"
#include "platform/sapi/SpeechEngine.h"
#include "platform/sapi/espeak/VoiceProcess.h"
#include "platform/sapi/VoiceSettings.h"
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
using com::ULONG;

// {3A0C5E10-6B2F-4C8D-8E01-65737065616B}
constexpr com::GUID kEngineId = {0x3A0C5E10, 0x6B2F, 0x4C8D, {0x8E, 0x01, 0x65, 0x73, 0x70, 0x65, 0x61, 0x6B}};

// Our engine's layout of the 1424-byte mode description.
struct ModeRecord {
    com::GUID engineId;
    char maker[speech::TTSI_NAMELEN];
    char product[speech::TTSI_NAMELEN];
    com::GUID modeId;
    char modeName[speech::TTSI_NAMELEN];
    char language[speech::TTSI_NAMELEN];
    char speaker[speech::TTSI_NAMELEN];
    uint16_t gender; // 0 none, 1 male, 2 female
    uint16_t age;
    uint8_t reserved[1424 - 1346];
};
static_assert(sizeof(ModeRecord) == sizeof(speech::TTSMODEINFOA));
static_assert(offsetof(ModeRecord, modeId) == offsetof(speech::TTSMODEINFOA, gModeID));
static_assert(offsetof(ModeRecord, modeName) == offsetof(speech::TTSMODEINFOA, szModeName));

void CopyText(char (&field)[speech::TTSI_NAMELEN], const std::string& text)
{
    const size_t n = std::min(text.size(), sizeof field - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

ModeRecord MakeRecord(const EspeakVoice& voice)
{
    ModeRecord record{};
    record.engineId = kEngineId;
    CopyText(record.maker, "eSpeak NG contributors");
    CopyText(record.product, "eSpeak NG");
    record.modeId = ModeIdForVoice(voice.identifier);
    CopyText(record.modeName, EspeakVoiceName(voice.name));
    CopyText(record.language, voice.language);
    CopyText(record.speaker, voice.identifier);
    record.gender = static_cast<uint16_t>(voice.gender);
    record.age = static_cast<uint16_t>(voice.age);
    return record;
}

ModeRecord MakeRecord(const SpeechDispatcherVoice& voice)
{
    ModeRecord record{};
    record.engineId = kEngineId;
    CopyText(record.maker, "Speech Dispatcher");
    CopyText(record.product, "Speech Dispatcher " + voice.module);
    record.modeId = ModeId(voice);
    CopyText(record.modeName, ModeName(voice));
    CopyText(record.language, voice.language);
    CopyText(record.speaker, voice.name);
    return record;
}

uint64_t Fnv1a(const std::string& text, uint64_t hash)
{
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001B3ull;
    }
    return hash;
}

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
    if (next.alone)
        return espeak;
    std::vector<CatchUp::Waiting> waiting;
    for (const SpeechQueue::Item& item : q.items)
        waiting.push_back({item.due, item.characters, ForEspeak(item.settings).wordsPerMinute});
    const auto soundFree = CatchUp::Clock::now() + std::chrono::milliseconds(q.sink->PendingMs());
    espeak.wordsPerMinute = CatchUp::WordsPerMinute(espeak.wordsPerMinute, q.catchUp.Factor(soundFree, waiting),
                                                    WordsPerMinute(kMaxSpeed));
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

class SpeakingObject final : public com::ComObject<speech::ITTSCentralA, speech::ITTSAttributesA> {
public:
    SpeakingObject(const EspeakVoice& voice, com::ComPtr<IAudioSink> sink)
        : q_(std::make_shared<SpeechQueue>())
    {
        q_->voice = voice.identifier;
        q_->language = voice.language;
        q_->sink = std::move(sink);
    }

    ~SpeakingObject() override
    {
        {
            std::lock_guard lock(q_->mutex);
            q_->closed = true;
            q_->items.clear();
        }
        q_->changed.notify_all();
        VoiceProcess::Instance().Interrupt();
        q_->sink->Discard();
    }

    HRESULT QueryInterface(const com::IID& iid, void** object) override
    {
        return QuerySpeakingObject(this, iid, object);
    }

    HRESULT TextData(speech::VOICECHARSET charset, com::DWORD flags, speech::SDATA text, void*,
                     com::IID) override
    {
        if (HRESULT hr = CheckPlainText(charset, flags, text); com::Failed(hr))
            return hr;
        // A text that cannot be heard is refused, so the caller learns of it and may offer it again.
        if (HRESULT hr = q_->sink->Check(); com::Failed(hr))
            return hr;
        std::string raw = TextBytes(text);
        const size_t characters = CharacterCount(raw);
        std::lock_guard lock(q_->mutex);
        const bool alone = q_->items.empty() && !q_->synthesising &&
                           (q_->discarded || q_->sink->PendingMs() <= CatchUp::kAllowance / std::chrono::milliseconds(1));
        q_->discarded = false;
        q_->items.push_back({std::move(raw), characters, q_->settings, CatchUp::Clock::now(), alone});
        if (!q_->draining) {
            q_->draining = true;
            VoiceProcess::Instance().Post([q = q_] { Drain(q); });
        }
        return com::S_OK;
    }

    HRESULT Inject(const char* tag) override
    {
        if (!tag)
            return com::E_POINTER;
        const TagChange change = ParseTags(tag);
        return Set([&](Settings& s) { ApplyTags(change, s); });
    }

    HRESULT AudioReset() override
    {
        {
            std::lock_guard lock(q_->mutex);
            ++q_->generation;
            q_->items.clear();
            q_->synthesising = false;
            q_->discarded = true;
        }
        q_->changed.notify_all();
        // The engine thread may be waiting on a silent synthesis process for the text just dropped.
        VoiceProcess::Instance().Interrupt();
        q_->sink->Discard();
        return com::S_OK;
    }

    HRESULT PitchGet(uint16_t* pitch) override { return Get(pitch, &Settings::pitch); }
    HRESULT PitchSet(uint16_t pitch) override
    {
        return Set([&](Settings& s) { s.SetPitch(pitch); });
    }
    HRESULT SpeedGet(uint32_t* speed) override { return Get(speed, &Settings::speed); }
    HRESULT SpeedSet(uint32_t speed) override
    {
        return Set([&](Settings& s) { s.SetSpeed(speed); });
    }
    HRESULT VolumeGet(uint32_t* volume) override { return Get(volume, &Settings::volume); }
    HRESULT VolumeSet(uint32_t volume) override
    {
        return Set([&](Settings& s) { s.SetVolume(volume); });
    }

private:
    template <class T>
    HRESULT Get(T* out, T Settings::*field)
    {
        if (!out)
            return com::E_POINTER;
        std::lock_guard lock(q_->mutex);
        *out = q_->settings.*field;
        return com::S_OK;
    }

    template <class F>
    HRESULT Set(F change)
    {
        std::lock_guard lock(q_->mutex);
        change(q_->settings);
        return com::S_OK;
    }

    std::shared_ptr<SpeechQueue> q_;
};

// What runs when an enumerator's Speech Dispatcher voices arrive.
std::function<void()> voicesAdded;

class VoiceEnum final : public com::ComObject<speech::ITTSEnumA> {
public:
    VoiceEnum(std::vector<EspeakVoice> voices, std::unique_ptr<SpeechDispatcherListing> listing)
        : voices_(std::move(voices)), listing_(std::move(listing))
    {
        listing_->OnListed([this](std::vector<SpeechDispatcherVoice> served) {
            served_ = std::move(served);
            if (!served_.empty() && voicesAdded)
                voicesAdded();
        });
    }

    HRESULT QueryInterface(const com::IID& iid, void** object) override
    {
        if (!object)
            return com::E_POINTER;
        if (iid != com::IID_IUnknown && iid != speech::IID_ITTSEnum) {
            *object = nullptr;
            return com::E_NOINTERFACE;
        }
        *object = static_cast<speech::ITTSEnumA*>(this);
        AddRef();
        return com::S_OK;
    }

    HRESULT Next(ULONG wanted, speech::TTSMODEINFOA* modes, ULONG* fetched) override
    {
        if (!modes || (!fetched && wanted != 1))
            return com::E_POINTER;
        ULONG n = 0;
        for (; n < wanted && next_ < voices_.size() + served_.size(); ++n, ++next_) {
            const ModeRecord record = next_ < voices_.size() ? MakeRecord(voices_[next_])
                                                              : MakeRecord(served_[next_ - voices_.size()]);
            std::memcpy(&modes[n], &record, sizeof record);
        }
        if (fetched)
            *fetched = n;
        return n == wanted ? com::S_OK : com::S_FALSE;
    }

    HRESULT Reset() override
    {
        next_ = 0;
        return com::S_OK;
    }

    HRESULT Select(com::GUID modeId, speech::ITTSCentralA** central, com::IUnknown* audio) override
    {
        if (!central)
            return com::E_POINTER;
        *central = nullptr;
        if (!audio)
            return com::E_POINTER;
        auto voice = std::find_if(voices_.begin(), voices_.end(), [&](const EspeakVoice& v) {
            return ModeIdForVoice(v.identifier) == modeId;
        });
        if (voice == voices_.end()) {
            auto served = std::find_if(served_.begin(), served_.end(),
                                       [&](const SpeechDispatcherVoice& v) { return ModeId(v) == modeId; });
            return served == served_.end() ? SAPI_E_NOSUCHVOICE : CreateSpeechDispatcherCentral(*served, central);
        }
        com::ComPtr<IAudioSink> sink;
        HRESULT hr = audio->QueryInterface(IID_IAudioSink, sink.PutVoid());
        if (com::Failed(hr))
            return hr;
        hr = sink->Open(VoiceProcess::Instance().SampleRate());
        if (com::Failed(hr))
            return hr;
        *central = new SpeakingObject(*voice, sink);
        return com::S_OK;
    }

private:
    // espeak-ng's voices as listed at the engine's start, and then Speech Dispatcher's once they
    // have arrived: Reset starts them again in the same order, and what arrives goes at the end.
    std::vector<EspeakVoice> voices_;
    std::vector<SpeechDispatcherVoice> served_;
    std::unique_ptr<SpeechDispatcherListing> listing_;
    size_t next_ = 0;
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

com::GUID ModeIdForVoice(const std::string& identifier)
{
    const uint64_t high = Fnv1a(identifier, 0xCBF29CE484222325ull);
    const uint64_t low = Fnv1a(identifier, high ^ 0x6B61766E6F720000ull);
    com::GUID id;
    id.Data1 = static_cast<uint32_t>(high >> 32);
    id.Data2 = static_cast<uint16_t>(high >> 16);
    // Marked as a name-based identifier of the variant of RFC 4122.
    id.Data3 = static_cast<uint16_t>((high & 0x0FFF) | 0x5000);
    for (int i = 0; i < 8; ++i)
        id.Data4[i] = static_cast<uint8_t>(low >> (56 - 8 * i));
    id.Data4[0] = static_cast<uint8_t>((id.Data4[0] & 0x3F) | 0x80);
    return id;
}

void OnVoicesAdded(std::function<void()> handler)
{
    voicesAdded = std::move(handler);
}

HRESULT CreateVoiceEnum(const com::IID& iid, void** object)
{
    if (!object)
        return com::E_POINTER;
    *object = nullptr;
    // Speech Dispatcher is asked while the synthesis process starts, and nobody waits for its
    // answer: starting the service can take longer than all the rest of the program's start.
    auto served = std::make_unique<SpeechDispatcherListing>();
    HRESULT hr = VoiceProcess::Instance().Start();
    if (com::Failed(hr))
        return hr;
    auto* voiceEnum = new VoiceEnum(VoiceProcess::Instance().Voices(), std::move(served));
    hr = voiceEnum->QueryInterface(iid, object);
    voiceEnum->Release();
    return hr;
}

} // namespace sapi
