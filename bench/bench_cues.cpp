// What the cue timing costs: Start's silent catch-up over a 100,000-line file, and one tick of
// the timer with nothing due and with a cue that falls due. The player is a scripted window and
// the voice records texts, so the figures are the program's own work alone.
#include "Figures.h"
#include "platform/com/Com.h"
#include "platform/vcl/Application.h"
#include "player/PlayerLink.h"
#include "speech/TTSVar.h"
#include "support/doubles/RecordingVoice.h"
#include "support/doubles/ScriptedPlayer.h"
#include "support/TempFiles.h"
#include "ui/Unit1.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using bench::Clock;
using bench::Ms;

std::string SubtitleLines(int count)
{
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        int s = i / 10; // ten lines a second, so the times stay within 99 hours
        char line[64];
        std::snprintf(line, sizeof line, "%02d:%02d:%02d:Řádek číslo %d\r\n", s / 3600,
                      s / 60 % 60, s % 60, i);
        bytes += line;
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    vcl::TApplication app(argc, argv);
    com::CoInitialize(nullptr);
    ScriptedPlayerClass playerClass("BSPlayer");
    auto player = playerClass.Window();
    player::PlayerWindow = win32::FindWindowA("BSPlayer", nullptr);
    auto* voice = new RecordingVoice;
    *speech::TTSCentral.Put() = voice;
    ui::TForm1 form;
    TempFiles files;

    const int lines = 100000;
    const std::string path = files.Write("film.txt", SubtitleLines(lines));
    const int32_t lastDue = (lines - 1) / 10 * 1000;

    std::vector<double> catchUp;
    for (int run = 0; run < 15; ++run) {
        ui::Subtitles.Open(path);
        ui::Subtitles.ReadLine(ui::PendingCue.Text);
        cues::ParseCueLine();
        player->position = lastDue;
        player->status = 0;
        auto t0 = Clock::now();
        form.Button1Click();
        catchUp.push_back(Ms(Clock::now() - t0));
        form.Timer->SetEnabled(false);
    }
    std::printf("catch-up skipped to: %s\n", ui::PendingCue.Text.c_str());
    bench::Print("Start: catch-up over 100,000 lines", catchUp);

    ui::Subtitles.Open(path);
    ui::Subtitles.ReadLine(ui::PendingCue.Text);
    cues::ParseCueLine();
    std::vector<double> idle, due;
    player->position = -1;
    for (int i = 0; i < 20000; ++i) {
        auto t0 = Clock::now();
        form.TimerTimer();
        idle.push_back(Ms(Clock::now() - t0));
    }
    // Every tick now finds a cue due: the film was sought past all of them.
    player->position = lastDue;
    for (int i = 0; i < 20000; ++i) {
        auto t0 = Clock::now();
        form.TimerTimer();
        due.push_back(Ms(Clock::now() - t0));
    }
    bench::Print("tick, nothing due (one position query)", idle);
    bench::Print("tick, a cue due (speak, read, parse)", due);

    speech::TTSCentral = nullptr;
    com::CoUninitialize();
    return 0;
}
