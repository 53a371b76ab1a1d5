#include "platform/sapi/PulseAudioDest.h"

#include "platform/sapi/AudioSink.h"
#include "platform/sapi/ScreenReaderSound.h"
#include "platform/sapi/VoiceHeard.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace sapi {

namespace {

// Sound starts after this much is buffered, so a short line is not held back waiting for more.
constexpr uint32_t kStartAfterMs = 5;
// How much the server keeps ahead of the speaker; small, so that dropping speech is quick.
constexpr uint32_t kTargetLatencyMs = 40;
// How often a lost server is looked for again: soon enough that the next line after its return
// is heard, seldom enough to cost nothing while it stays away.
constexpr pa_usec_t kReconnectPauseUs = 250 * PA_USEC_PER_MSEC;
// A voice that a screen reader starts to speak over while its first this much is still held (a
// second or so of it heard, the rest written ahead) is said again from its start after the
// screen reader, so that its first words are heard whole; one further on pauses and goes on.
constexpr uint32_t kOpeningMs = 2000;

// Plays on the sound server through a connection of its own, run by PulseAudio's own thread.
// When the server goes away (it crashed, or was restarted), that thread connects again in the
// background until the server is back, and opens the stream again: the program's thread never
// waits for it, and learns of the loss from Check.
class PulseAudioDest final : public AudioDestination {
public:
    ~PulseAudioDest() override
    {
        if (!loop_)
            return;
        pa_threaded_mainloop_lock(loop_);
        closing_ = true;
        if (retry_)
            pa_threaded_mainloop_get_api(loop_)->time_free(retry_);
        Disconnect();
        pa_threaded_mainloop_unlock(loop_);
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
    }

    com::HRESULT Connect()
    {
        loop_ = pa_threaded_mainloop_new();
        if (!loop_)
            return com::E_OUTOFMEMORY;
        if (pa_threaded_mainloop_start(loop_) < 0)
            return com::E_FAIL;
        Locked lock(loop_);
        if (!ConnectContext())
            return SAPI_E_NOSOUNDSERVER;
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(context_);
            if (state == PA_CONTEXT_READY) {
                connected_ = true; // from here on a lost server is looked for again
                WatchScreenReader();
                return com::S_OK;
            }
            if (!PA_CONTEXT_IS_GOOD(state))
                return SAPI_E_NOSOUNDSERVER;
            pa_threaded_mainloop_wait(loop_);
        }
    }

    com::HRESULT Open(uint32_t sampleRate) override
    {
        Locked lock(loop_);
        if (Ready() && rate_ == sampleRate)
            return com::S_OK;
        if (pa_context_get_state(context_) != PA_CONTEXT_READY)
            return SAPI_E_SOUNDSERVERLOST;
        rate_ = sampleRate;
        if (!OpenStream())
            return SAPI_E_NOSOUNDSERVER;
        for (;;) {
            pa_stream_state_t state = pa_stream_get_state(stream_);
            if (state == PA_STREAM_READY)
                return com::S_OK;
            if (!PA_STREAM_IS_GOOD(state))
                return SAPI_E_NOSOUNDSERVER;
            pa_threaded_mainloop_wait(loop_);
        }
    }

    com::HRESULT Check() override
    {
        Locked lock(loop_);
        return Ready() ? com::S_OK : SAPI_E_SOUNDSERVERLOST;
    }

    com::HRESULT Write(const int16_t* frames, uint32_t frameCount) override
    {
        Locked lock(loop_);
        if (!Ready())
            return SAPI_E_SOUNDSERVERLOST;
        if (pa_stream_write(stream_, frames, frameCount * 2 * sizeof(int16_t), nullptr, 0,
                            PA_SEEK_RELATIVE) < 0)
            return SAPI_E_SOUNDSERVERLOST;
        // Heard until all that is written has played, counted from what was written: the server's
        // own timing is stale just after a discard and before a stream first plays. While the
        // voice waits for the screen reader, its clock stands still where the wait began.
        const auto played = std::chrono::microseconds(uint64_t{frameCount} * 1000000 / rate_);
        const VoiceClock::time_point from = waiting_ ? waitingSince_ : VoiceClock::now();
        Keep(frames, frameCount, writtenUntil_ <= from);
        writtenUntil_ = std::max(writtenUntil_, from) + played;
        if (!waiting_)
            VoiceHeardUntil(writtenUntil_ + std::chrono::milliseconds(kTargetLatencyMs));
        return com::S_OK;
    }

    com::HRESULT EndOfText() override
    {
        Locked lock(loop_);
        if (Ready())
            Forget(pa_stream_trigger(stream_, nullptr, nullptr));
        return com::S_OK;
    }

    com::HRESULT Discard() override
    {
        Locked lock(loop_);
        if (Ready())
            Forget(pa_stream_flush(stream_, nullptr, nullptr));
        writtenUntil_ = {};
        opening_.clear();
        keepingOpening_ = false;
        VoiceSilent();
        return com::S_OK;
    }

    uint32_t PendingMs() override
    {
        Locked lock(loop_);
        if (!Ready())
            return 0;
        // Written and not yet heard, from the interpolated play position.
        pa_usec_t latency = 0;
        int negative = 0;
        if (pa_stream_get_latency(stream_, &latency, &negative) < 0 || negative)
            return 0;
        return static_cast<uint32_t>(latency / 1000);
    }

private:
    struct Locked {
        explicit Locked(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
        ~Locked() { pa_threaded_mainloop_unlock(loop_); }
        pa_threaded_mainloop* loop_;
    };

    static void Forget(pa_operation* op)
    {
        if (op)
            pa_operation_unref(op);
    }

    bool Ready() const { return stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY; }

    // With the loop locked, or on its thread, as every call below.
    bool ConnectContext()
    {
        pa_proplist* props = pa_proplist_new();
        pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, program_invocation_short_name);
        pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "a11y");
        context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), nullptr, props);
        pa_proplist_free(props);
        if (!context_)
            return false;
        pa_context_set_state_callback(context_, &PulseAudioDest::ContextChanged, this);
        // No autospawn: a missing server is reported, not started behind the user's back.
        return pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
    }

    bool OpenStream()
    {
        CloseStream();
        const pa_sample_spec format{PA_SAMPLE_S16LE, rate_, 2};
        stream_ = pa_stream_new(context_, "Speech", &format, nullptr);
        if (!stream_)
            return false;
        pa_stream_set_state_callback(stream_, &PulseAudioDest::StreamChanged, this);
        pa_buffer_attr attr;
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(kTargetLatencyMs * 1000, &format));
        attr.prebuf = static_cast<uint32_t>(pa_usec_to_bytes(kStartAfterMs * 1000, &format));
        attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(-1);
        const auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
            (waiting_ ? PA_STREAM_START_CORKED : 0));
        return pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) >= 0;
    }

    void CloseStream()
    {
        if (!stream_)
            return;
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }

    void WatchScreenReader()
    {
        screenReader_ = std::make_unique<ScreenReaderSound>(context_, pa_threaded_mainloop_get_api(loop_),
                                                            [this](bool wait) { WaitForScreenReader(wait); });
    }

    // Keeps the frames from the voice's start after silence on, up to kOpeningMs of them.
    void Keep(const int16_t* frames, uint32_t frameCount, bool begins)
    {
        if (begins) {
            opening_.clear();
            keepingOpening_ = true;
        }
        if (!keepingOpening_)
            return;
        opening_.insert(opening_.end(), frames, frames + 2 * size_t{frameCount});
        if (opening_.size() / 2 > size_t{rate_} * kOpeningMs / 1000) {
            opening_.clear();
            keepingOpening_ = false;
        }
    }

    // The voice waits where it is, and goes on from there, what was written meanwhile behind it;
    // a voice that had only just begun starts again from its beginning.
    void WaitForScreenReader(bool wait)
    {
        const VoiceClock::time_point now = VoiceClock::now();
        waiting_ = wait;
        if (Ready())
            Forget(pa_stream_cork(stream_, wait ? 1 : 0, nullptr, nullptr));
        if (!wait) {
            if (writtenUntil_ > waitingSince_) {
                writtenUntil_ += now - waitingSince_;
                VoiceHeardUntil(writtenUntil_ + std::chrono::milliseconds(kTargetLatencyMs));
            }
            return;
        }
        waitingSince_ = now;
        if (writtenUntil_ <= now)
            return;
        VoiceSilent();
        if (!keepingOpening_ || !Ready())
            return;
        Forget(pa_stream_flush(stream_, nullptr, nullptr));
        if (pa_stream_write(stream_, opening_.data(), opening_.size() * sizeof(int16_t), nullptr, 0,
                            PA_SEEK_RELATIVE) < 0)
            return;
        writtenUntil_ = now + std::chrono::microseconds(uint64_t{opening_.size() / 2} * 1000000 / rate_);
    }

    void Disconnect()
    {
        CloseStream();
        screenReader_.reset();
        waiting_ = false;
        if (!context_)
            return;
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }

    // The server is gone, or refused us: connect again after a pause, once.
    void Lost()
    {
        if (closing_ || retry_)
            return;
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
        timeval when;
        pa_timeval_add(pa_gettimeofday(&when), kReconnectPauseUs);
        retry_ = api->time_new(api, &when, &PulseAudioDest::Reconnect, this);
    }

    static void Reconnect(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* self)
    {
        auto* dest = static_cast<PulseAudioDest*>(self);
        api->time_free(event);
        dest->retry_ = nullptr;
        dest->Disconnect();
        if (!dest->ConnectContext())
            dest->Lost();
    }

    static void ContextChanged(pa_context* context, void* self)
    {
        auto* dest = static_cast<PulseAudioDest*>(self);
        pa_threaded_mainloop_signal(dest->loop_, 0);
        if (!dest->connected_)
            return; // the first connection is waited for, and its failure reported, by Connect
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY)
            dest->WatchScreenReader();
        if (state == PA_CONTEXT_READY && dest->rate_ != 0 && !dest->OpenStream())
            dest->Lost();
        else if (!PA_CONTEXT_IS_GOOD(state))
            dest->Lost();
    }

    static void StreamChanged(pa_stream* stream, void* self)
    {
        auto* dest = static_cast<PulseAudioDest*>(self);
        pa_threaded_mainloop_signal(dest->loop_, 0);
        if (dest->connected_ && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
            dest->Lost();
    }

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_time_event* retry_ = nullptr;
    std::unique_ptr<ScreenReaderSound> screenReader_;
    uint32_t rate_ = 0;
    // When what has been written will have played, as far as the writes tell.
    VoiceClock::time_point writtenUntil_{};
    // The screen reader is speaking: the stream is held (corked) since then.
    bool waiting_ = false;
    VoiceClock::time_point waitingSince_{};
    // The frames from the voice's start on, while there are no more than kOpeningMs of them.
    std::vector<int16_t> opening_;
    bool keepingOpening_ = false;
    bool connected_ = false;
    bool closing_ = false;
};

} // namespace

com::HRESULT CreatePulseAudioDest(const com::IID& iid, void** object)
{
    auto* dest = new PulseAudioDest;
    com::HRESULT hr = dest->Connect();
    if (com::Succeeded(hr))
        hr = dest->QueryInterface(iid, object);
    dest->Release();
    return hr;
}

} // namespace sapi
