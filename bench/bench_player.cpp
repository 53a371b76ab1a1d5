// What following the player costs: one position query's round trip to a real MPRIS player (mpv
// with mpv-mpris on a private bus), and the processor time a 100 ms tick takes; and what a frozen
// player (stopped with SIGSTOP) costs the window: the longest the event loop goes without
// turning while the tick runs and while Start's player calls wait, and how long they wait.
#include "Figures.h"
#include "support/services/MpvPlayer.h"
#include "support/services/PrivateBus.h"

#include "platform/win32/MprisWindow.h"
#include "player/PlayerLink.h"
#include "player/bsp.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include <sys/resource.h>

namespace {

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage); // every thread of ours, Qt's bus thread included
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Processor time of `ticks` ticks of a 100 ms timer that run `work`, in ms a tick.
double CpuPerTick(int ticks, const std::function<void()>& work)
{
    int done = 0;
    QTimer timer;
    timer.setInterval(100);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        work();
        if (++done == ticks)
            QCoreApplication::quit();
    });
    const double before = CpuSeconds();
    timer.start();
    QCoreApplication::exec();
    return (CpuSeconds() - before) * 1000.0 / ticks;
}

// Runs `work` from the event loop, with a 100 ms tick asking the position (a tick that comes
// while it or the work waits for the player does nothing, as the program's) and a 5 ms timer
// noting the longest time the event loop went without turning, until `work` has returned and
// `ms` have passed.
struct LoopWatch {
    double longestGapMs = 0;
    double workMs = 0;
};

LoopWatch Watch(int ms, const std::function<void()>& work)
{
    LoopWatch result;
    bool waiting = false;
    QTimer tick;
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (std::exchange(waiting, true))
            return;
        try {
            player::PlayerPosition();
        } catch (const player::EPlayerNoAnswer&) {
        }
        waiting = false;
    });
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    watch.setInterval(5);
    auto last = bench::Clock::now();
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const auto now = bench::Clock::now();
        result.longestGapMs = std::max(result.longestGapMs, bench::Ms(now - last));
        last = now;
    });
    bool workDone = false, timeUp = false;
    QTimer::singleShot(0, [&] {
        const auto start = bench::Clock::now();
        waiting = true;
        work();
        waiting = false;
        result.workMs = bench::Ms(bench::Clock::now() - start);
        workDone = true;
        if (timeUp)
            QCoreApplication::quit();
    });
    QTimer::singleShot(ms, [&] {
        timeUp = true;
        if (workDone)
            QCoreApplication::quit();
    });
    tick.start();
    watch.start();
    QCoreApplication::exec();
    return result;
}

// The player calls that Start makes when the player is not playing: state, position for the
// catch-up, play, bring to front. "answered" or "no answer".
const char* StartsPlayerCalls()
{
    try {
        if (player::PlayerStatus() != bsp::BSP_StatusPlaying) {
            player::PlayerPosition();
            player::PlayerPlay();
        }
        player::BringPlayerToFront();
        return "answered";
    } catch (const player::EPlayerNoAnswer&) {
        return "no answer";
    }
}

} // namespace

int main(int argc, char** argv)
{
    PrivateBus bus;
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const QString film = MpvPlayer::MakeFilm(folder.path(), 60);
    MpvPlayer mpv(film);
    if (film.isEmpty() || !mpv.Ready()) {
        std::fprintf(stderr, "bench_player: no film or no player\n");
        return 1;
    }
    win32::RegisterMprisPlayerWindows();
    player::FindPlayer();
    player::PlayerPlay();

    constexpr int Queries = 2000;
    for (int i = 0; i < 50; ++i)
        player::PlayerPosition();
    std::vector<double> roundTrips;
    roundTrips.reserve(Queries);
    for (int i = 0; i < Queries; ++i) {
        const auto start = std::chrono::steady_clock::now();
        player::PlayerPosition();
        roundTrips.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    bench::Print("position query round trip to mpv while it plays", roundTrips);

    constexpr int Ticks = 100;
    const double idle = CpuPerTick(Ticks, [] {});
    const double withQuery = CpuPerTick(Ticks, [] { player::PlayerPosition(); });
    std::printf("processor time of a 100 ms tick, %d ticks (this process, all threads):\n", Ticks);
    std::printf("  empty tick %.3f ms, tick with a position query %.3f ms (%.2f %% of one core)\n",
                idle, withQuery, withQuery); // ms in every 100 ms is a percentage

    // The player frozen, first for 1.5 s around Start, then for good: Start meets it unwarned,
    // then the tick runs against it, then Start again.
    player::PlayerPlay();
    const char* outcome = "";
    if (!mpv.Freeze()) {
        std::fprintf(stderr, "bench_player: the player did not freeze\n");
        return 1;
    }
    QTimer::singleShot(1500, [&mpv] { mpv.Thaw(); });
    const LoopWatch briefly = Watch(2000, [&] { outcome = StartsPlayerCalls(); });
    std::printf("with the player frozen (SIGSTOP) for 1.5 s around Start, the 100 ms tick running:\n");
    std::printf("  Start's player calls %s after %.1f ms, longest event-loop gap %.1f ms\n", outcome,
                briefly.workMs, briefly.longestGapMs);

    if (!mpv.Freeze()) {
        std::fprintf(stderr, "bench_player: the player did not freeze\n");
        return 1;
    }
    const LoopWatch first = Watch(0, [&] { outcome = StartsPlayerCalls(); });
    std::printf("with the player frozen for good, the 100 ms tick running:\n");
    std::printf("  Start's player calls on meeting it: %s after %.1f ms, longest event-loop gap %.1f ms\n",
                outcome, first.workMs, first.longestGapMs);
    const LoopWatch ticking = Watch(5000, [] {});
    std::printf("  the tick alone for 5 s after that: longest event-loop gap %.1f ms\n",
                ticking.longestGapMs);
    const LoopWatch later = Watch(0, [&] { outcome = StartsPlayerCalls(); });
    std::printf("  Start again: %s after %.1f ms\n", outcome, later.workMs);
    mpv.Thaw();
    return 0;
}
