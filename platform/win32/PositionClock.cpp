#include "platform/win32/PositionClock.h"

#include <algorithm>
#include <iterator>
#include <cmath>

namespace win32 {

namespace {

using Ms = std::chrono::duration<double, std::milli>;

// How far back reports still count. VLC's steps fall at their own moments, not ours: over a
// few of them one is read soon after it was made, and that one shows where the sound is.
constexpr auto RecentReports = std::chrono::milliseconds(2000);

// A position that stands still this long while the film plays is a player's step, not a frame:
// at any frame rate above 7 a second a player that moves with its frames changes it sooner.
constexpr auto StillInStep = std::chrono::milliseconds(150);

// A player that stands still much longer than its steps has stopped without saying so (a stall,
// a frozen picture): it is run on no further than this past its own report. VLC's steps lag its
// sound by up to 320 ms.
constexpr long long MaxAheadMs = 400;

// A new position lies at least this far behind where the film would be: the film went back.
// mpv's frame-stepped reports stray from one another by up to about 60 ms.
constexpr double BackJumpMs = 100;

} // namespace

long long PositionClock::Read(Clock::time_point now, long long positionMs, bool playing, double rate)
{
    if (!playing || !(rate > 0)) {
        runStartMs_.reset();
        last_.reset();
        reports_.clear();
        return positionMs;
    }
    const Report read{now, positionMs};
    if (!runStartMs_ || rate != rate_ || positionMs < last_->ms) {
        StartRun(read, rate);
        return positionMs;
    }
    const std::optional<double> furthest = Furthest(now);
    // The new position was the film's at some moment after the last read: played on from the
    // earliest such moment, it must come near where the earlier reports have reached.
    const double latest = double(positionMs) + Ms(now - last_->at).count() * rate_;
    if (positionMs != last_->ms && furthest && latest + BackJumpMs < *furthest) {
        StartRun(read, rate);
        return positionMs;
    }
    last_ = read;
    if (positionMs == *runStartMs_)
        return positionMs;
    reports_.push_back(read);
    while (reports_.size() > 1 && now - reports_.front().at > RecentReports)
        reports_.pop_front();
    if (!MovesInSteps())
        return positionMs;
    const long long ahead = std::llround(*Furthest(now));
    return std::clamp(ahead, positionMs, positionMs + MaxAheadMs);
}

std::optional<double> PositionClock::Furthest(Clock::time_point now) const
{
    std::optional<double> furthest;
    for (const Report& report : reports_) {
        const double reached = double(report.ms) + Ms(now - report.at).count() * rate_;
        furthest = std::max(furthest.value_or(reached), reached);
    }
    return furthest;
}

bool PositionClock::MovesInSteps() const
{
    // Within a run positions never go back, so equal ones follow one another.
    for (auto first = reports_.begin(); first != reports_.end();) {
        const auto next = std::find_if(first, reports_.end(),
                                       [first](const Report& r) { return r.ms != first->ms; });
        if (std::prev(next)->at - first->at >= StillInStep)
            return true;
        first = next;
    }
    return false;
}

void PositionClock::StartRun(const Report& first, double rate)
{
    runStartMs_ = first.ms;
    rate_ = rate;
    last_ = first;
    reports_.clear();
}

} // namespace win32
