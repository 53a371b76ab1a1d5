// The built program as a user meets it, on services of its own: a PulseAudio daemon with a null
// sink and a recorder on its monitor, an X server, mpv with mpv-mpris paused on a film, and
// `kavenor` itself, driven by the keyboard alone (xdotool). All it learns it learns as a user
// does: from the windows that show, the player's own clock and what the sink plays. The caller
// makes the process's private session bus first.
#pragma once

#include "support/services/MpvPlayer.h"
#include "support/services/PulseServer.h"
#include "support/services/XServer.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class UserSession {
public:
    using Clock = std::chrono::steady_clock;

    // A stretch of speech on the sink; pauses shorter than kPauseMs stay inside one stretch.
    struct Sound {
        Clock::time_point start;
        Clock::time_point end;
    };
    static constexpr int kLoud = 1000;
    static constexpr int kPauseMs = 300;

    UserSession() = default;
    ~UserSession();
    UserSession(const UserSession&) = delete;
    UserSession& operator=(const UserSession&) = delete;

    // Starts the sound server, its recorder, the X server and the player, paused on the film;
    // the film's own sound goes nowhere unless asked for.
    bool Start(const QString& film, MpvPlayer::Sound sound = MpvPlayer::Sound::None);
    // Starts the program in `folder`, on a Czech desktop, and waits until its main window
    // shows. The program is the `kavenor` built beside this executable (or one folder up), or
    // the one the environment variable KAVENOR_PROGRAM names.
    bool Launch(const QString& folder);
    Clock::time_point LaunchedAt() const { return launchedAt_; }
    Clock::time_point WindowShownAt() const { return windowShownAt_; }
    qint64 ProgramId() const { return program_.processId(); }
    const QString& MainWindow() const { return mainWindow_; }
    // The program Launch starts.
    static QString Program();
    // The program started once more, beside the launched one, with these arguments and its
    // environment, as from a second terminal; listens until it ends. Its exit code, none when it
    // did not end or crashed; what it wrote in `output`.
    std::optional<int> RunProgramAgain(const QStringList& arguments, QString* output);
    MpvPlayer& Player() { return *player_; }
    // Ends the program, so that it can be launched again.
    void EndProgram();
    // Ends the program as the user does, from its menu (Alt+P, K); false, with the reason in
    // Error(), unless it ends by itself with exit code 0.
    bool Quit();
    // What a sanitizer build of the program or of its synthesis process reported (errors, or
    // leaks when a process ended): the reports' text, empty when there were none.
    QString SanitizerReports() const;

    // What the user does. Each waits for what the user would see or hear next and returns
    // false, with the reason in Error(), when it does not come.
    // In the focused voice list: types the beginning of a voice's name (the list selects the
    // first voice whose name begins so) and presses Enter; waits for the spoken confirmation to end.
    bool SelectVoice(const QString& typed);
    bool SelectCzechVoice() { return SelectVoice(QStringLiteral("čeština")); }
    // From the control that took the focus after the voice choice, Shift+Tab to "Otevřít
    // titulky" and ChooseSubtitles.
    bool OpenSubtitles(const QString& path);
    // With the focus on "Otevřít titulky": Space; the full name typed into the dialog, Return;
    // waits until the dialog has closed (a message box may show then).
    bool ChooseSubtitles(const QString& path);
    // Shift+Tab to "Start" and Space; waits until the film plays and learns the film's clock.
    bool PressStart();
    // Presses a Ctrl key in the main window. The key event went out between `after` and
    // `before`: a moment just before xdotool was asked to send it, and the moment it was done.
    bool PressCtrl(Clock::time_point* after, Clock::time_point* before);
    // Moves the playing film to a place, as the player's own controls do, and learns its clock anew.
    bool SeekTo(int filmMs);
    // The film's clock is learnt anew on resuming; the pause itself is not on it, so no line
    // should fall due while the film is paused.
    bool PausePlayer();
    bool ResumePlayer();

    // The error box the program shows next: waits for it and closes it with Return as the user
    // does.
    bool CloseErrorBox();
    // How many windows of the program show beside the main window.
    int OtherWindows();

    // Kills the sound server as a crash does; starts it again, with the recorder listening anew.
    // Times of the sounds are not told across the gap; samples are counted on.
    void KillSoundServer();
    bool StartSoundServerAgain();
    size_t RecordedSamples() const { return monitor_.Size(); }
    bool HeardFromSample(size_t index) const { return monitor_.FirstLoud(index, kLoud).has_value(); }

    // Keys pressed in a window of the program, the main window when none is named; the window
    // takes the keyboard first.
    bool PressKeys(const QStringList& keys, const QString& window = {});
    // Gives the main window the keyboard, as a window manager does when a dialog closes.
    bool FocusMainWindow();
    // Keys pressed wherever the keyboard is now: in an open menu, which holds it.
    bool PressKeysWhereFocused(const QStringList& keys);
    // Waits for a shown window of the program other than its main window (a dialog, a message
    // box, an open menu), with this title when one is given; empty when none came.
    QString WaitForWindow(const QString& title = {});
    // Waits until the program ends by itself: its exit code, or none when it did not end or
    // crashed.
    std::optional<int> WaitForEnd();

    // Lets everything run for ms milliseconds while the recorder listens.
    void Listen(int ms);

    // The first moment (since `since`) the playing film's position reached filmMs, by the
    // player's own clock: at once when a seek jumped past it; none when the film has not yet.
    std::optional<Clock::time_point> WhenFilmReached(int filmMs, Clock::time_point since = {}) const;
    // Where the film was at a moment after Start.
    int FilmMsAt(Clock::time_point moment) const;

    // Stretches of samples louder than `threshold`: kLoud for speech, lower to catch its
    // quiet edges too.
    std::vector<Sound> Sounds(int threshold = kLoud) const;
    // The first stretch of speech that starts at or after a moment.
    std::optional<Sound> FirstSoundFrom(Clock::time_point moment, int threshold = kLoud) const;
    // Writes what the sink played as a 16-bit mono WAV file that starts at the film's 0 ms by the
    // clock learnt on Start (all of it before Start), so that its times are the film's.
    bool SaveRecording(const QString& path) const;

    const QString& Error() const { return error_; }

private:
    bool Fail(const QString& what);
    bool Xdotool(const QStringList& arguments);
    bool Keys(const QString& window, const QStringList& keys);
    QStringList ProgramWindows(const QString& title = {});
    bool WaitForPlaybackStatus(const QString& status);
    void LearnFilmClock();
    // When the sink played the recorded sample at this index.
    Clock::time_point TimeOfSample(size_t index) const;
    // The index the sample played at this moment has, or would have had: negative before the
    // recording began.
    long long SampleAt(Clock::time_point moment) const;

    struct ClockTie {
        Clock::time_point from; // the moment this tie holds from
        Clock::time_point zero; // when the film would have been at 0 ms
    };

    testsupport::PulseServer sound_;
    testsupport::MonitorRecorder monitor_;
    XServer display_;
    std::unique_ptr<MpvPlayer> player_;
    QProcess program_;
    QTemporaryDir reports_; // the sanitizers write here, one file a process
    QString mainWindow_;
    Clock::time_point launchedAt_{};
    Clock::time_point windowShownAt_{};
    std::vector<ClockTie> ties_;
    QString error_;
};
