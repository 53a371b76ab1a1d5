// What following the player costs: one position query's round trip to a real MPRIS player (mpv
// with mpv-mpris on a private bus), and the processor time a 100 ms tick takes; and what a frozen
// player (stopped with SIGSTOP) costs the window: the longest the event loop goes without
// turning while the tick runs, and how long the player calls of Start take.
#include "Figures.h"
#include "support/MpvPlayer.h"
#include "support/PrivateBus.h"

#include "platform/win32/MprisWindow.h"
#include "player/PlayerLink.h"
#include "player/bsp.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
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

struct LoopWatch {
    double longestGapMs = 0;
    double shareInCalls = 0; // of the time watched
};

// Runs the 100 ms tick with a position query for `ms` while a 5 ms timer notes the longest time
// the event loop went without turning.
LoopWatch WatchTheTick(int ms)
{
    LoopWatch result;
    bench::Clock::duration inCalls{};
    QTimer tick;
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const auto start = bench::Clock::now();
        player::PlayerPosition();
        inCalls += bench::Clock::now() - start;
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
    const auto begin = bench::Clock::now();
    tick.start();
    watch.start();
    QTimer::singleShot(ms, &QCoreApplication::quit);
    QCoreApplication::exec();
    result.shareInCalls = bench::Ms(inCalls) / bench::Ms(bench::Clock::now() - begin);
    return result;
}

// The player calls that Start makes when the player is not playing: state, position for the
// catch-up, play, bring to front. In ms.
double StartsPlayerCalls()
{
    const auto start = bench::Clock::now();
    if (player::PlayerStatus() != bsp::BSP_StatusPlaying) {
        player::PlayerPosition();
        player::PlayerPlay();
    }
    player::BringPlayerToFront();
    return bench::Ms(bench::Clock::now() - start);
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

    // The player frozen from here on: a first Start meets it unwarned, a second one after the
    // tick has run against it.
    player::PlayerPlay();
    if (!mpv.Freeze()) {
        std::fprintf(stderr, "bench_player: the player did not freeze\n");
        return 1;
    }
    const double firstStart = StartsPlayerCalls();
    const LoopWatch frozen = WatchTheTick(5000);
    const double laterStart = StartsPlayerCalls();
    mpv.Thaw();
    std::printf("with the player frozen (SIGSTOP), the 100 ms tick running for 5 s:\n");
    std::printf("  longest event-loop gap %.1f ms, %.1f %% of the time inside player calls\n",
                frozen.longestGapMs, 100.0 * frozen.shareInCalls);
    std::printf("  Start's player calls: %.1f ms on meeting the frozen player, %.1f ms after the tick\n",
                firstStart, laterStart);
    return 0;
}
