// The whole program on real parts, for tests and benchmarks that listen to it: a PulseAudio
// daemon with a null sink and a recorder on its monitor, mpv with mpv-mpris on a silent film, the
// espeak-ng engine and the main window, started up as the program starts. The caller makes the
// process's private session bus first.
#pragma once

#include "support/services/MpvPlayer.h"
#include "support/services/PulseServer.h"
#include "ui/Unit1.h"

#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

class LiveRig {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kLoud = 1000;

    ~LiveRig();

    // Starts the sound server, the player and the main window (its creation handler lists the
    // voices and finds the player). Error says what failed.
    bool Start(int filmSeconds, QString* error);
    // The same with the player on a film of the caller's, made in Folder().
    bool StartOn(const QString& film, QString* error);
    QString Folder() const { return folder_.path(); }
    QString Film() const { return film_; }
    ui::TForm1& Form() { return *form_; }
    MpvPlayer& Player() { return *player_; }

    // Selects the voice of that name as the user does (a click on its entry, then "Vyber hlas")
    // and waits until what the selection says has been heard.
    bool SelectVoice(const std::string& name);
    // Opens a subtitle file of these bytes through the window's own file dialog; true when the
    // file opened ("Start" enabled) and the window is active again.
    bool OpenSubtitles(const std::string& bytes);
    // The same for a file that is there, a film among them.
    bool OpenFile(const QString& path);
    // Presses Start and notes where the film is then, to tell when it reaches a time.
    void PressStart();

    // Kills the player as a crash does and starts another on the same film, paused at its start;
    // false when the new one did not come.
    bool StartAnotherPlayer();
    // Kills the sound server as a crash does; starts it again, with the recorder listening anew.
    void KillSoundServer();
    bool StartSoundServerAgain(QString* error);

    // Lets the program run for ms milliseconds while the recorder listens.
    void Listen(int ms);
    // When the film reached (or will reach) a time, by the player's own clock.
    Clock::time_point WhenFilmAt(int filmMs) const;
    // When the first sound after a moment arrived at the sink's monitor.
    std::optional<Clock::time_point> FirstSoundAfter(Clock::time_point moment) const;
    // Lets the program run until the sink has been quiet for quietMs, at most maxMs.
    void ListenUntilQuiet(int quietMs, int maxMs);
    const testsupport::MonitorRecorder& Monitor() const { return monitor_; }

private:
    QTemporaryDir folder_;
    QString film_;
    testsupport::PulseServer sound_;
    testsupport::MonitorRecorder monitor_;
    std::unique_ptr<MpvPlayer> player_;
    std::unique_ptr<ui::TForm1> form_;
    Clock::time_point startedAt_{};
    int startedAtFilmMs_ = 0;
};
