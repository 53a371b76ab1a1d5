#include "platform/sapi/speechd/SpeechDispatcherEngine.h"

#include "platform/rtl/CodePage.h"
#include "platform/sapi/SpeakingObject.h"
#include "platform/sapi/speechd/SpeechDispatcherConnection.h"
#include "platform/sapi/VoiceHeard.h"
#include "platform/sapi/VoiceSettings.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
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

// Festival puts the pitch it last had, in hertz, onto each voice it changes to, and the service
// passes a pitch on to it only when it differs from the one passed last: a voice chosen after
// another (in this run, an earlier one, or another program) spoke at that one's pitch until the
// pitch was changed. Each text carries a pitch other than the one before it, a step of the
// service (an eighth of a semitone) apart, too little to hear; only the first text of a run, or
// one that follows another program's, can still meet the pitch passed last.
bool PassesEveryPitch(const SpeechDispatcherVoice& voice)
{
    return voice.module == "festival";
}

// Whether this text's pitch is the step beside the settings' own: every other text of the run,
// across connections, so that a voice chosen after another does not start where that one ended.
bool StepsAside()
{
    static std::atomic<unsigned> texts{0};
    return texts.fetch_add(1) % 2 == 0;
}

// How often a service that has gone is looked for again; each look may start it, as the first
// did. Soon enough that the held line is heard shortly after the service is back, seldom enough
// that a service that cannot start is not started over and over.
constexpr std::chrono::milliseconds kReconnectPause{1000};

// What the speaking object shares with its worker thread. Every call to the service is made on
// that thread, since any of them may wait for it: the program's thread only queues.
struct Channel {
    struct Text {
        std::string utf8;
        Settings settings; // as when the text was queued: a later change applies to later texts
    };
    enum class State { Connecting, Ready, Lost, Failed };

    std::mutex mutex;
    std::condition_variable changed;
    State state = State::Connecting;
    std::deque<Text> texts;
    bool cancel = false; // a discard not yet passed on
    bool closed = false;
    Settings settings;
};

// The service plays the sound itself and tells, on the library's own thread, when a text starts
// and stops sounding.
void TextBegins(size_t, size_t, SPDNotificationType)
{
    VoiceHeardUntil(VoiceClock::time_point::max());
}

void TextEnds(size_t, size_t, SPDNotificationType)
{
    VoiceSilent();
}

bool Prepare(SPDConnection* connection, const SpeechDispatcherVoice& voice)
{
    connection->callback_begin = TextBegins;
    connection->callback_end = TextEnds;
    connection->callback_cancel = TextEnds;
    // Plain text: a subtitle's "<" or "&" is read as text, never as markup; punctuation is not
    // spoken as words, as a person reading the line would not.
    return spd_set_data_mode(connection, SPD_DATA_TEXT) == 0 &&
           spd_set_output_module(connection, voice.module.c_str()) == 0 &&
           (voice.language.empty() || spd_set_language(connection, voice.language.c_str()) == 0) &&
           spd_set_synthesis_voice(connection, voice.name.c_str()) == 0 &&
           spd_set_punctuation(connection, SPD_PUNCT_NONE) == 0 &&
           spd_set_notification_on(connection, SPD_BEGIN) == 0 &&
           spd_set_notification_on(connection, SPD_END) == 0 &&
           spd_set_notification_on(connection, SPD_CANCEL) == 0;
}

// A connection set up for this voice, or null.
SPDConnection* Connect(const SpeechDispatcherVoice& voice)
{
    SPDConnection* connection = OpenSpeechDispatcher("speech");
    if (connection && !Prepare(connection, voice)) {
        spd_close(connection);
        return nullptr;
    }
    return connection;
}

void Apply(SPDConnection* connection, const Settings& s, bool stepAside)
{
    const int pitch = SpeechDispatcherPitch(s.pitch);
    spd_set_voice_rate(connection, SpeechDispatcherRate(s.speed));
    spd_set_voice_pitch(connection, stepAside ? pitch + (pitch > 0 ? -1 : 1) : pitch);
    spd_set_volume(connection, SpeechDispatcherVolume(s.volume));
}

// Runs on the worker thread until the speaking object is released. A connection whose service
// has gone is closed, and a new one looked for until the service is back; the text that could
// not be handed over is kept and goes first then.
void Serve(const std::shared_ptr<Channel>& channel, const SpeechDispatcherVoice& voice)
{
    SPDConnection* connection = Connect(voice);
    {
        std::lock_guard lock(channel->mutex);
        channel->state = connection ? Channel::State::Ready : Channel::State::Failed;
    }
    channel->changed.notify_all();
    if (!connection)
        return;
    Settings applied;
    bool fresh = true; // a new connection has the service's own settings, not yet ours
    const bool everyPitch = PassesEveryPitch(voice);
    for (;;) {
        std::unique_lock lock(channel->mutex);
        if (channel->state == Channel::State::Lost) {
            lock.unlock();
            if (connection)
                spd_close(connection);
            connection = nullptr;
            lock.lock();
            if (channel->changed.wait_for(lock, kReconnectPause, [&] { return channel->closed; }))
                break;
            lock.unlock();
            connection = Connect(voice);
            lock.lock();
            if (connection) {
                channel->state = Channel::State::Ready;
                channel->cancel = false; // nothing was said on this connection
                fresh = true;
            }
            continue;
        }
        channel->changed.wait(lock, [&] {
            return channel->closed || channel->state == Channel::State::Lost || channel->cancel ||
                   !channel->texts.empty();
        });
        if (channel->closed)
            break;
        if (channel->state == Channel::State::Lost)
            continue;
        bool delivered;
        if (channel->cancel) {
            channel->cancel = false;
            lock.unlock();
            delivered = spd_cancel(connection) == 0;
            lock.lock();
        } else {
            Channel::Text text = std::move(channel->texts.front());
            channel->texts.pop_front();
            lock.unlock();
            if (fresh || everyPitch || applied != text.settings) {
                Apply(connection, text.settings, everyPitch && StepsAside());
                applied = text.settings;
                fresh = false;
            }
            // Message priority: the service queues our texts behind each other and no other
            // client's message drops them (a text-priority one would be dropped by a screen
            // reader's message).
            delivered = spd_say(connection, SPD_MESSAGE, text.utf8.c_str()) >= 0;
            lock.lock();
            // Unless a discard came meanwhile, the text waits for the service's return.
            if (!delivered && !channel->cancel)
                channel->texts.push_front(std::move(text));
        }
        if (!delivered) {
            channel->state = Channel::State::Lost;
            VoiceSilent(); // a service that has gone says no end
        }
    }
    // Released: what it still says is not heard.
    if (connection) {
        spd_cancel(connection);
        spd_close(connection);
    }
    VoiceSilent();
}

// Control characters end the service's lines or mean nothing to a synthesizer.
std::string Speakable(std::string utf8)
{
    for (char& c : utf8)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return utf8;
}

class SpeechDispatcherCentral final : public SpeakingObject<Channel> {
public:
    explicit SpeechDispatcherCentral(const SpeechDispatcherVoice& voice)
        : SpeakingObject(std::make_shared<Channel>(), AppliesVolume(voice))
    {
        // Detached: a service that hangs keeps its thread, never the program's.
        std::thread([channel = state_, voice] { Serve(channel, voice); }).detach();
    }

    ~SpeechDispatcherCentral() override
    {
        {
            std::lock_guard lock(state_->mutex);
            state_->closed = true;
            state_->texts.clear();
        }
        state_->changed.notify_all();
    }

    // Waits within the bound for the connection; false when there is none.
    bool Connected()
    {
        std::unique_lock lock(state_->mutex);
        state_->changed.wait_for(lock, kSpeechDispatcherBound,
                                 [&] { return state_->state != Channel::State::Connecting; });
        return state_->state == Channel::State::Ready;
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
            std::lock_guard lock(state_->mutex);
            // A text the service cannot take now is refused, so the caller learns of it and
            // offers it again; the worker connects again meanwhile.
            if (state_->state != Channel::State::Ready)
                return SAPI_E_SPEECHDISPATCHERLOST;
            state_->texts.push_back({std::move(utf8), state_->settings});
        }
        state_->changed.notify_all();
        return com::S_OK;
    }

    HRESULT AudioReset() override
    {
        {
            std::lock_guard lock(state_->mutex);
            state_->texts.clear();
            state_->cancel = true;
        }
        state_->changed.notify_all();
        VoiceSilent();
        return com::S_OK;
    }
};

VoiceMode MakeMode(const SpeechDispatcherVoice& voice)
{
    VoiceMode mode;
    mode.modeId = ModeId(voice);
    mode.maker = "Speech Dispatcher";
    mode.product = "Speech Dispatcher " + voice.module;
    mode.name = ModeName(voice);
    mode.language = voice.language;
    mode.speaker = voice.name;
    return mode;
}

// Speech Dispatcher's voices, listed while the enumerator is in use: they arrive a moment after
// it is made, or never when the service does not answer.
class SpeechDispatcherEngine final : public VoiceEngine {
public:
    explicit SpeechDispatcherEngine(std::function<void()> added)
    {
        listing_.OnListed([this, added = std::move(added)](std::vector<SpeechDispatcherVoice> served) {
            served_ = std::move(served);
            for (const SpeechDispatcherVoice& voice : served_)
                modes_.push_back(MakeMode(voice));
            if (!served_.empty())
                added();
        });
    }

    HRESULT Start() override { return com::S_OK; }

    const std::vector<VoiceMode>& Voices() const override { return modes_; }

    HRESULT Select(size_t index, com::IUnknown*, speech::ITTSCentralA** central) override
    {
        return CreateSpeechDispatcherCentral(served_[index], central);
    }

private:
    std::vector<SpeechDispatcherVoice> served_;
    std::vector<VoiceMode> modes_;
    SpeechDispatcherListing listing_;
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

std::unique_ptr<VoiceEngine> MakeSpeechDispatcherEngine(std::function<void()> added)
{
    return std::make_unique<SpeechDispatcherEngine>(std::move(added));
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
