/*
 * Takes a voice-over from the user's choices to a saved file. SaveVoiceOver fills one Request step
 * by step (voice, output name, film for a film copy, cues), and a modal ProgressForm then renders
 * it on a worker thread. The worker and the dialog share only atomics and a mutex-guarded
 * exception: progress and the end flow to the dialog, cancellation flows back. Errors surface as
 * exceptions on the calling thread, whichever thread raised them.
 */
#include "render/WindowCommand.h"

#include "films/TrackChoice.h"
#include "media/Media.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sapi/espeak/TtsEngine.h"
#include "platform/sapi/espeak/VoiceProcess.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ScreenReaders.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/MprisWindow.h"
#include "render/OutputName.h"
#include "render/Render.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <thread>

namespace render {

namespace {

// The selected mode's espeak-ng voice; the desktop's other voices are not rendered.
Voice VoiceForMode(const com::GUID& modeId, const sapi::Settings& settings)
{
    // Started only to list the voices; it is a local, so it goes when the function returns or
    // throws.
    sapi::VoiceProcess process;
    if (com::Failed(process.Start()))
        throw rtl::Exception("Hlas eSpeak NG nelze spustit");
    for (const sapi::EspeakVoice& v : process.Voices())
        if (sapi::ModeIdForVoice(v.identifier) == modeId)
            return {v.identifier, v.language, settings};
    throw rtl::Exception("Předčítání lze uložit jen s hlasem eSpeak NG");
}

std::string TimeLeft(double seconds)
{
    // Rounds to the nearest whole second before splitting, so 125.6 becomes 126 and reads "2:06".
    const int s = static_cast<int>(seconds + 0.5);
    return "Zbývá asi " + std::to_string(s / 60) + ":" + (s % 60 < 10 ? "0" : "") + std::to_string(s % 60);
}

class ProgressForm : public vcl::TForm {
public:
    explicit ProgressForm(QWidget* owner) : vcl::TForm(owner)
    {
        setWindowTitle(QStringLiteral("Ukládání předčítání"));
        SetDialogBorder(320, 112);
        left_ = new vcl::TStaticText(this, QStringLiteral("Zbývá asi …"), 16, 14, 288, 17);
        bar_ = new vcl::TProgressBar(this, 16, 38, 288, 20);
        left_->SetFocusControl(bar_);
        cancel_ = new vcl::TButton(this, QStringLiteral("Zrušit"), 122, 74, 75, 25);
        cancel_->OnClick = [this] { SetModalResult(vcl::mrCancel); };
        timer_ = new vcl::TTimer(this, 100);
        timer_->OnTimer = [this] { Tick(); };
    }

    // Renders on a thread of its own while the dialog shows; raises what the rendering raised.
    void Run(const Request& request)
    {
        // Set before the timer is enabled, since Tick measures elapsed time from it.
        begun_ = std::chrono::steady_clock::now();
        std::thread worker([this, &request] {
            try {
                render::Render(request, [this](double done) { done_ = done; }, cancelled_);
            } catch (...) {
                // An exception leaving a thread's function would end the program, so it is kept
                // here for Run to raise again.
                std::lock_guard lock(mutex_);
                failure_ = std::current_exception();
            }
            // Set after a failure too, and only once failure_ is stored; the dialog then closes
            // with mrOk, and Run tells failure from success by failure_.
            finished_ = true;
        });
        timer_->SetEnabled(true);
        const int result = ShowModal();
        timer_->SetEnabled(false);
        if (result != vcl::mrOk)
            cancelled_ = true;
        // The worker uses this form and the caller's request by reference, so it must end before
        // Run returns. The cancel flag is set first so that the wait need not last the whole
        // rendering.
        worker.join();
        std::lock_guard lock(mutex_);
        // Looked at before the cancellation: an error raised by the rendering wins over EAbort.
        if (failure_)
            std::rethrow_exception(failure_);
        if (result != vcl::mrOk)
            throw rtl::EAbort();
    }

private:
    // Runs on the window's thread and polls the atomics, so the worker never touches a control.
    void Tick()
    {
        if (finished_) {
            SetModalResult(vcl::mrOk);
            return;
        }
        const double done = done_;
        bar_->SetPosition(static_cast<int>(done * 100));
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun_).count();
        // Assumes a steady pace: 30 seconds spent at 0.25 done leaves 30 * 0.75 / 0.25 = 90, shown
        // as "1:30". Up to one percent the first caption stays, as the quotient would be erratic,
        // or a division by zero.
        if (done > 0.01)
            left_->SetCaption(TimeLeft(elapsed * (1 - done) / done));
    }

    vcl::TStaticText* left_;
    vcl::TProgressBar* bar_;
    vcl::TButton* cancel_;
    vcl::TTimer* timer_;
    std::chrono::steady_clock::time_point begun_;
    std::atomic<double> done_{0};
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> finished_{false};
    std::mutex mutex_;
    std::exception_ptr failure_;
};

} // namespace

void SaveVoiceOver(vcl::TForm* owner, vcl::TSaveDialog& saveDialog, vcl::TOpenDialog& filmDialog,
                   const std::string& subtitleFileName, bool subtitlesInFilm, const com::GUID& modeId,
                   const sapi::Settings& settings)
{
    // Missing libraries are told before anything is asked.
    media::Loaded();
    Request request;
    // Done before the save dialog, so a mode without an espeak-ng voice raises its error before
    // the user has picked a file.
    request.voice = VoiceForMode(modeId, settings);
    if (!saveDialog.Execute())
        return;
    request.output = saveDialog.FileName();
    if (request.output.Container().empty())
        throw rtl::Exception("Předčítání lze uložit do souboru .opus, .ogg, .flac, .wav nebo do kopie filmu .mkv");
    if (request.output.IsFilm()) {
        // Subtitles read from a film make that film the one offered; otherwise the film the
        // player plays, which is most often the one the subtitles belong to.
        if (subtitlesInFilm)
            filmDialog.SetFileName(subtitleFileName);
        else if (const std::string playing = win32::PlayingFilmPath(); !playing.empty())
            filmDialog.SetFileName(playing);
        if (!filmDialog.Execute())
            return;
        request.film = filmDialog.FileName();
    }
    {
        // The film's track the window reads, not the list again.
        const films::ScopedTrackChoice sameTrack(films::ChosenLast);
        // Parse warnings are dropped here; a cue that does not parse is still spoken as far as it
        // was read.
        request.cues = ReadCues(subtitleFileName, [](const std::string&) {});
    }
    ProgressForm progress(owner);
    progress.Run(request);
    // The progress dialog just closes.
    vcl::Announce(owner, QStringLiteral("Předčítání uloženo"));
}

} // namespace render
