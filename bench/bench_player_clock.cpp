// How the position that the player link gives follows what the player plays. A film with a 30 ms
// 1 kHz click at known times plays to a private PulseAudio null sink, recorded from its monitor,
// while the link is read every 100 ms, as the program's tick reads it, and the player's own MPRIS
// Position beside it. For every click: how long after the click was heard each of the two first
// reached the click's time (a line due there is spoken at that moment, so this includes the
// tick's own wait); and at every read, how far each was from the sound.
//
// mpv with mpv-mpris always; VLC when it is installed. VLC refuses to run as root, so run as root
// the bench runs its VLC part again as the unprivileged user nobody (setpriv), with a bus and a
// sound server of its own. Usage: bench_player_clock [mpv|vlc]
#include "Figures.h"
#include "support/services/ChildProcesses.h"
#include "support/services/MpvPlayer.h"
#include "support/services/PrivateBus.h"
#include "support/services/PulseServer.h"

#include "platform/win32/MprisWindow.h"
#include "player/PlayerLink.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <iterator>
#include <cstdio>
#include <optional>
#include <vector>

#include <unistd.h>

namespace {

using bench::Clock;
using testsupport::MonitorRecorder;

constexpr int FilmMs = 14000;
// Out of step with the players' own steps and with the tick, so that the clicks fall at every
// phase of both.
constexpr int FirstClickMs = 1050;
constexpr int ClickEveryMs = 1130;
constexpr int TickMs = 100;
// The user seeks twice while the film plays, as with the player's own controls: on by 2 s and
// back by 2.5 s. Each leaves the next click unheard until well after the seek, even when the
// player's own clock lags its sound by 400 ms.
struct Jump {
    int fromMs;
    int byMs;
};
constexpr Jump Jumps[] = {{3700, 2000}, {9500, -2500}};
constexpr int Loud = 3000;
constexpr int NobodyId = 65534;
const QString VlcBusName = QStringLiteral("org.mpris.MediaPlayer2.vlc");

std::vector<int> ClickTimes()
{
    std::vector<int> clicks;
    for (int ms = FirstClickMs; ms < FilmMs; ms += ClickEveryMs)
        clicks.push_back(ms);
    return clicks;
}

// A picture and a FLAC sound track: a compressed sound's encoder delay would shift every
// timestamp of the sound.
QString MakeClickFilm(const QString& folder)
{
    const QString film = QDir(folder).filePath(QStringLiteral("clicks.mkv"));
    const QString sound = QStringLiteral("aevalsrc=if(gte(t\\,%1)*lt(mod(t-%1\\,%2)\\,0.03)\\,"
                                         "0.8*sin(2*PI*1000*t)\\,0):s=48000:d=%3")
                              .arg(FirstClickMs / 1000.0).arg(ClickEveryMs / 1000.0).arg(FilmMs / 1000);
    std::fflush(stdout); // before the child's figures
    const int exitCode = QProcess::execute(
        QStringLiteral("ffmpeg"),
        {"-v", "error", "-y", "-f", "lavfi", "-i",
         QStringLiteral("testsrc=duration=%1:size=160x120:rate=25").arg(FilmMs / 1000), "-f", "lavfi",
         "-i", sound, "-c:v", "mpeg4", "-g", "25", "-c:a", "flac", film});
    return exitCode == 0 ? film : QString();
}

QDBusMessage CallPlayer(const QString& busName, const QString& interface, const QString& method,
                        const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(busName, QStringLiteral("/org/mpris/MediaPlayer2"),
                                                       interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
}

// The player's own Position in milliseconds, rounded as the link rounds it; none when it did not
// answer.
std::optional<long long> OwnPositionMs(const QString& busName)
{
    const QDBusMessage reply =
        CallPlayer(busName, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                   {QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Position")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    bool ok = false;
    const qlonglong microseconds =
        qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return std::llround(double(microseconds) / 1000.0);
}

// The moments the clicks were heard: where each loud stretch begins.
std::vector<Clock::time_point> ClicksHeard(const MonitorRecorder& monitor)
{
    std::vector<Clock::time_point> heard;
    const size_t gap = MonitorRecorder::kRate / 5;
    std::optional<size_t> last;
    for (size_t i = 0; i < monitor.Size(); ++i) {
        if (std::abs(monitor.Samples()[i]) <= Loud)
            continue;
        if (!last || i - *last > gap)
            heard.push_back(monitor.PlayedAt(i));
        last = i;
    }
    return heard;
}

// A position and the moment it was had.
struct Read {
    Clock::time_point at;
    long long ms;
};

// How long after `heard` the first read at or past `clickMs` came, of the reads since shortly
// before (the same click may come again after a seek back); none when no read reached it.
std::optional<double> ReachedAfter(const std::vector<Read>& reads, int clickMs, Clock::time_point heard)
{
    for (const Read& read : reads)
        if (read.at > heard - std::chrono::milliseconds(400) && read.ms >= clickMs)
            return bench::Ms(read.at - heard);
    return std::nullopt;
}

// How far ahead of the sound each read was, where the sound played on without a seek from one
// click to the next: its place runs on from the click heard last.
std::vector<double> AheadOfSound(const std::vector<Read>& reads,
                                 const std::vector<std::pair<Clock::time_point, int>>& heardClicks)
{
    std::vector<double> ahead;
    for (size_t i = 0; i + 1 < heardClicks.size(); ++i) {
        const auto [heard, clickMs] = heardClicks[i];
        const auto [nextHeard, nextMs] = heardClicks[i + 1];
        if (nextMs - clickMs != ClickEveryMs || std::abs(bench::Ms(nextHeard - heard) - ClickEveryMs) > 50)
            continue;
        for (const Read& read : reads)
            if (read.at >= heard && read.at < nextHeard)
                ahead.push_back(double(read.ms) - (clickMs + bench::Ms(read.at - heard)));
    }
    return ahead;
}

// Plays the film from its start on the player that the link finds, reading both positions every
// tick, and prints the figures.
void Measure(const char* player, const QString& busName, MonitorRecorder& monitor)
{
    player::FindPlayer();
    std::vector<Read> link, own;
    monitor.Pump(500);
    player::PlayerPlay();
    const auto start = Clock::now();
    size_t jumped = 0;
    Clock::time_point firstJump = Clock::time_point::max();
    for (int tick = 1; tick * TickMs < 2 * FilmMs; ++tick) {
        monitor.Pump(int(std::max(0.0, bench::Ms(start + std::chrono::milliseconds(tick * TickMs) - Clock::now()))));
        const int linkMs = player::PlayerPosition();
        link.push_back({Clock::now(), linkMs});
        const std::optional<long long> ownMs = OwnPositionMs(busName);
        if (!ownMs)
            continue;
        own.push_back({Clock::now(), *ownMs});
        if (*ownMs > FilmMs - 500)
            break;
        if (jumped < std::size(Jumps) && *ownMs >= Jumps[jumped].fromMs) {
            firstJump = std::min(firstJump, Clock::now());
            CallPlayer(busName, QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Seek"),
                       {qlonglong(Jumps[jumped++].byMs) * 1000});
        }
    }
    monitor.Pump(300);

    const std::vector<int> clicks = ClickTimes();
    std::printf("\n%s: a line due at each click, against the click heard (+ late, - early)\n", player);
    std::printf("  click at   own Position   the link\n");
    std::vector<double> ownLate, linkLate;
    std::vector<std::pair<Clock::time_point, int>> heardClicks; // when, at what film time
    for (const Clock::time_point heard : ClicksHeard(monitor)) {
        // The click nearest where the player's own clock put the film then, by its first read
        // after: one before may still be from before a seek.
        const auto near = std::find_if(own.begin(), own.end(), [heard](const Read& read) { return read.at >= heard; });
        if (near == own.end())
            break;
        const double filmThen = double(near->ms) + bench::Ms(heard - near->at);
        const auto click = std::min_element(clicks.begin(), clicks.end(), [filmThen](int a, int b) {
            return std::abs(a - filmThen) < std::abs(b - filmThen);
        });
        if (std::abs(*click - filmThen) > ClickEveryMs / 2.0)
            continue;
        heardClicks.push_back({heard, *click});
        const auto ownLine = ReachedAfter(own, *click, heard);
        const auto linkLine = ReachedAfter(link, *click, heard);
        if (!ownLine || !linkLine)
            continue;
        ownLate.push_back(*ownLine);
        linkLate.push_back(*linkLine);
        std::printf("  %6d ms   %+8.0f ms   %+8.0f ms\n", *click, *ownLine, *linkLine);
    }
    std::printf("  %zu clicks heard, with the seeks\n", heardClicks.size());
    bench::Print("  own Position: a line's due moment after its click", ownLate);
    bench::Print("  the link: a line's due moment after its click", linkLate);
    const auto ahead = [&](const char* what, const std::vector<Read>& reads) {
        std::vector<Read> before, after;
        for (const Read& read : reads)
            (read.at < firstJump ? before : after).push_back(read);
        bench::Print(qPrintable(QStringLiteral("  %1 ahead of the sound, before a seek").arg(what)),
                     AheadOfSound(before, heardClicks));
        bench::Print(qPrintable(QStringLiteral("  %1 ahead of the sound, after").arg(what)),
                     AheadOfSound(after, heardClicks));
    };
    ahead("own Position at a read,", own);
    ahead("the link at a read,", link);
}

bool StartSound(testsupport::PulseServer& sound, MonitorRecorder& monitor)
{
    QString error;
    if (!sound.Start(&error)) {
        std::fprintf(stderr, "bench_player_clock: %s\n", qPrintable(error));
        return false;
    }
    return monitor.Start();
}

bool MeasureMpv(const QString& film, MonitorRecorder& monitor)
{
    MpvPlayer mpv(film, MpvPlayer::Sound::ToSoundServer);
    if (!mpv.Ready()) {
        std::fprintf(stderr, "bench_player_clock: mpv did not publish the film on the bus\n");
        return false;
    }
    Measure("mpv", mpv.BusName(), monitor);
    return true;
}

// VLC paused on the film, on this process's bus and sound server, its settings in a folder of
// its own; waits until its film's length is on the bus.
bool MeasureVlc(const QString& film, MonitorRecorder& monitor)
{
    QTemporaryDir home;
    QProcess vlc;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    vlc.setProcessEnvironment(environment);
    vlc.setStandardOutputFile(QProcess::nullDevice());
    vlc.setStandardErrorFile(QDir(home.path()).filePath(QStringLiteral("vlc.log")));
    testsupport::EndWithTest(vlc);
    vlc.start(QStringLiteral("vlc"), {"-I", "dummy", "--control", "dbus", "--vout", "dummy", "--aout",
                                      "pulse", "--start-paused", "--no-loop", film});
    QDeadlineTimer deadline(20000);
    bool ready = false;
    while (!ready && !deadline.hasExpired() && vlc.state() != QProcess::NotRunning) {
        QThread::msleep(100);
        QDBusMessage call = QDBusMessage::createMethodCall(VlcBusName, QStringLiteral("/org/mpris/MediaPlayer2"),
                                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("Get"));
        call.setArguments({QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("PlaybackStatus")});
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
        ready = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toString() ==
                    QLatin1String("Paused");
    }
    if (!ready) {
        QFile log(QDir(home.path()).filePath(QStringLiteral("vlc.log")));
        log.open(QIODevice::ReadOnly);
        std::printf("\nVLC: skipped, it did not come up paused on the film. It said:\n%s\n",
                    log.readAll().right(2000).constData());
        return false;
    }
    Measure("VLC", VlcBusName, monitor);
    vlc.terminate();
    vlc.waitForFinished(5000);
    return true;
}

// VLC's part again as the user nobody, in a folder that user may write to.
int MeasureVlcAsNobody()
{
    QTemporaryDir home;
    if (!home.isValid() || chown(qPrintable(home.path()), NobodyId, NobodyId) != 0) {
        std::printf("\nVLC: skipped, no folder for the user nobody\n");
        return 0;
    }
    std::fflush(stdout); // before the child's figures
    const int exitCode = QProcess::execute(
        QStringLiteral("setpriv"),
        {QStringLiteral("--reuid=%1").arg(NobodyId), QStringLiteral("--regid=%1").arg(NobodyId),
         "--clear-groups", "env", "-i", "PATH=/usr/bin:/bin", "HOME=" + home.path(), "TMPDIR=" + home.path(),
         QCoreApplication::applicationFilePath(), "vlc"});
    if (exitCode < 0)
        std::printf("\nVLC: skipped, setpriv could not run this bench as the user nobody\n");
    return exitCode < 0 ? 0 : exitCode;
}

} // namespace

int main(int argc, char** argv)
{
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    PrivateBus bus;
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const QString film = MakeClickFilm(folder.path());
    if (film.isEmpty()) {
        std::fprintf(stderr, "bench_player_clock: ffmpeg could not make the film\n");
        return 1;
    }
    testsupport::PulseServer sound;
    MonitorRecorder monitor;
    if (!StartSound(sound, monitor))
        return 1;
    win32::RegisterMprisPlayerWindows();

    if (only.isEmpty() || only == QLatin1String("mpv")) {
        if (!MeasureMpv(film, monitor))
            return 1;
    }
    if (only.isEmpty() || only == QLatin1String("vlc")) {
        if (QStandardPaths::findExecutable(QStringLiteral("vlc")).isEmpty())
            std::printf("\nVLC: skipped, vlc is not installed (Debian: vlc)\n");
        else if (geteuid() == 0)
            return MeasureVlcAsNobody();
        else
            MeasureVlc(film, monitor);
    }
    return 0;
}
