#include "platform/sapi/SpeechDispatcherEngine.h"

#include "platform/rtl/CodePage.h"
#include "platform/sapi/SpeakingObject.h"
#include "platform/sapi/SpeechDispatcherConnection.h"
#include "platform/sapi/TtsEngine.h"
#include "platform/sapi/VoiceSettings.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace sapi {

namespace {

using com::HRESULT;

// Speech Dispatcher's Festival module (0.11) takes the volume and never applies it to the sound:
// its voices offer no volume, rather than a slider that changes nothing.
bool AppliesVolume(const SpeechDispatcherVoice& voice)
{
    return voice.module != "festival";
}

// What the speaking object shares with its worker thread. Every call to the service is made on
// that thread, since any of them may wait for it: the program's thread only queues.
struct Channel {
    struct Text {
        std::string utf8;
        Settings settings; // as when the text was queued: a later change applies to later texts
    };
    enum class State { Connecting, Ready, Failed };

    std::mutex mutex;
    std::condition_variable changed;
    State state = State::Connecting;
    std::deque<Text> texts;
    bool cancel = false; // a discard not yet passed on
    bool closed = false;
    Settings settings;
};

bool Prepare(SPDConnection* connection, const SpeechDispatcherVoice& voice)
{
    // Plain text: a subtitle's "<" or "&" is read as text, never as markup; punctuation is not
    // spoken as words, as a person reading the line would not.
    return spd_set_data_mode(connection, SPD_DATA_TEXT) == 0 &&
           spd_set_output_module(connection, voice.module.c_str()) == 0 &&
           (voice.language.empty() || spd_set_language(connection, voice.language.c_str()) == 0) &&
           spd_set_synthesis_voice(connection, voice.name.c_str()) == 0 &&
           spd_set_punctuation(connection, SPD_PUNCT_NONE) == 0;
}

void Apply(SPDConnection* connection, const Settings& s)
{
    spd_set_voice_rate(connection, SpeechDispatcherRate(s.speed));
    spd_set_voice_pitch(connection, SpeechDispatcherPitch(s.pitch));
    spd_set_volume(connection, SpeechDispatcherVolume(s.volume));
}

// Runs on the worker thread until the speaking object is released.
void Serve(const std::shared_ptr<Channel>& channel, const SpeechDispatcherVoice& voice)
{
    SPDConnection* connection = OpenSpeechDispatcher("speech");
    const bool ready = connection && Prepare(connection, voice);
    {
        std::lock_guard lock(channel->mutex);
        channel->state = ready ? Channel::State::Ready : Channel::State::Failed;
    }
    channel->changed.notify_all();
    if (!ready) {
        if (connection)
            spd_close(connection);
        return;
    }
    std::optional<Settings> applied;
    for (;;) {
        std::unique_lock lock(channel->mutex);
        channel->changed.wait(lock, [&] { return channel->closed || channel->cancel || !channel->texts.empty(); });
        if (channel->closed)
            break;
        if (channel->cancel) {
            channel->cancel = false;
            lock.unlock();
            spd_cancel(connection);
            continue;
        }
        const Channel::Text text = std::move(channel->texts.front());
        channel->texts.pop_front();
        lock.unlock();
        if (applied != text.settings) {
            Apply(connection, text.settings);
            applied = text.settings;
        }
        // Message priority: the service queues our texts behind each other and no other client's
        // message drops them (a text-priority one would be dropped by a screen reader's message).
        spd_say(connection, SPD_MESSAGE, text.utf8.c_str());
    }
    // Released: what it still says is not heard.
    spd_cancel(connection);
    spd_close(connection);
}

// Control characters end the service's lines or mean nothing to a synthesizer.
std::string Speakable(std::string utf8)
{
    for (char& c : utf8)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return utf8;
}

class SpeechDispatcherCentral final : public com::ComObject<speech::ITTSCentralA, speech::ITTSAttributesA> {
public:
    explicit SpeechDispatcherCentral(const SpeechDispatcherVoice& voice)
        : channel_(std::make_shared<Channel>()), volumeOffered_(AppliesVolume(voice))
    {
        // Detached: a service that hangs keeps its thread, never the program's.
        std::thread([channel = channel_, voice] { Serve(channel, voice); }).detach();
    }

    ~SpeechDispatcherCentral() override
    {
        {
            std::lock_guard lock(channel_->mutex);
            channel_->closed = true;
            channel_->texts.clear();
        }
        channel_->changed.notify_all();
    }

    // Waits within the bound for the connection; false when there is none.
    bool Connected()
    {
        std::unique_lock lock(channel_->mutex);
        channel_->changed.wait_for(lock, kSpeechDispatcherBound,
                                   [&] { return channel_->state != Channel::State::Connecting; });
        return channel_->state == Channel::State::Ready;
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
        std::string utf8 = Speakable(rtl::AnsiToUtf8(TextBytes(text)));
        // Nothing to say: the service would refuse an empty message.
        if (utf8.find_first_not_of(' ') == std::string::npos)
            return com::S_OK;
        {
            std::lock_guard lock(channel_->mutex);
            channel_->texts.push_back({std::move(utf8), channel_->settings});
        }
        channel_->changed.notify_all();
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
            std::lock_guard lock(channel_->mutex);
            channel_->texts.clear();
            channel_->cancel = true;
        }
        channel_->changed.notify_all();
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
    HRESULT VolumeGet(uint32_t* volume) override
    {
        return volumeOffered_ ? Get(volume, &Settings::volume) : com::E_NOTIMPL;
    }
    HRESULT VolumeSet(uint32_t volume) override
    {
        return volumeOffered_ ? Set([&](Settings& s) { s.SetVolume(volume); }) : com::E_NOTIMPL;
    }

private:
    template <class T>
    HRESULT Get(T* out, T Settings::*field)
    {
        if (!out)
            return com::E_POINTER;
        std::lock_guard lock(channel_->mutex);
        *out = channel_->settings.*field;
        return com::S_OK;
    }

    template <class F>
    HRESULT Set(F change)
    {
        std::lock_guard lock(channel_->mutex);
        change(channel_->settings);
        return com::S_OK;
    }

    const std::shared_ptr<Channel> channel_;
    const bool volumeOffered_;
};

} // namespace

int SpeechDispatcherRate(uint32_t speed)
{
    // The service's rate r plays at 2^(r/100) times the voice's normal tempo (so Festival's
    // module does it, and others in the same direction): the same tempo steps as the espeak-ng
    // voices, each level 2^(1/8) faster than the one below, level 8 the normal tempo.
    return static_cast<int>(std::lround(100.0 * (static_cast<double>(speed) - kDefaultSpeed) / 8.0));
}

int SpeechDispatcherPitch(uint16_t pitch)
{
    // The service's pitch p raises the voice's own by 2^(p/100): each level 2^(1/5), more than two
    // semitones, above the one below; level 4 the voice's own pitch, as for espeak-ng.
    return 20 * (static_cast<int>(pitch) - kDefaultPitch);
}

int SpeechDispatcherVolume(uint32_t volume)
{
    // The service scales the samples by (volume + 100) / 200; the louder channel sets it.
    const double gain = VolumeGain(std::max(volume & 0xFFFF, volume >> 16));
    return std::clamp(static_cast<int>(std::lround(200 * gain - 100)), -100, 100);
}

HRESULT CreateSpeechDispatcherCentral(const SpeechDispatcherVoice& voice, speech::ITTSCentralA** central)
{
    auto* object = new SpeechDispatcherCentral(voice);
    if (!object->Connected()) {
        object->Release();
        return SAPI_E_NOSPEECHDISPATCHER;
    }
    *central = object;
    return com::S_OK;
}

} // namespace sapi
