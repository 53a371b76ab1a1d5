// The program on real parts: how long after a subtitle line falls due on mpv's clock its first
// sound reaches the PulseAudio sink. Includes the 100 ms tick, synthesis and the sound path.
#include "Figures.h"
#include "support/services/LiveRig.h"
#include "support/services/PrivateBus.h"

#include "platform/com/Com.h"
#include "platform/vcl/Application.h"

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    PrivateBus bus;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    vcl::TApplication app(argc, argv);
    com::CoInitialize(nullptr);
    int result = 1;
    {
        LiveRig rig;
        QString error;
        if (!rig.Start(25, &error) || !rig.SelectVoice("Czech")) {
            std::fprintf(stderr, "cannot start: %s\n", qPrintable(error));
            return 1;
        }
        const int lines = 20;
        std::string subtitles;
        for (int i = 1; i <= lines; ++i) // one line a second, each spoken well within it
            subtitles += QString::asprintf("00:00:%02d:Ano\n", i).toStdString();
        rig.OpenSubtitles(subtitles);
        rig.PressStart();
        rig.Listen((lines + 1) * 1000);

        std::vector<double> late;
        for (int i = 1; i <= lines; ++i) {
            auto due = rig.WhenFilmAt(i * 1000);
            if (auto heard = rig.FirstSoundAfter(due - std::chrono::milliseconds(20)))
                late.push_back(std::chrono::duration<double, std::milli>(*heard - due).count());
        }
        std::printf("%zu of %d lines heard\n", late.size(), lines);
        bench::Print("a line's due time to its first sound on the sink", late);
        result = late.empty() ? 1 : 0;
    }
    com::CoUninitialize();
    return result;
}
