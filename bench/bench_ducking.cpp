// The film lowered under the voice, on real parts (PulseAudio with a null sink and its stream
// memory, mpv playing a tone film to it, the program's window with espeak-ng's Czech voice): for
// each of many lines, from the voice's first sound on the sink to the player's stream at -12 dB
// (negative when it got there before the voice was heard), and from the voice's last sound to the
// stream back at the user's level. The stream's level is timed by the server's change events.
#include "Figures.h"
#include "support/services/MpvPlayer.h"
#include "support/services/PrivateBus.h"
#include "support/services/PulseServer.h"
#include "support/services/SinkInputs.h"
#include "support/UserFolders.h"
#include "support/WindowVoice.h"

#include "ducking/DuckingSetting.h"
#include "platform/com/Com.h"
#include "platform/sapi/SpeechEngine.h"
#include "platform/vcl/Application.h"
#include "platform/win32/MprisWindow.h"
#include "speech/SpeechLink.h"
#include "ui/Program.h"
#include "ui/Unit1.h"

#include <pulse/pulseaudio.h>

#include <QtTest>

#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

using bench::Clock;

namespace {

// Every level the player's stream took, with when the server told of it.
class LevelWatch {
public:
    // Takes the server's index of the stream to follow. The connection is made in the background:
    // the constructor returns before it is ready, and changes up to then are not recorded.
    explicit LevelWatch(uint32_t index) : index_(index)
    {
        loop_ = pa_threaded_mainloop_new();
        pa_threaded_mainloop_start(loop_);
        // The loop's thread is already running, so the context may be touched only under the
        // loop's lock. The callback is set before connecting, so that the ready state cannot be
        // missed.
        pa_threaded_mainloop_lock(loop_);
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "bench_ducking");
        pa_context_set_state_callback(context_, &LevelWatch::State, this);
        pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
        pa_threaded_mainloop_unlock(loop_);
    }
    ~LevelWatch()
    {
        // Disconnecting needs the loop's lock, but stopping must be done without it, since stop
        // waits for the thread to end. After that no callback can reach this object.
        pa_threaded_mainloop_lock(loop_);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        pa_threaded_mainloop_unlock(loop_);
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
    }
    std::vector<std::pair<Clock::time_point, double>> Levels()
    {
        // The loop's thread may be adding a level at this moment, so the caller gets a copy made
        // under the mutex.
        std::lock_guard lock(mutex_);
        return levels_;
    }

private:
    static void State(pa_context* c, void* self)
    {
        // Called at each change of state. The subscription is possible once the context is ready,
        // and giving back the operation's handle does not cancel it.
        if (pa_context_get_state(c) != PA_CONTEXT_READY)
            return;
        pa_context_set_subscribe_callback(c, &LevelWatch::Event, self);
        pa_operation_unref(pa_context_subscribe(c, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr));
    }
    static void Event(pa_context* c, pa_subscription_event_type_t type, uint32_t index, void* self)
    {
        auto* watch = static_cast<LevelWatch*>(self);
        // The subscription covers the streams of all programs, and their coming and going as well;
        // only changes of the watched one pass.
        if (index != watch->index_ || (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_CHANGE)
            return;
        // The time is taken before the level is asked for, so the way to the server and back is
        // not counted in the figures.
        const Clock::time_point when = Clock::now();
        std::lock_guard lock(watch->mutex_);
        watch->told_.push_back(when);
        pa_operation_unref(pa_context_get_sink_input_info(c, index, &LevelWatch::Info, self));
    }
    static void Info(pa_context*, const pa_sink_input_info* info, int eol, void* self)
    {
        auto* watch = static_cast<LevelWatch*>(self);
        // The server's answer comes as one call with the stream and another that marks the end of
        // the list; the latter carries no level.
        if (eol || !info)
            return;
        std::lock_guard lock(watch->mutex_);
        if (watch->told_.empty())
            return;
        // Events carry no level, so Event queues its time and asks. Answers come in the order of
        // the questions, and the oldest waiting time belongs to this one. The loudest channel
        // stands for the stream.
        watch->levels_.emplace_back(watch->told_.front(), pa_sw_volume_to_dB(pa_cvolume_max(&info->volume)));
        watch->told_.erase(watch->told_.begin());
    }

    uint32_t index_;
    pa_threaded_mainloop* loop_;
    pa_context* context_;
    // Guards told_ and levels_, which the loop's thread fills while the main thread reads the
    // levels.
    std::mutex mutex_;
    std::vector<Clock::time_point> told_;
    std::vector<std::pair<Clock::time_point, double>> levels_;
};

// Waits by turns in Qt's event loop, where the program's own timers and events are served, and in
// the recorder's, so neither stands still. It may last a few milliseconds longer than asked.
void Run(int ms, testsupport::MonitorRecorder& monitor)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        QTest::qWait(5);
        monitor.Pump(5);
    }
}

} // namespace

int main(int argc, char** argv)
{
    PrivateBus bus;
    // Qt reads this when the application object is made, so it has to be set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    UserFolders folder;
    vcl::TApplication app(argc, argv);
    com::CoInitialize(nullptr);
    testsupport::PulseServer sound;
    testsupport::MonitorRecorder monitor;
    QString error;
    if (!sound.Start(&error) || !sound.Pactl({"load-module", "module-stream-restore"}) || !monitor.Start()) {
        std::fprintf(stderr, "cannot start the sound server: %s\n", qPrintable(error));
        return 1;
    }
    const QString film = MpvPlayer::MakeToneFilm(folder.Path(), 300);
    MpvPlayer player(film, MpvPlayer::Sound::ToSoundServer);
    if (!player.Ready() || !player.Play()) {
        std::fprintf(stderr, "mpv does not play the film\n");
        return 1;
    }
    Run(1000, monitor);
    const auto stream = testsupport::SinkInputOf(player.ProcessId());
    if (!stream) {
        std::fprintf(stderr, "mpv plays no stream\n");
        return 1;
    }
    // The user's level is taken before lowering is switched on and the program started. It is the
    // loudest channel, as in LevelWatch, so the two can be subtracted.
    const double userDb = pa_sw_volume_to_dB(*std::max_element(stream->volume.begin(), stream->volume.end()));
    // Declared after the sound server, so it is destroyed first and disconnects while the server
    // is still there.
    LevelWatch watch(stream->index);
    ducking::SaveDuckingWanted(true);
    sapi::RegisterSpeechEngine();
    win32::RegisterMprisPlayerWindows();
    int result = 1;
    if (ui::StartUp() && testsupport::SelectVoiceInWindow("Czech")) {
        Run(3000, monitor);
        const int lines = 24;
        std::vector<std::pair<size_t, size_t>> spans; // each line's samples on the monitor
        for (int i = 0; i < lines; ++i) {
            const size_t from = monitor.Size();
            vcl::Application->Guard([] { speech::SpeakText("Dobrý večer."); });
            Run(3000, monitor); // the line, the hold and the rise, and quiet after
            spans.emplace_back(from, monitor.Size());
        }
        const auto levels = watch.Levels();
        std::vector<double> down, up;
        constexpr int kVoice = 1500; // far above the tone, 36 dB below full scale
        for (const auto& [from, to] : spans) {
            // The search is not bounded by the span, so a line that was not heard may find the
            // sound of a later one; the check against the end leaves it out.
            const auto first = monitor.FirstLoud(from, kVoice);
            if (!first || *first >= to)
                continue;
            // Goes on to the end of the span, so that a pause within the line is not taken for its
            // end.
            size_t last = *first;
            for (size_t i = *first; i < to; ++i)
                if (std::abs(monitor.Samples()[i]) > kVoice)
                    last = i;
            const Clock::time_point firstSound = monitor.PlayedAt(*first);
            const Clock::time_point lastSound = monitor.PlayedAt(last);
            const Clock::time_point spanStart = monitor.PlayedAt(from), spanEnd = monitor.PlayedAt(to);
            // The search opens 200 ms before the span and takes the first level low enough. The
            // margin of 0.01 dB allows for rounding: with the user at -6 dB, -17.995 counts as
            // lowered and -17.9 does not.
            for (const auto& [when, db] : levels)
                if (when >= spanStart - std::chrono::milliseconds(200) && when < spanEnd && db - userDb <= -11.99) {
                    down.push_back(bench::Ms(when - firstSound));
                    break;
                }
            // The first level after the voice that is the user's again; steps of the rise are
            // passed over. With the user at -6 dB, -6.3 is still on the way and -6.005 has
            // arrived.
            for (const auto& [when, db] : levels)
                if (when > lastSound && when < spanEnd && std::abs(db - userDb) < 0.01) {
                    up.push_back(bench::Ms(when - lastSound));
                    break;
                }
        }
        std::printf("%d lines spoken, %zu heard on the sink\n", lines, down.size());
        bench::Print("voice's first sound to the film at -12 dB", down);
        bench::Print("voice's last sound to the film back at the user's level", up);
        // Success needs at least one figure of each kind. A failed start or voice selection leaves
        // the 1 set above.
        result = down.empty() || up.empty() ? 1 : 0;
    }
    ui::End();
    com::CoUninitialize();
    return result;
}
