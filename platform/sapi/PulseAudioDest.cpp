#include "platform/sapi/PulseAudioDest.h"

#include "platform/sapi/AudioSink.h"

#include <pulse/pulseaudio.h>

#include <cerrno>
#include <cstring>

namespace sapi {

namespace {

// Sound starts after this much is buffered, so a short line is not held back waiting for more.
constexpr uint32_t kStartAfterMs = 5;
// How much the server keeps ahead of the speaker; small, so that dropping speech is quick.
constexpr uint32_t kTargetLatencyMs = 40;

class PulseAudioDest final : public AudioDestination {
public:
    ~PulseAudioDest() override
    {
        if (!loop_)
            return;
        pa_threaded_mainloop_lock(loop_);
        if (stream_) {
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        pa_threaded_mainloop_unlock(loop_);
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
    }

    com::HRESULT Connect()
    {
        loop_ = pa_threaded_mainloop_new();
        if (!loop_)
            return com::E_OUTOFMEMORY;
        pa_proplist* props = pa_proplist_new();
        pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, program_invocation_short_name);
        pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "a11y");
        context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), nullptr, props);
        pa_proplist_free(props);
        if (!context_)
            return com::E_OUTOFMEMORY;
        pa_context_set_state_callback(context_, &PulseAudioDest::Signal, loop_);
        if (pa_threaded_mainloop_start(loop_) < 0)
            return com::E_FAIL;

        pa_threaded_mainloop_lock(loop_);
        // No autospawn: a missing server is reported, not started behind the user's back.
        bool ready = pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
        while (ready) {
            pa_context_state_t state = pa_context_get_state(context_);
            if (state == PA_CONTEXT_READY)
                break;
            if (!PA_CONTEXT_IS_GOOD(state))
                ready = false;
            else
                pa_threaded_mainloop_wait(loop_);
        }
        pa_threaded_mainloop_unlock(loop_);
        return ready ? com::S_OK : SAPI_E_NOSOUNDSERVER;
    }

    com::HRESULT Open(uint32_t sampleRate) override
    {
        Locked lock(loop_);
        if (stream_ && rate_ == sampleRate)
            return com::S_OK;
        if (stream_) {
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
            stream_ = nullptr;
        }
        const pa_sample_spec format{PA_SAMPLE_S16LE, sampleRate, 2};
        stream_ = pa_stream_new(context_, "Speech", &format, nullptr);
        if (!stream_)
            return SAPI_E_NOSOUNDSERVER;
        rate_ = sampleRate;
        pa_stream_set_state_callback(stream_, &PulseAudioDest::Signal, loop_);
        pa_buffer_attr attr;
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(kTargetLatencyMs * 1000, &format));
        attr.prebuf = static_cast<uint32_t>(pa_usec_to_bytes(kStartAfterMs * 1000, &format));
        attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(-1);
        const auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
        if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0)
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

    com::HRESULT Write(const int16_t* frames, uint32_t frameCount) override
    {
        Locked lock(loop_);
        if (!Ready())
            return com::E_UNEXPECTED;
        if (pa_stream_write(stream_, frames, frameCount * 2 * sizeof(int16_t), nullptr, 0,
                            PA_SEEK_RELATIVE) < 0)
            return com::E_FAIL;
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

    template <class T>
    static void Signal(T*, void* loop)
    {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
    }

    static void Forget(pa_operation* op)
    {
        if (op)
            pa_operation_unref(op);
    }

    bool Ready() const { return stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY; }

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    uint32_t rate_ = 0;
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
