// How far the film's sound is lowered at each moment: down quickly when the voice is heard, held
// down through the short pauses between lines, back up slowly once the voice has been silent.
#pragma once

#include <chrono>

namespace ducking {

struct DuckShape {
    double depthDb = -12.0; // about a quarter of the film's level
    std::chrono::milliseconds fall{100};
    std::chrono::milliseconds hold{600};
    std::chrono::milliseconds rise{400};
    // How often the level moves while it moves: steps of about 1 dB going down, a third of that
    // going up, too small to click.
    std::chrono::milliseconds step{10};
};

class DuckLevel {
public:
    using Clock = std::chrono::steady_clock;

    explicit DuckLevel(DuckShape shape = {}) : shape_(shape) {}

    // The level in dB at `now` (0 the film as the user set it, the shape's depth the lowest), moved
    // on from where it was at the call before, never jumping: down while the voice is heard and
    // within the hold after `heardUntil`, up after it or when lowering is not wanted.
    double At(Clock::time_point now, Clock::time_point heardUntil, bool wanted);
    double Db() const { return db_; }
    // When At should be asked again: at the next step while the level moves, when the hold ends
    // while it is down, never (time_point::max) while the film is at its own level.
    Clock::time_point NextChange(Clock::time_point heardUntil) const;
    const DuckShape& Shape() const { return shape_; }

private:
    bool Down(Clock::time_point now, Clock::time_point heardUntil, bool wanted) const;

    DuckShape shape_;
    double db_ = 0.0;
    bool moving_ = false;
    Clock::time_point last_{};
};

} // namespace ducking
