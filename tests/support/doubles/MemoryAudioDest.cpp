/*
 * Keeps written stereo frames in one buffer and works out from a steady clock how much of it a
 * listener would have heard. Write() queues each block behind the previous one, and Discard() cuts
 * the buffer back to the heard part. One mutex guards the shared state, and waiting tests are
 * woken through changed_. At real-time pace Open() must come before Write(), which divides by the
 * rate.
 */
#include "support/doubles/MemoryAudioDest.h"

#include "speech/Speech.h"

#include <algorithm>

namespace testsupport {

void MemoryAudioDest::RegisterAsAudioDest()
{
    // The factory captures a bare pointer, so this object must outlive its registration.
    com::RegisterClassFactory(speech::CLSID_MMAudioDest,
                              [this](const com::IID& iid, void** object) {
                                  return QueryInterface(iid, object);
                              });
}

com::HRESULT MemoryAudioDest::Open(uint32_t sampleRate)
{
    std::lock_guard lock(mutex_);
    rate_ = sampleRate;
    return com::S_OK;
}

com::HRESULT MemoryAudioDest::Write(const int16_t* frames, uint32_t frameCount)
{
    std::lock_guard lock(mutex_);
    const Clock::time_point now = Clock::now();
    if (!firstWrite_)
        firstWrite_ = now;
    lastWrite_ = now;
    // A block starts when the earlier ones finish, or now if playback has already run dry.
    const Clock::time_point start = std::max(now, playEnd_);
    // Equal counts mean no text is open, so this block is the first of a new one.
    if (textStarts_.size() == textEnds_.size())
        textStarts_.push_back(start);
    segments_.push_back({start, samples_.size() / 2, frameCount});
    samples_.insert(samples_.end(), frames, frames + 2 * frameCount);
    // At 22050 Hz, 441 frames move the end on by 20000 microseconds. At instant pace the end never
    // runs ahead of the clock, so PendingMs() gives 0.
    if (pace_ == Pace::RealTime)
        playEnd_ = start + std::chrono::microseconds(uint64_t{frameCount} * 1000000 / rate_);
    changed_.notify_all();
    return com::S_OK;
}

com::HRESULT MemoryAudioDest::EndOfText()
{
    std::lock_guard lock(mutex_);
    textEnds_.push_back(samples_.size() / 2);
    changed_.notify_all();
    return com::S_OK;
}

// The caller must hold the mutex, which is not recursive.
size_t MemoryAudioDest::HeardFrames(Clock::time_point now) const
{
    if (pace_ == Pace::Instant)
        return samples_.size() / 2;
    size_t heard = 0;
    for (const Segment& s : segments_) {
        // Segments are stored in order of start, so the first one not yet begun ends the search.
        if (now <= s.start)
            break;
        // For a segment at frame 1000 with 500 frames at 10000 Hz, 20 ms of play gives 200 frames,
        // so 1200 are heard. The minimum stops a finished segment from counting past its own
        // length.
        const auto played = std::chrono::duration_cast<std::chrono::microseconds>(now - s.start);
        heard = s.firstFrame + std::min<size_t>(s.frames, played.count() * rate_ / 1000000);
    }
    return heard;
}

com::HRESULT MemoryAudioDest::Discard()
{
    std::lock_guard lock(mutex_);
    const Clock::time_point now = Clock::now();
    samples_.resize(2 * HeardFrames(now));
    segments_.clear();
    // Drops the start of a text still open: three starts and two ends leave two starts.
    textStarts_.resize(textEnds_.size());
    playEnd_ = now;
    changed_.notify_all();
    return com::S_OK;
}

uint32_t MemoryAudioDest::PendingMs()
{
    std::lock_guard lock(mutex_);
    const auto ahead = playEnd_ - Clock::now();
    return ahead.count() > 0
               ? static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(ahead).count())
               : 0;
}

std::vector<int16_t> MemoryAudioDest::Samples() const
{
    std::lock_guard lock(mutex_);
    return samples_;
}

std::vector<int16_t> MemoryAudioDest::Channel(size_t channel) const
{
    std::lock_guard lock(mutex_);
    std::vector<int16_t> samples;
    for (size_t i = channel; i < samples_.size(); i += 2)
        samples.push_back(samples_[i]);
    return samples;
}

size_t MemoryAudioDest::FrameCount() const
{
    std::lock_guard lock(mutex_);
    return samples_.size() / 2;
}

size_t MemoryAudioDest::TextsEnded() const
{
    std::lock_guard lock(mutex_);
    return textEnds_.size();
}

std::vector<size_t> MemoryAudioDest::TextEnds() const
{
    std::lock_guard lock(mutex_);
    return textEnds_;
}

std::vector<MemoryAudioDest::Clock::time_point> MemoryAudioDest::TextStarts() const
{
    std::lock_guard lock(mutex_);
    return textStarts_;
}

MemoryAudioDest::Clock::time_point MemoryAudioDest::PlayEnd() const
{
    std::lock_guard lock(mutex_);
    return playEnd_;
}

uint32_t MemoryAudioDest::SampleRate() const
{
    std::lock_guard lock(mutex_);
    return rate_;
}

std::optional<MemoryAudioDest::Clock::time_point> MemoryAudioDest::FirstWriteTime() const
{
    std::lock_guard lock(mutex_);
    return firstWrite_;
}

MemoryAudioDest::Clock::time_point MemoryAudioDest::LastWriteTime() const
{
    std::lock_guard lock(mutex_);
    return lastWrite_;
}

bool MemoryAudioDest::WaitForTexts(size_t count, int timeoutMs) const
{
    std::unique_lock lock(mutex_);
    // The condition is tested before waiting too, so texts that have already ended are not missed.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return textEnds_.size() >= count; });
}

// The sample rate stays, so writing can go on without another Open().
void MemoryAudioDest::Clear()
{
    std::lock_guard lock(mutex_);
    samples_.clear();
    segments_.clear();
    playEnd_ = {};
    textEnds_.clear();
    textStarts_.clear();
    firstWrite_.reset();
}

} // namespace testsupport
