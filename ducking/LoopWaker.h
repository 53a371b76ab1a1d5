// Wakes a PulseAudio main loop from another thread. The loop's own wake-up is forgotten when it
// comes between the loop's look at what it was asked and its next prepare, which empties the
// wake-up pipe; this one stays until the loop has run a round after it.
#pragma once

#include <pulse/mainloop.h>

namespace ducking {

class LoopWaker {
public:
    // Watched by `loop`, which must not run yet.
    explicit LoopWaker(pa_mainloop* loop);
    // Before the loop is freed.
    ~LoopWaker();
    LoopWaker(const LoopWaker&) = delete;
    LoopWaker& operator=(const LoopWaker&) = delete;

    // Any thread, returns at once: the loop's next poll, or the one it is in, returns.
    void Wake();

private:
    static void Woken(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void*);

    pa_mainloop* loop_;
    pa_mainloop_api* api_;
    int fd_;
    pa_io_event* event_ = nullptr;
};

} // namespace ducking
