#include "ducking/LoopWaker.h"

#include <cstdint>

#include <sys/eventfd.h>
#include <unistd.h>

namespace ducking {

LoopWaker::LoopWaker(pa_mainloop* loop)
    : loop_(loop), api_(pa_mainloop_get_api(loop)), fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (fd_ >= 0)
        event_ = api_->io_new(api_, fd_, PA_IO_EVENT_INPUT, &LoopWaker::Woken, nullptr);
}

LoopWaker::~LoopWaker()
{
    if (event_)
        api_->io_free(event_);
    if (fd_ >= 0)
        close(fd_);
}

void LoopWaker::Wake()
{
    if (fd_ < 0) {
        pa_mainloop_wakeup(loop_); // out of descriptors: the loop's own, forgetful as it is
        return;
    }
    const uint64_t one = 1;
    // A full counter already wakes the loop: nothing is lost when this write fails.
    (void)!write(fd_, &one, sizeof one);
}

void LoopWaker::Woken(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void*)
{
    // Emptied only by the round it woke, after which the loop looks at what it was asked again.
    uint64_t count;
    (void)!read(fd, &count, sizeof count);
}

} // namespace ducking
