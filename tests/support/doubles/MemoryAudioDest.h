// An audio destination that keeps what the engine writes instead of playing it. It plays in
// simulated real time, so what a discard drops is what a listener had not heard yet; or at once,
// for tests that only measure the sound and need not wait for it.
#pragma once

#include "platform/sapi/AudioSink.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace testsupport {

class MemoryAudioDest final : public sapi::AudioDestination {
public:
    using Clock = std::chrono::steady_clock;

    enum class Pace { RealTime, Instant };

    // With one reference, owned by the caller.
    static MemoryAudioDest* Create(Pace pace = Pace::RealTime) { return new MemoryAudioDest(pace); }

    // Registers a factory for the audio destination's class that hands out this object.
    void RegisterAsAudioDest();

    com::HRESULT Open(uint32_t sampleRate) override;
    com::HRESULT Check() override { return com::S_OK; }
    com::HRESULT Write(const int16_t* frames, uint32_t frameCount) override;
    com::HRESULT EndOfText() override;
    com::HRESULT Discard() override;
    uint32_t PendingMs() override;

    // Interleaved left/right samples kept so far.
    std::vector<int16_t> Samples() const;
    // One channel of the interleaved stereo frames: 0 left, 1 right.
    std::vector<int16_t> Channel(size_t channel) const;
    std::vector<int16_t> LeftSamples() const { return Channel(0); }
    std::vector<int16_t> RightSamples() const { return Channel(1); }
    size_t FrameCount() const;
    size_t TextsEnded() const;
    // The frame count at the end of each text, in order.
    std::vector<size_t> TextEnds() const;
    // When the first frame of each text was played, or is to be, in order; a text that a discard
    // cut short has none.
    std::vector<Clock::time_point> TextStarts() const;
    // When everything written so far will have been played.
    Clock::time_point PlayEnd() const;
    uint32_t SampleRate() const;
    std::optional<Clock::time_point> FirstWriteTime() const;
    Clock::time_point LastWriteTime() const;
    // Waits until this many texts have ended; false on timeout.
    bool WaitForTexts(size_t count, int timeoutMs) const;
    // Forgets everything kept.
    void Clear();

private:
    explicit MemoryAudioDest(Pace pace) : pace_(pace) {}
    size_t HeardFrames(Clock::time_point now) const;

    struct Segment {
        Clock::time_point start;
        size_t firstFrame;
        size_t frames;
    };

    const Pace pace_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    uint32_t rate_ = 0;
    std::vector<int16_t> samples_;
    std::vector<Segment> segments_;
    Clock::time_point playEnd_{};
    std::vector<size_t> textEnds_;
    std::vector<Clock::time_point> textStarts_;
    std::optional<Clock::time_point> firstWrite_;
    Clock::time_point lastWrite_{};
};

} // namespace testsupport
