#include "ducking/DuckLevel.h"

#include <algorithm>

namespace ducking {

bool DuckLevel::Down(Clock::time_point now, Clock::time_point heardUntil, bool wanted) const
{
    if (!wanted)
        return false;
    // time_point::max() stands for "still heard": no hold is added to it.
    return heardUntil == Clock::time_point::max() || now < heardUntil + shape_.hold;
}

double DuckLevel::At(Clock::time_point now, Clock::time_point heardUntil, bool wanted)
{
    const double target = Down(now, heardUntil, wanted) ? shape_.depthDb : 0.0;
    if (db_ == target) {
        moving_ = false;
        return db_;
    }
    // A level at rest starts moving now, however long it rested, with its first step at once.
    if (!moving_) {
        moving_ = true;
        last_ = now - shape_.step;
    }
    // At most a step each step's time, however often asked: each step is a call to the server.
    if (now - last_ < shape_.step)
        return db_;
    const double elapsedMs = std::chrono::duration<double, std::milli>(now - last_).count();
    last_ = now;
    const double depth = -shape_.depthDb;
    if (target < db_)
        db_ = std::max(target, db_ - depth * elapsedMs / double(shape_.fall.count()));
    else
        db_ = std::min(target, db_ + depth * elapsedMs / double(shape_.rise.count()));
    moving_ = db_ != target;
    return db_;
}

DuckLevel::Clock::time_point DuckLevel::NextChange(Clock::time_point heardUntil) const
{
    if (moving_)
        return last_ + shape_.step;
    if (db_ == 0.0 || heardUntil == Clock::time_point::max())
        return Clock::time_point::max();
    return heardUntil + shape_.hold;
}

} // namespace ducking
