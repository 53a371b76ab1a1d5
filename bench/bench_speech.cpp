// Prints how fast the speech engine answers: a text to its first sample (also right after a
// discard, and after the synthesis process died or hung), a discard to silence, and listing the
// voices.
// Starts its own PulseAudio daemon with a null sink.
#include "Figures.h"
#include "platform/com/Com.h"
#include "platform/sapi/SpeechEngine.h"
#include "platform/sapi/espeak/VoiceProcess.h"
#include "speech/Speech.h"
#include "support/CzechVoice.h"
#include "support/services/ChildProcesses.h"
#include "support/doubles/MemoryAudioDest.h"
#include "support/services/PrivateBus.h"
#include "support/services/PulseServer.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>

using namespace speech;
using bench::Clock;
using bench::Ms;
using bench::Print;
using testsupport::MemoryAudioDest;
using testsupport::SelectCzech;
using testsupport::MonitorRecorder;

namespace {

com::ComPtr<ITTSEnumA> NewEnum()
{
    com::ComPtr<ITTSEnumA> voices;
    com::OleCheck(com::CoCreateInstance(CLSID_TTSEnumerator, nullptr, CLSCTX_ALL_ENGINE, IID_ITTSEnum, voices.PutVoid()));
    return voices;
}

size_t ListAll(ITTSEnumA* voices)
{
    com::OleCheck(voices->Reset());
    TTSMODEINFOA mode;
    ULONG fetched = 0;
    size_t n = 0;
    while (com::OleCheck(voices->Next(1, &mode, &fetched)) == com::S_OK && fetched == 1)
        ++n;
    return n;
}

void Speak(ITTSCentralA* central, const std::string& text)
{
    com::OleCheck(central->TextData(CHARSET_TEXT, 0, {text.c_str(), static_cast<com::DWORD>(text.size() + 1)},
                                    nullptr, IID_ITTSBufNotifySink));
}

// False when it did not happen within half a minute, far beyond any figure here.
bool WaitUntil(const std::function<bool()>& done)
{
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (!done() && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return done();
}

const char* const kShortLine = "Dobrý den.";
const char* const kLongLine = "Tohle je dlouhá věta, která by trvala několik sekund, kdyby ji nikdo nepřerušil.";

} // namespace

int main(int argc, char** argv)
{
    PrivateBus bus; // for the PulseAudio daemon, which would clash with a desktop's sound server
    QCoreApplication app(argc, argv);
    com::CoInitialize(nullptr);
    sapi::RegisterSpeechEngine();

    // Listing: the first enumerator also starts espeak-ng.
    {
        const auto t0 = Clock::now();
        com::ComPtr<ITTSEnumA> voices = NewEnum();
        const size_t n = ListAll(voices.Get());
        std::printf("voices: %zu; first enumerator made and listed (espeak-ng start included): %.2f ms\n", n,
                    Ms(Clock::now() - t0));
        std::vector<double> create, relist;
        for (int i = 0; i < 30; ++i) {
            const auto a = Clock::now();
            com::ComPtr<ITTSEnumA> fresh = NewEnum();
            ListAll(fresh.Get());
            create.push_back(Ms(Clock::now() - a));
            const auto b = Clock::now();
            ListAll(voices.Get());
            relist.push_back(Ms(Clock::now() - b));
        }
        Print("listing all voices: new enumerator, Reset, Next to the end", create);
        Print("listing all voices again: Reset, Next to the end", relist);
    }

    // TextData to the first sample handed to the audio destination.
    {
        com::ComPtr<MemoryAudioDest> dest;
        *dest.Put() = MemoryAudioDest::Create();
        com::ComPtr<ITTSEnumA> voices = NewEnum();
        com::ComPtr<ITTSCentralA> central = SelectCzech(voices.Get(), static_cast<IAudioMultiMediaDevice*>(dest.Get()));
        std::vector<double> first, call;
        for (int i = 0; i < 40; ++i) {
            dest->Clear();
            const auto t0 = Clock::now();
            Speak(central.Get(), kShortLine);
            call.push_back(Ms(Clock::now() - t0));
            WaitUntil([&] { return dest->FirstWriteTime().has_value(); });
            first.push_back(Ms(*dest->FirstWriteTime() - t0));
            central->AudioReset();
        }
        Print("TextData call itself (returns before speech)", call);
        Print("TextData to first sample handed on (short line)", first);

        // A line that falls due while the one before is stopped mid-sentence.
        std::vector<double> afterReset, afterDeath;
        for (int i = 0; i < 20; ++i) {
            Speak(central.Get(), kLongLine);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            central->AudioReset();
            dest->Clear();
            const auto t0 = Clock::now();
            Speak(central.Get(), kShortLine);
            WaitUntil([&] { return dest->FirstWriteTime().has_value(); });
            afterReset.push_back(Ms(*dest->FirstWriteTime() - t0));
            central->AudioReset();
        }
        Print("AudioReset of a long line, then TextData to first sample", afterReset);

        // A line after the synthesis process died between lines: a new process speaks it.
        for (int i = 0; i < 10; ++i) {
            for (pid_t pid : testsupport::ChildProcessesNamed(sapi::kVoiceProgram))
                kill(pid, SIGKILL);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            dest->Clear();
            const auto t0 = Clock::now();
            Speak(central.Get(), kShortLine);
            WaitUntil([&] { return dest->FirstWriteTime().has_value(); });
            afterDeath.push_back(Ms(*dest->FirstWriteTime() - t0));
            central->AudioReset();
        }
        Print("synthesis process killed, then TextData to first sample", afterDeath);

        // A line that falls due while the synthesis process hangs mid-line (stopped here): the
        // engine has to notice, or a discard has to cut the wait short, before a new process
        // speaks it.
        std::vector<double> afterHang, afterHangAndReset;
        for (int i = 0; i < 4; ++i) {
            const bool reset = i % 2 == 1;
            dest->Clear();
            Speak(central.Get(), kLongLine);
            WaitUntil([&] { return dest->FirstWriteTime().has_value(); });
            for (pid_t pid : testsupport::ChildProcessesNamed(sapi::kVoiceProgram))
                kill(pid, SIGSTOP);
            if (reset) {
                central->AudioReset();
                dest->Clear();
            }
            const auto t0 = Clock::now();
            Speak(central.Get(), kShortLine);
            if (reset && WaitUntil([&] { return dest->FirstWriteTime().has_value(); }))
                afterHangAndReset.push_back(Ms(*dest->FirstWriteTime() - t0));
            // The cut line ends where the hang is noticed; the short one is written soon after.
            if (!reset && WaitUntil([&] { return dest->TextsEnded() == 2; }))
                afterHang.push_back(Ms(dest->LastWriteTime() - t0));
            central->AudioReset();
        }
        Print("synthesis process hung, TextData to that line written", afterHang);
        Print("process hung, AudioReset, then TextData to first sample", afterHangAndReset);
    }

    testsupport::PulseServer server;
    QString error;
    if (!server.Start(&error)) {
        std::printf("PulseAudio figures skipped: %s\n", qPrintable(error));
        return 0;
    }
    MonitorRecorder monitor;
    monitor.Start();
    monitor.Pump(300);
    {
        com::ComPtr<IAudioMultiMediaDevice> audio;
        com::OleCheck(com::CoCreateInstance(CLSID_MMAudioDest, nullptr, CLSCTX_ALL_ENGINE, IID_IAudioMultiMediaDevice, audio.PutVoid()));
        com::ComPtr<ITTSEnumA> voices = NewEnum();
        com::ComPtr<ITTSCentralA> central = SelectCzech(voices.Get(), audio.Get());
        std::vector<double> toSound, toSilence, resetCall;
        for (int i = 0; i < 15; ++i) {
            monitor.Pump(200);
            const size_t before = monitor.Size();
            const auto t0 = Clock::now();
            Speak(central.Get(), kLongLine);
            std::optional<size_t> loud;
            for (int k = 0; k < 200 && !loud; ++k) {
                monitor.Pump(5);
                loud = monitor.FirstLoud(before, 1000);
            }
            if (!loud) {
                std::printf("no sound on the monitor\n");
                return 1;
            }
            toSound.push_back(Ms(monitor.ArrivalOf(*loud) - t0));
            monitor.Pump(400);
            const auto r0 = Clock::now();
            central->AudioReset();
            resetCall.push_back(Ms(Clock::now() - r0));
            monitor.Pump(800);
            toSilence.push_back(Ms(monitor.ArrivalOf(monitor.EndOfLoud(1000)) - r0));
        }
        Print("TextData to first loud sample on the sink's monitor", toSound);
        Print("AudioReset call itself", resetCall);
        Print("AudioReset to last loud sample on the sink's monitor", toSilence);
    }
    com::CoUninitialize();
    return 0;
}
