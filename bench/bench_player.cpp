// What following the player costs: one position query's round trip to a real MPRIS player (mpv
// with mpv-mpris on a private bus), and the processor time a 100 ms tick takes.
#include "Figures.h"
#include "support/MpvPlayer.h"
#include "support/PrivateBus.h"

#include "platform/win32/MprisWindow.h"
#include "player/PlayerLink.h"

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
    bench::PrintFigures("position query round trip to mpv while playing", roundTrips);

    constexpr int Ticks = 100;
    const double idle = CpuPerTick(Ticks, [] {});
    const double withQuery = CpuPerTick(Ticks, [] { player::PlayerPosition(); });
    std::printf("processor time of a 100 ms tick, %d ticks (this process, all threads):\n", Ticks);
    std::printf("  empty tick %.3f ms, tick with a position query %.3f ms (%.2f %% of one core)\n",
                idle, withQuery, withQuery); // ms in every 100 ms is a percentage
    return 0;
}
