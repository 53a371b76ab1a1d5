#include "viewer/JumpRule.h"

#include <algorithm>

namespace viewer {

Move JumpRule::Read(Clock::time_point at, int32_t positionMs, bool playing, double rate)
{
    const std::optional<Reading> before = last_;
    last_ = Reading{at, positionMs};
    if (!before)
        return Move::Along;
    const int64_t moved = int64_t(positionMs) - before->ms;
    if (moved < -int64_t(kBackMs))
        return Move::Back;
    // Only play explains a move ahead. A read that the window handled late makes the next one
    // seem ahead by that delay, which the bound leaves far behind.
    const double elapsedMs =
        std::chrono::duration<double, std::milli>(std::max(at - before->at, Clock::duration::zero())).count();
    const double played = playing && rate > 0 ? elapsedMs * rate : 0.0;
    return double(moved) > played + kAheadMs ? Move::Ahead : Move::Along;
}

} // namespace viewer
