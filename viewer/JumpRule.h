// Whether the film's position moved as the film's clock explains, or the viewer moved it in the
// player: back, or ahead further than the voice's catch-up absorbs.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace viewer {

enum class Move { Along, Back, Ahead };

class JumpRule {
public:
    using Clock = std::chrono::steady_clock;

    // A film that plays never goes back: a position this far behind the one read before was
    // moved there. Less would be a player's own stray between reads (mpv's frame steps, up to
    // about 60 ms; the position clock's lead on VLC, up to 400 ms).
    static constexpr int32_t kBackMs = 500;
    // A move ahead of a few seconds, an arrow key's skip in the player, passes a line or two,
    // which the catch-up says faster and is in step again; past this, the passed lines would
    // hold up those due after the move for seconds.
    static constexpr int32_t kAheadMs = 8000;

    // One read of the position: when it was read, where the film was, whether it played and at
    // what rate. Tells how the film got there from the read before; the first read is Along.
    Move Read(Clock::time_point at, int32_t positionMs, bool playing, double rate);
    // The next read starts over, as the first one (another player's clock).
    void Forget() { last_.reset(); }

private:
    struct Reading {
        Clock::time_point at;
        int32_t ms;
    };
    std::optional<Reading> last_;
};

} // namespace viewer
