// A screen reader speaks through Speech Dispatcher (Orca does), and Speech Dispatcher plays on the
// same sound server as the voice. The program's voice says what a control now holds while the
// screen reader names the control the user has moved to; both at once are heard as neither. So
// while the screen reader's speech sounds, the voice waits, and takes up again once it has been
// quiet a moment. Without a screen reader speaking nothing waits.
#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <functional>
#include <map>
#include <vector>

namespace sapi {

// Watches the speech streams on the server through peak-detecting monitors of each, and says
// when the voice should wait and when it may go on. Lives on the connection's own thread: every
// call and callback there (or with its loop locked).
class ScreenReaderSound {
public:
    // Told true when the voice should wait, false when it may go on.
    using Wait = std::function<void(bool)>;

    ScreenReaderSound(pa_context* context, pa_mainloop_api* api, Wait wait);
    ~ScreenReaderSound();
    ScreenReaderSound(const ScreenReaderSound&) = delete;
    ScreenReaderSound& operator=(const ScreenReaderSound&) = delete;

private:
    using Clock = std::chrono::steady_clock;

    static void StreamEvent(pa_context*, pa_subscription_event_type_t type, uint32_t index, void* self);
    static void StreamFound(pa_context*, const pa_sink_input_info* info, int eol, void* self);
    static void OutputFound(pa_context*, const pa_sink_info* info, int eol, void* self);
    static void PeakRead(pa_stream* monitor, size_t bytes, void* self);
    static void Look(pa_mainloop_api*, pa_time_event*, const timeval*, void* self);

    void Ask(pa_operation* op);
    void Follow(uint32_t input, uint32_t output);
    void Unfollow(uint32_t input);
    void Heard();
    void LookAgainIn(std::chrono::milliseconds after);
    void Decide();

    pa_context* context_;
    pa_mainloop_api* api_;
    Wait wait_;
    // Questions to the server not yet answered: their answers come to this object.
    std::vector<pa_operation*> asked_;
    // Screen readers' streams by the output they play on, while that output is looked up.
    std::multimap<uint32_t, uint32_t> found_;
    // A peak-detecting monitor for each screen reader's stream, by the stream's index.
    std::map<uint32_t, pa_stream*> monitors_;
    pa_time_event* look_ = nullptr;
    Clock::time_point heard_{};
    Clock::time_point waitingSince_{};
    bool waiting_ = false;
    // The longest wait ran out: no waiting again until the screen reader has been quiet.
    bool outwaited_ = false;
};

} // namespace sapi
