/*
 * Runs a producer thread that reads cues, recognises their pictures and queues the texts, while
 * Next takes them from the other end without waiting for one. The mutex guards the queue and the
 * flags, and one condition variable wakes the thread when there is room, a restart or an end. A
 * generation number ties each result to the position it was read for.
 */
#include "films/pictures/AheadRecogniser.h"

namespace films::pictures {

AheadRecogniser::AheadRecogniser(std::unique_ptr<PictureTrack> track,
                                 std::unique_ptr<TextRecogniser> recogniser)
    : track_(std::move(track)), recogniser_(std::move(recogniser)), thread_([this] { Run(); })
{
}

AheadRecogniser::~AheadRecogniser()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // A recognition under way is finished first, since the thread looks at the flag only between
    // cues.
    thread_.join();
}

AheadRecogniser::TState AheadRecogniser::Next(RecognisedCue& cue)
{
    std::unique_lock lock(mutex_);
    if (!ready_.empty()) {
        cue = std::move(ready_.front());
        ready_.pop_front();
        lock.unlock();
        wake_.notify_all();
        return TState::Ready;
    }
    return finished_ && !restartPending_ ? TState::Finished : TState::NotYet;
}

void AheadRecogniser::Restart(int32_t ms)
{
    {
        std::lock_guard lock(mutex_);
        ready_.clear();
        finished_ = false;
        restartPending_ = true;
        restartAt_ = ms;
        ++generation_;
    }
    wake_.notify_all();
}

void AheadRecogniser::Run()
{
    int32_t skipBefore = 0;
    for (;;) {
        uint64_t generation;
        {
            std::unique_lock lock(mutex_);
            // After the last cue the thread sleeps here until a restart or the destructor, and
            // with a full queue until Next takes a line.
            wake_.wait(lock, [this] {
                return stopping_ || restartPending_ || (!finished_ && ready_.size() < kAhead);
            });
            if (stopping_)
                return;
            // Restarts that come before the thread gets here merge into one seek, to the latest
            // position.
            if (restartPending_) {
                restartPending_ = false;
                skipBefore = restartAt_;
                lock.unlock();
                track_->Seek(skipBefore);
                continue;
            }
            generation = generation_;
        }
        // The track and the recogniser are this thread's alone; the lock is not held while
        // they work, so the window's Next never waits for a recognition.
        const std::optional<PictureCue> cue = track_->Next();
        std::string text;
        // With a restart at 60000, a cue of 58000-61000 is recognised and one of 55000-57000 is
        // not. The second test keeps a cue due at 60000 whose end is unknown and so equals its due
        // time.
        if (cue && !cue->Picture.Empty() && (cue->EndTime > skipBefore || cue->DueTime >= skipBefore))
            text = recogniser_->Recognise(cue->Picture);
        std::lock_guard lock(mutex_);
        // A restart came during the work, so neither this text nor an end of the track counts for
        // the new position.
        if (generation != generation_)
            continue;
        if (!cue)
            finished_ = true;
        else if (!text.empty())
            ready_.push_back({cue->DueTime, std::move(text)});
    }
}

} // namespace films::pictures
