// What a two-hour film of 3 GB costs as a subtitle source: opening it to its first cue, and
// Start at 1:30:00 to the pending cue, through the program's own cue reading with a scripted
// player; beside Start, the same place reached by reading the track forward without seeking.
// Resident memory after each. The film is made once with ffmpeg (noise pictures at a high bit
// rate, a 10 s piece stream-copied over two hours, a SubRip cue every 2 s) and kept in
// ~/.cache/kavenor-bench/; the file system's cache is warm after the first run.
#include "Figures.h"
#include "common/Languages.h"
#include "cues/CueReader.h"
#include "cues/PendingCue.h"
#include "media/films/FilmReader.h"
#include "platform/com/Com.h"
#include "platform/vcl/Application.h"
#include "player/PlayerLink.h"
#include "support/doubles/ScriptedPlayer.h"
#include "ui/Unit1.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using bench::Clock;
using bench::Ms;

constexpr int FilmSeconds = 2 * 3600 + 60;
constexpr int32_t StartAt = 90 * 60 * 1000;

long ResidentKb(const char* field = "VmRSS:")
{
    std::ifstream status("/proc/self/status");
    std::string name;
    long kb = -1;
    while (status >> name) {
        if (name == field) {
            status >> kb;
            break;
        }
        status.ignore(1 << 12, '\n');
    }
    return kb;
}

bool Run(const QStringList& args)
{
    return QProcess::execute(QStringLiteral("ffmpeg"), QStringList{"-v", "quiet", "-y"} + args) == 0;
}

QString BigFilm()
{
    const QString folder = QDir::homePath() + "/.cache/kavenor-bench";
    const QString film = folder + "/film-2h.mkv";
    if (QFile::exists(film))
        return film;
    QDir().mkpath(folder);
    std::printf("making %s once (a few minutes)...\n", qPrintable(film));
    std::fflush(stdout);
    const QString piece = folder + "/piece.mkv", cues = folder + "/cues.srt";
    QFile srt(cues);
    if (!srt.open(QIODevice::WriteOnly))
        return {};
    for (int i = 0; i < FilmSeconds / 2; ++i) {
        const int ms = i * 2000 + 500;
        srt.write(QStringLiteral("%1\n%2:%3:%4,%5 --> %2:%3:%6,%5\nŘádek číslo %1\n\n")
                      .arg(i + 1)
                      .arg(ms / 3600000, 2, 10, QChar('0'))
                      .arg(ms / 60000 % 60, 2, 10, QChar('0'))
                      .arg(ms / 1000 % 60, 2, 10, QChar('0'))
                      .arg(ms % 1000, 3, 10, QChar('0'))
                      .arg(ms / 1000 % 60 + 1, 2, 10, QChar('0'))
                      .toUtf8());
    }
    srt.close();
    // Noise does not compress: 10 s of it at 160x120 is about 4 MB, a key frame every 10 s.
    if (!Run({"-f", "lavfi", "-i", "nullsrc=s=160x120:r=25,geq=lum='random(1)*255':cb=128:cr=128",
              "-t", "10", "-c:v", "mpeg4", "-q:v", "4", "-g", "250", piece}) ||
        !Run({"-stream_loop", QString::number(FilmSeconds / 10 - 1), "-i", piece, "-i", cues, "-map",
              "0:v", "-map", "1", "-c", "copy", "-metadata:s:s:0", "language=cze", "-f", "matroska",
              film + ".part"}) ||
        !QFile::rename(film + ".part", film))
        return {};
    QFile::remove(piece);
    QFile::remove(cues);
    return film;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    vcl::TApplication app(argc, argv);
    com::CoInitialize(nullptr);
    const QString film = BigFilm();
    if (film.isEmpty()) {
        std::printf("ffmpeg could not make the film\n");
        return 1;
    }
    std::printf("film: %s, %.2f GB, %d s\n", qPrintable(film),
                double(QFile(film).size()) / 1e9, FilmSeconds);
    ScriptedPlayerClass playerClass("BSPlayer");
    auto player = playerClass.Window();
    player::PlayerWindow = win32::FindWindowA("BSPlayer", nullptr);
    const long startKb = ResidentKb();

    long afterFirstKb = 0;
    std::vector<double> opens, starts;
    std::string pendingAfterStart;
    int32_t dueAfterStart = 0;
    for (int run = 0; run < 10; ++run) {
        const Clock::time_point t0 = Clock::now();
        ui::SubtitleReader.Open(film.toStdString());
        ui::SubtitleReader.ReadCue();
        const Clock::time_point t1 = Clock::now();
        player->position = StartAt;
        cues::SkipPassedCues();
        const Clock::time_point t2 = Clock::now();
        opens.push_back(Ms(t1 - t0));
        starts.push_back(Ms(t2 - t1));
        pendingAfterStart = ui::PendingCue.Text;
        dueAfterStart = ui::PendingCue.DueTime;
        if (run == 0)
            afterFirstKb = ResidentKb();
    }
    const long afterStartKb = ResidentKb();
    bench::Print("open the film to its first cue", opens);
    bench::Print("Start at 1:30:00 to the pending cue (seeks)", starts);
    std::printf("  pending after Start: %d ms \"%s\"\n", dueAfterStart, pendingAfterStart.c_str());

    // The alternative: the same place reached by reading the track forward from the start.
    std::vector<double> forward;
    int32_t dueForward = 0;
    for (int run = 0; run < 3; ++run) {
        films::FilmReader reader;
        const int fd = ::open(film.toStdString().c_str(), O_RDONLY | O_CLOEXEC);
        reader.Open(films::FilmInFile(fd), languages::DesktopPrimaryLanguage());
        ::close(fd);
        cues::TPendingCue cue;
        reader.ReadCue(cue);
        const Clock::time_point t0 = Clock::now();
        while (cue.DueTime < StartAt && reader.ReadCue(cue)) {
        }
        forward.push_back(Ms(Clock::now() - t0));
        dueForward = cue.DueTime;
    }
    bench::Print("the same place read forward without seeking", forward);
    std::printf("  pending read forward: %d ms (the same cue: %s)\n", dueForward,
                dueForward == dueAfterStart ? "yes" : "NO");
    std::printf("resident memory: %ld kB before the film, %ld kB after one open and Start, %ld kB "
                "after 10, %ld kB after reading it forward 3 times; peak %ld kB\n",
                startKb, afterFirstKb, afterStartKb, ResidentKb(), ResidentKb("VmHWM:"));
    return 0;
}
