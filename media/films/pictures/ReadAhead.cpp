#include "media/films/pictures/ReadAhead.h"

#include <algorithm>
#include <utility>

namespace films::pictures {

ReadAhead::ReadAhead(std::function<bool(cues::TPendingCue&)> read, std::function<void(int32_t)> skipTo)
    : read_(std::move(read)), skipTo_(std::move(skipTo)), thread_([this] { Run(); })
{
}

ReadAhead::~ReadAhead()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool ReadAhead::ReadCue(cues::TPendingCue& cue)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return InHand(); });
    if (!ready_.empty()) {
        cue = std::move(ready_.front());
        ready_.pop_front();
        lock.unlock();
        changed_.notify_all();
        return true;
    }
    if (error_) {
        // Told once; the track ends there, as a reading that gave up ends it.
        ended_ = true;
        std::rethrow_exception(std::exchange(error_, nullptr));
    }
    return false;
}

bool ReadAhead::CueInHand() const
{
    std::lock_guard lock(mutex_);
    return InHand();
}

bool ReadAhead::InHand() const
{
    return !ready_.empty() || ended_ || error_;
}

void ReadAhead::SkipTo(int32_t filmMs)
{
    {
        std::lock_guard lock(mutex_);
        floor_ = std::max(floor_, filmMs);
        while (!ready_.empty() && ready_.front().DueTime < filmMs)
            ready_.pop_front();
        if (!ready_.empty() || ended_ || error_)
            return;
        skipPending_ = true;
        skipToMs_ = filmMs;
    }
    changed_.notify_all();
}

void ReadAhead::Run()
{
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] {
                return stopping_ || (!ended_ && !error_ && (skipPending_ || ready_.size() < kAhead));
            });
            if (stopping_)
                return;
            if (skipPending_) {
                skipPending_ = false;
                const int32_t target = skipToMs_;
                lock.unlock();
                skipTo_(target);
                continue;
            }
        }
        // The reading is this thread's alone and runs without the lock, so the window's
        // ReadCue takes what is ready while the next cue is being read.
        cues::TPendingCue cue;
        std::exception_ptr error;
        bool more = false;
        try {
            more = read_(cue);
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            if (error)
                error_ = error;
            else if (!more)
                ended_ = true;
            else if (cue.DueTime >= floor_) {
                ready_.push_back(std::move(cue));
                // A skip asked for during the reading is where this cue already is: made now,
                // it would read the cue again.
                skipPending_ = false;
            }
        }
        changed_.notify_all();
    }
}

} // namespace films::pictures
