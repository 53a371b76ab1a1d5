// A player's position between the moments it changes. MPRIS leaves it to the client to move the
// position on from Rate between reads, and players differ in how often they move it themselves:
// VLC 3.0 changes Position only about every 280 ms (exact when it changes, then it stands still,
// so a plain read lags its sound by up to 320 ms), while mpv changes it at every frame and even
// runs a little ahead of its sound.
#pragma once

#include <chrono>
#include <deque>
#include <optional>

namespace win32 {

class PositionClock {
public:
    using Clock = std::chrono::steady_clock;

    // One read of the player: the moment its position reply came, the position in milliseconds,
    // whether it plays and at what rate. Returns the position to report for that moment: the
    // player's own while it moves at every read, after a seek, a pause or a change of rate; while
    // it stands still between steps, the furthest that any of its recent steps, played on at
    // the rate since it was read, has reached. Never less than the player's own.
    long long Read(Clock::time_point now, long long positionMs, bool playing, double rate);

private:
    struct Report {
        Clock::time_point at;
        long long ms;
    };

    // The furthest any report of this run has reached by now, played on at the rate.
    std::optional<double> Furthest(Clock::time_point now) const;
    // Whether the player stood still between two reads far enough apart to show that it moves
    // in steps of its own rather than at every read.
    bool MovesInSteps() const;
    void StartRun(const Report& first, double rate);

    // A run is a stretch of play at one rate without a jump back. The value it began on is not
    // in `reports_`: a player just started or moved may stand on it until its sound follows.
    std::optional<long long> runStartMs_;
    double rate_ = 0;
    std::optional<Report> last_;
    std::deque<Report> reports_; // this run's, after its first change, the recent ones only
};

} // namespace win32
