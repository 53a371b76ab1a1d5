// Prints, for each engine in one run, how fast a voice follows subtitles: a text to its first
// sound on the sink, and a discard to silence; and how long listing the voices takes with and
// without a Speech Dispatcher to ask. espeak-ng's Czech voice and Speech Dispatcher's
// Festival Czech voices, on a private PulseAudio null sink and a private Speech Dispatcher.
#include "Figures.h"
#include "platform/com/Com.h"
#include "platform/sapi/SpeechEngine.h"
#include "speech/Speech.h"
#include "support/services/PrivateBus.h"
#include "support/services/PulseServer.h"
#include "support/services/SpeechDispatcherServer.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace speech;
using bench::Clock;
using bench::Ms;
using bench::Print;
using testsupport::MonitorRecorder;

namespace {

constexpr int kLoud = 1000;
constexpr int kRuns = 15;

const char* const kShortLine = "Dobrý den, pane doktore.";
const char* const kLongLine = "Tohle je dlouhá věta, která by trvala několik sekund, kdyby ji nikdo nepřerušil.";

com::ComPtr<ITTSCentralA> SelectNamed(const std::string& name, IUnknown* audio)
{
    com::ComPtr<ITTSEnumA> voices;
    com::OleCheck(com::CoCreateInstance(CLSID_TTSEnumerator, nullptr, CLSCTX_ALL_ENGINE, IID_ITTSEnum, voices.PutVoid()));
    TTSMODEINFOA mode;
    ULONG fetched = 0;
    com::ComPtr<ITTSCentralA> central;
    while (com::OleCheck(voices->Next(1, &mode, &fetched)) == com::S_OK && fetched == 1)
        if (std::string(mode.szModeName, strnlen(mode.szModeName, TTSI_NAMELEN)) == name)
            com::OleCheck(voices->Select(mode.gModeID, central.Put(), audio));
    return central;
}

void Speak(ITTSCentralA* central, const char* text)
{
    com::OleCheck(central->TextData(CHARSET_TEXT, 0, {text, static_cast<com::DWORD>(std::strlen(text) + 1)},
                                    nullptr, IID_ITTSBufNotifySink));
}

// The first loud sample from `from` on, waiting up to 10 s for it.
std::optional<size_t> NextSound(MonitorRecorder& monitor, size_t from)
{
    std::optional<size_t> loud;
    for (int waited = 0; waited < 10000 && !loud; waited += 5) {
        monitor.Pump(5);
        loud = monitor.FirstLoud(from, kLoud);
    }
    return loud;
}

// A new enumerator listed to its end.
double ListingMs()
{
    const auto t0 = Clock::now();
    com::ComPtr<ITTSEnumA> voices;
    com::OleCheck(com::CoCreateInstance(CLSID_TTSEnumerator, nullptr, CLSCTX_ALL_ENGINE, IID_ITTSEnum, voices.PutVoid()));
    TTSMODEINFOA mode;
    ULONG fetched = 0;
    while (com::OleCheck(voices->Next(1, &mode, &fetched)) == com::S_OK && fetched == 1) {
    }
    return Ms(Clock::now() - t0);
}

void Measure(const std::string& name, IUnknown* audio, MonitorRecorder& monitor)
{
    com::ComPtr<ITTSCentralA> central = SelectNamed(name, audio);
    if (!central) {
        std::printf("%s: not listed\n", name.c_str());
        return;
    }
    // Not measured: "Hlas vybrán", and a first line, which has Festival load the voice.
    central->AudioReset();
    const size_t warm = monitor.Size();
    Speak(central.Get(), kShortLine);
    NextSound(monitor, warm);
    monitor.Pump(2500);
    std::vector<double> toSound, toSilence;
    for (int i = 0; i < kRuns; ++i) {
        monitor.Pump(1500);
        size_t before = monitor.Size();
        auto t0 = Clock::now();
        Speak(central.Get(), kShortLine);
        const std::optional<size_t> first = NextSound(monitor, before);
        if (!first) {
            std::printf("%s: nothing heard\n", name.c_str());
            return;
        }
        toSound.push_back(Ms(monitor.ArrivalOf(*first) - t0));
        monitor.Pump(2500); // the short line ends

        before = monitor.Size();
        Speak(central.Get(), kLongLine);
        if (!NextSound(monitor, before))
            return;
        monitor.Pump(500);
        t0 = Clock::now();
        central->AudioReset();
        monitor.Pump(1500);
        toSilence.push_back(Ms(monitor.ArrivalOf(monitor.EndOfLoud(kLoud)) - t0));
    }
    Print((name + ": text to first sound").c_str(), toSound);
    Print((name + ": discard to silence").c_str(), toSilence);
}

} // namespace

int main(int argc, char** argv)
{
    PrivateBus bus; // for the PulseAudio daemon, which would clash with a desktop's sound server
    QCoreApplication app(argc, argv);
    com::CoInitialize(nullptr);
    sapi::RegisterSpeechEngine();

    testsupport::PulseServer sound;
    testsupport::SpeechDispatcherServer service;
    QString error;
    if (!sound.Start(&error) || !service.Start(&error)) {
        std::printf("no figures: %s\n", qPrintable(error));
        return 1;
    }
    MonitorRecorder monitor;
    monitor.Start();
    monitor.Pump(300);
    com::ComPtr<IAudioMultiMediaDevice> audio;
    com::OleCheck(com::CoCreateInstance(CLSID_MMAudioDest, nullptr, CLSCTX_ALL_ENGINE, IID_IAudioMultiMediaDevice, audio.PutVoid()));
    ListingMs(); // espeak-ng's process started
    std::vector<double> withService, withoutService;
    for (int i = 0; i < kRuns; ++i)
        withService.push_back(ListingMs());
    {
        testsupport::NoSpeechDispatcher none;
        for (int i = 0; i < kRuns; ++i)
            withoutService.push_back(ListingMs());
    }
    Print("listing the voices, Speech Dispatcher answering", withService);
    Print("listing the voices, no Speech Dispatcher to reach", withoutService);
    std::printf("%d runs each; times from the call to when the sink's monitor handed the sample over\n", kRuns);
    for (const char* name : {"Czech", "Czech – dita (festival)", "Czech – machac (festival)"})
        Measure(name, audio.Get(), monitor);
    com::CoUninitialize();
    return 0;
}
