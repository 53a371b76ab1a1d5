// A real MPRIS player for tests: mpv with mpv-mpris, no picture and no sound, on whatever session
// bus DBUS_SESSION_BUS_ADDRESS names. The test acts as the user through the player's own MPRIS
// interface.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariant>

class MpvPlayer {
public:
    // A silent test film of `seconds`, film.mkv in `folder`; empty when ffmpeg failed.
    static QString MakeFilm(const QString& folder, int seconds = 10);
    // The same, tone.mkv, with a steady quiet tone for its sound (36 dB below full scale: the
    // voice stands far above it on a recording).
    static QString MakeToneFilm(const QString& folder, int seconds = 10);

    enum class Sound { None, ToSoundServer };

    // Starts mpv paused on the film and waits until it publishes the film's length on the bus;
    // Ready() tells whether it did. The film's sound goes nowhere unless it is to be heard on
    // the sound server that PULSE_SERVER names.
    explicit MpvPlayer(const QString& film, Sound sound = Sound::None);
    // The same on a playlist of films, the first one loaded.
    explicit MpvPlayer(const QStringList& films, Sound sound = Sound::None);
    ~MpvPlayer();
    MpvPlayer(const MpvPlayer&) = delete;
    MpvPlayer& operator=(const MpvPlayer&) = delete;

    bool Ready() const { return !busName_.isEmpty(); }
    qint64 ProcessId() const { return process_.processId(); }
    const QString& BusName() const { return busName_; }

    // The user's own controls, sent straight to the player.
    bool Play();
    bool Pause();
    // Plays at this rate (1 the film's own speed) and waits until the player reports it.
    bool SetRate(double rate);
    // Moves to a place in the film (milliseconds) and waits until the player reports it.
    bool SeekTo(int milliseconds);
    // Goes on to the playlist's next film and waits until the player names it on the bus.
    bool Next();
    // The player's own Position, in microseconds; -1 when it did not answer.
    qlonglong PositionMicroseconds();

    // Stops the player as a hung player stops, and waits until it has; false when it did not.
    bool Freeze();
    void Thaw();
    // Ends the player and waits until it has left the bus.
    void Quit();

private:
    QVariant Property(const QString& name);
    bool Call(const QString& method, const QVariantList& arguments = {});

    QProcess process_;
    QString busName_;
    QString trackId_;
};
