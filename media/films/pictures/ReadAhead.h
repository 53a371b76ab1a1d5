// A track's cues read on a thread of their own ahead of the film, so that the cue the window
// asks for next is in hand before it falls due: a picture track's lines take a recognition
// each, which the window must never wait for while the film plays.
#pragma once

#include "cues/PendingCue.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace films::pictures {

class ReadAhead {
public:
    // How many cues are kept read ahead of the one the window takes next.
    static constexpr size_t kAhead = 8;

    // 'read' and 'skipTo' are the track's own reading; from now on they are called on the
    // thread alone, until the reader is destroyed.
    ReadAhead(std::function<bool(cues::TPendingCue&)> read, std::function<void(int32_t)> skipTo);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next cue, as 'read' gave it; false at the track's end. Waits only when the thread has
    // not got that far: after opening and after a skip, for one cue's reading. An error the
    // reading raised is raised here, after the cues read before it.
    bool ReadCue(cues::TPendingCue& cue);
    // Whether ReadCue would answer at once: a cue is ready, or the end or an error is known.
    bool CueInHand() const;
    // Drops the cues read ahead that are due before the time, and has the reading skip there
    // when none of them lies beyond it.
    void SkipTo(int32_t filmMs);

private:
    void Run();
    bool InHand() const; // under the lock

    std::function<bool(cues::TPendingCue&)> read_;
    std::function<void(int32_t)> skipTo_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<cues::TPendingCue> ready_;
    std::exception_ptr error_;
    bool ended_ = false;
    bool stopping_ = false;
    bool skipPending_ = false;
    int32_t skipToMs_ = 0;
    // Cues due before the last skip's time are not kept, even when read after it.
    int32_t floor_ = INT32_MIN;
    std::thread thread_;
};

} // namespace films::pictures
