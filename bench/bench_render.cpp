// Prints how fast the voice-over track of a 90-minute film's subtitles is rendered, against the
// film's own length, and the peak memory it takes, beside a 10-minute film's: memory that grew
// with the length would show as the longer one taking more. Each rendering runs in a process of
// its own, so each peak is its own. Side by side: one synthesis process and two (the program's
// choice), into Opus, FLAC and a copy of a film (Matroska; a tiny picture at one frame a second
// with Opus sound, so the film's own streams cost little).
//
// The subtitles are generated: Czech lines of 2 to 9 words, one every 2 to 6 seconds, with a
// quick exchange of lines 0.8 seconds apart every few minutes, which the voice catches up on.
#include "platform/sapi/espeak/VoiceProcess.h"
#include "render/Render.h"
#include "support/CzechVoice.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::vector<render::Cue> Subtitles(int minutes)
{
    static const char* words[] = {"dobrý", "večer", "vlak", "do", "Brna", "má", "zpoždění", "kolik", "minut",
                                  "ještě", "stihnu", "kávu", "nástupiště", "číslo", "pět", "vedle", "okna", "kde",
                                  "jsi", "byl", "celou", "noc", "řekl", "jsem", "ti", "to", "už", "ráno", "příště"};
    std::mt19937 random(7);
    std::vector<render::Cue> cues;
    for (int64_t at = 1000; at < int64_t{minutes} * 60000;) {
        const int count = 2 + static_cast<int>(random() % 8);
        std::string text;
        for (int w = 0; w < count; ++w)
            text += std::string(w ? " " : "") + words[random() % std::size(words)];
        cues.push_back({static_cast<int32_t>(at), text + "."});
        const bool quick = (at / 1000) % 240 < 10;
        at += quick ? 800 : 2000 + static_cast<int64_t>(random() % 4000);
    }
    return cues;
}

bool MakeFilm(const QString& fileName, int minutes)
{
    const QString seconds = QString::number(minutes * 60);
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            "color=size=64x48:rate=1:duration=" + seconds, "-f", "lavfi", "-i",
                            "sine=frequency=440:sample_rate=48000:duration=" + seconds, "-c:v", "mpeg4", "-c:a",
                            "libopus", "-b:a", "32k", fileName});
    return ffmpeg.waitForFinished(-1) && ffmpeg.exitCode() == 0;
}

struct Figures {
    double seconds = 0;
    long peakKb = 0;
    long voicePeakKb = 0;
    bool ok = false;
};

// Renders in a child process: its peak memory is the rendering's alone, and so are its
// synthesis processes', which end with it.
Figures RenderApart(const render::Request& request)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        Figures f;
        const std::atomic<bool> never{false};
        const auto begun = std::chrono::steady_clock::now();
        try {
            render::Render(request, {}, never);
            f.ok = true;
        } catch (const std::exception&) {
        }
        f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
        rusage self{}, children{};
        getrusage(RUSAGE_SELF, &self);
        getrusage(RUSAGE_CHILDREN, &children);
        f.peakKb = self.ru_maxrss;
        f.voicePeakKb = children.ru_maxrss;
        [[maybe_unused]] const ssize_t n = write(pipeFds[1], &f, sizeof f);
        _exit(0);
    }
    close(pipeFds[1]);
    Figures f;
    if (read(pipeFds[0], &f, sizeof f) != sizeof f)
        f.ok = false;
    close(pipeFds[0]);
    waitpid(child, nullptr, 0);
    return f;
}

} // namespace

int main()
{
    // The generated film's Opus sound makes FFmpeg warn of its first packet's timestamps.
    av_log_set_level(AV_LOG_ERROR);
    const sapi::EspeakVoice czech = testsupport::CzechEspeakVoice();
    if (czech.identifier.empty())
        return std::puts("no synthesis process, or espeak-ng has no Czech voice"), 1;
    const render::Voice voice{czech.identifier, czech.language, {}};
    QTemporaryDir folder;
    std::printf("%-10s %-6s %-9s %6s %9s %9s %10s %14s %16s\n", "film", "lines", "output", "procs", "seconds",
                "x real", "ok", "peak RSS (KB)", "voice proc (KB)");
    for (const int minutes : {10, 90}) {
        const std::vector<render::Cue> cues = Subtitles(minutes);
        const QString film = folder.filePath(QStringLiteral("film-%1.mkv").arg(minutes));
        const bool haveFilm = MakeFilm(film, minutes);
        for (const char* extension : {"opus", "flac", "mkv"}) {
            if (std::string(extension) == "mkv" && !haveFilm)
                continue;
            for (const int processes : {1, 2}) {
                render::Request request{cues, voice, film.toStdString(),
                                        folder.filePath(QStringLiteral("out.%1").arg(extension)).toStdString(), processes};
                const Figures f = RenderApart(request);
                std::printf("%3d min    %-6zu %-9s %6d %9.1f %9.1f %10s %14ld %16ld\n", minutes, cues.size(), extension,
                            processes, f.seconds, minutes * 60 / f.seconds, f.ok ? "yes" : "FAILED", f.peakKb,
                            f.voicePeakKb);
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
