#include "platform/sapi/ScreenReaderSound.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace sapi {

namespace {

// One peak of the screen reader's sound every 20 ms.
constexpr uint32_t kPeaksPerSecond = 50;
// Speech Dispatcher plays digital silence between messages; anything above about -50 dB is speech.
constexpr float kSoundLevel = 0.003f;
// Quiet this long after the screen reader's last sound, it has finished: longer than the pause
// between its parts of one announcement (the key it echoes, then the control it names).
constexpr std::chrono::milliseconds kScreenReaderQuiet{500};
// The voice never waits longer than this for a screen reader that goes on speaking, and then not
// again until the screen reader has been quiet.
constexpr std::chrono::milliseconds kLongestWaitForScreenReader{4000};

// Whether a playback stream with these properties is a screen reader's speech.
bool IsScreenReaderSpeech(const pa_proplist* properties)
{
    // Speech Dispatcher's server and its output modules name their streams after it
    // ("speech-dispatcher-espeak-ng", "speech-dispatcher-dummy").
    static constexpr char kPrefix[] = "speech-dispatcher";
    const char* name = pa_proplist_gets(properties, PA_PROP_APPLICATION_NAME);
    return name && std::strncmp(name, kPrefix, sizeof kPrefix - 1) == 0;
}

} // namespace

ScreenReaderSound::ScreenReaderSound(pa_context* context, pa_mainloop_api* api, Wait wait)
    : context_(context), api_(api), wait_(std::move(wait))
{
    pa_context_set_subscribe_callback(context_, &ScreenReaderSound::StreamEvent, this);
    Ask(pa_context_subscribe(context_, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr));
    Ask(pa_context_get_sink_input_info_list(context_, &ScreenReaderSound::StreamFound, this));
}

ScreenReaderSound::~ScreenReaderSound()
{
    pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    for (pa_operation* op : asked_) {
        pa_operation_cancel(op);
        pa_operation_unref(op);
    }
    while (!monitors_.empty())
        Unfollow(monitors_.begin()->first);
    if (look_)
        api_->time_free(look_);
}

void ScreenReaderSound::Ask(pa_operation* op)
{
    std::erase_if(asked_, [](pa_operation* done) {
        if (pa_operation_get_state(done) == PA_OPERATION_RUNNING)
            return false;
        pa_operation_unref(done);
        return true;
    });
    if (op)
        asked_.push_back(op);
}

void ScreenReaderSound::StreamEvent(pa_context* context, pa_subscription_event_type_t type, uint32_t index, void* self)
{
    auto* sound = static_cast<ScreenReaderSound*>(self);
    const bool gone = (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE;
    const auto monitor = sound->monitors_.find(index);
    // A stream moved to another output has lost its monitor, which is made again there.
    if (!gone && monitor != sound->monitors_.end() && PA_STREAM_IS_GOOD(pa_stream_get_state(monitor->second)))
        return;
    sound->Unfollow(index);
    if (!gone)
        sound->Ask(pa_context_get_sink_input_info(context, index, &ScreenReaderSound::StreamFound, self));
}

void ScreenReaderSound::StreamFound(pa_context* context, const pa_sink_input_info* info, int eol, void* self)
{
    auto* sound = static_cast<ScreenReaderSound*>(self);
    if (eol != 0 || !info || !IsScreenReaderSpeech(info->proplist) || sound->monitors_.contains(info->index))
        return;
    // A stream's sound is read from the monitor of the output it plays on.
    sound->found_.emplace(info->sink, info->index);
    sound->Ask(pa_context_get_sink_info_by_index(context, info->sink, &ScreenReaderSound::OutputFound, self));
}

void ScreenReaderSound::OutputFound(pa_context*, const pa_sink_info* info, int eol, void* self)
{
    auto* sound = static_cast<ScreenReaderSound*>(self);
    if (eol != 0 || !info)
        return;
    const auto [from, to] = sound->found_.equal_range(info->index);
    for (auto found = from; found != to; ++found)
        if (!sound->monitors_.contains(found->second))
            sound->Follow(found->second, info->monitor_source);
    sound->found_.erase(from, to);
}

void ScreenReaderSound::Follow(uint32_t input, uint32_t output)
{
    const pa_sample_spec peaks{PA_SAMPLE_FLOAT32LE, kPeaksPerSecond, 1};
    pa_stream* monitor = pa_stream_new(context_, "Screen reader's speech", &peaks, nullptr);
    if (!monitor)
        return;
    pa_stream_set_monitor_stream(monitor, input);
    pa_stream_set_read_callback(monitor, &ScreenReaderSound::PeakRead, this);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = attr.prebuf = attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = sizeof(float);
    // Never keeps an output awake.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_PEAK_DETECT | PA_STREAM_ADJUST_LATENCY |
                                                      PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND);
    const std::string source = std::to_string(output);
    if (pa_stream_connect_record(monitor, source.c_str(), &attr, flags) < 0) {
        pa_stream_unref(monitor);
        return;
    }
    monitors_[input] = monitor;
}

void ScreenReaderSound::Unfollow(uint32_t input)
{
    const auto found = monitors_.find(input);
    if (found == monitors_.end())
        return;
    pa_stream_set_read_callback(found->second, nullptr, nullptr);
    pa_stream_disconnect(found->second);
    pa_stream_unref(found->second);
    monitors_.erase(found);
}

void ScreenReaderSound::PeakRead(pa_stream* monitor, size_t, void* self)
{
    bool sounded = false;
    const void* data = nullptr;
    size_t bytes = 0;
    while (pa_stream_readable_size(monitor) > 0 && pa_stream_peek(monitor, &data, &bytes) >= 0 && bytes > 0) {
        // A hole (no data) is the stream not playing.
        if (data) {
            const auto* peak = static_cast<const float*>(data);
            sounded = sounded || std::any_of(peak, peak + bytes / sizeof(float),
                                             [](float level) { return level > kSoundLevel; });
        }
        pa_stream_drop(monitor);
    }
    if (sounded)
        static_cast<ScreenReaderSound*>(self)->Heard();
}

void ScreenReaderSound::Heard()
{
    heard_ = Clock::now();
    if (!waiting_ && !outwaited_) {
        waiting_ = true;
        waitingSince_ = heard_;
        wait_(true);
    }
    if (!look_)
        LookAgainIn(kScreenReaderQuiet);
}

void ScreenReaderSound::Look(pa_mainloop_api*, pa_time_event*, const timeval*, void* self)
{
    static_cast<ScreenReaderSound*>(self)->Decide();
}

void ScreenReaderSound::LookAgainIn(std::chrono::milliseconds after)
{
    timeval when;
    pa_timeval_add(pa_gettimeofday(&when), static_cast<pa_usec_t>(std::max(after.count(), int64_t{1})) * PA_USEC_PER_MSEC);
    if (look_)
        api_->time_restart(look_, &when);
    else
        look_ = api_->time_new(api_, &when, &ScreenReaderSound::Look, this);
}

void ScreenReaderSound::Decide()
{
    const Clock::time_point now = Clock::now();
    const Clock::time_point quietAt = heard_ + kScreenReaderQuiet;
    if (now >= quietAt) {
        api_->time_free(look_);
        look_ = nullptr;
        outwaited_ = false;
        if (waiting_) {
            waiting_ = false;
            wait_(false);
        }
        return;
    }
    Clock::time_point next = quietAt;
    if (waiting_) {
        const Clock::time_point giveUpAt = waitingSince_ + kLongestWaitForScreenReader;
        if (now >= giveUpAt) {
            waiting_ = false;
            outwaited_ = true;
            wait_(false);
        } else {
            next = std::min(next, giveUpAt);
        }
    }
    LookAgainIn(std::chrono::ceil<std::chrono::milliseconds>(next - now));
}

} // namespace sapi
