// The voice controls on real parts: how long "Vyber hlas" takes until the sliders are enabled
// (the speaking object made, each setting measured and put on its slider), and how soon after
// Ctrl a line being spoken falls silent on a PulseAudio null sink.
#include "Figures.h"
#include "platform/com/Com.h"
#include "platform/sapi/SpeechEngine.h"
#include "platform/vcl/Application.h"
#include "speech/SpeechLink.h"
#include "speech/TTSVar.h"
#include "support/services/PulseServer.h"
#include "ui/Unit1.h"

#include <QtTest>

#include <cstdio>
#include <memory>
#include <vector>

using bench::Clock;
using bench::Ms;
using testsupport::MonitorRecorder;

namespace {

constexpr int kLoud = 1000;
const char* const kLongLine =
    "Tohle je dlouhá věta, která by trvala několik sekund, kdyby ji nikdo nepřerušil.";

// The main window as the program opens it, its voices listed, the Czech entry clicked.
std::unique_ptr<ui::TForm1> WindowOnCzech()
{
    auto form = std::make_unique<ui::TForm1>();
    vcl::Application->Guard([] { speech::LoadVoices(); });
    form->show();
    if (!QTest::qWaitForWindowActive(form.get()))
        return nullptr;
    vcl::TListBox& list = *form->hlaslist;
    const auto czech = list.findItems(QStringLiteral("Czech"), Qt::MatchExactly);
    if (czech.isEmpty())
        return nullptr;
    list.scrollToItem(czech[0]);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(czech[0]).center());
    return form;
}

void ForgetVoice()
{
    speech::ReleaseSpeechEngine();
    delete speech::SelectedModeInfo;
    speech::SelectedModeInfo = nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    vcl::TApplication app(argc, argv);
    com::CoInitialize(nullptr);
    testsupport::PulseServer server;
    QString error;
    if (!server.Start(&error)) {
        std::fprintf(stderr, "bench_voice: %s\n", qPrintable(error));
        return 1;
    }
    MonitorRecorder monitor;
    monitor.Start();
    monitor.Pump(300);
    sapi::RegisterSpeechEngine();

    // Each selection in a fresh window, as at a program's start.
    std::vector<double> selection;
    for (int run = 0; run < 15; ++run) {
        auto form = WindowOnCzech();
        if (!form) {
            std::fprintf(stderr, "bench_voice: no Czech voice in an active window\n");
            return 1;
        }
        const auto t0 = Clock::now();
        QTest::mouseClick(form->vyberhlasbtn, Qt::LeftButton);
        const auto t1 = Clock::now();
        if (!form->speedtb->Enabled()) {
            std::fprintf(stderr, "bench_voice: the selection failed\n");
            return 1;
        }
        selection.push_back(Ms(t1 - t0));
        monitor.Pump(1000);
        form.reset();
        ForgetVoice();
    }
    bench::Print("Vyber hlas clicked to the sliders enabled", selection);

    // A line being spoken, then Ctrl on the slider that has the focus.
    auto form = WindowOnCzech();
    QTest::mouseClick(form->vyberhlasbtn, Qt::LeftButton);
    monitor.Pump(1500);
    std::vector<double> silence;
    for (int run = 0; run < 20; ++run) {
        const size_t before = monitor.Size();
        vcl::Application->Guard([] { speech::SpeakText(kLongLine); });
        std::optional<size_t> loud;
        for (int k = 0; k < 400 && !loud; ++k) {
            monitor.Pump(5);
            loud = monitor.FirstLoud(before, kLoud);
        }
        if (!loud) {
            std::fprintf(stderr, "bench_voice: the line was not heard\n");
            return 1;
        }
        monitor.Pump(400);
        const auto pressed = Clock::now();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Control);
        monitor.Pump(800);
        silence.push_back(Ms(monitor.ArrivalOf(monitor.EndOfLoud(kLoud)) - pressed));
    }
    bench::Print("Ctrl to the line's last sound on the sink", silence);

    form.reset();
    ForgetVoice();
    com::CoUninitialize();
    return 0;
}
