// A stand-in media player of the test's own on the session bus (the program mpris_double), for
// tests that need several players there: each owns one MPRIS name on a connection of its own and
// reports a set position, so a test can tell which of them was addressed.
#pragma once

#include <QProcess>
#include <QString>

class MprisDouble {
public:
    // Starts the player and waits until it owns `busName`; Ready() tells whether it does.
    MprisDouble(const QString& busName, int positionMs);
    // Ends the player and waits until its name has left the bus.
    ~MprisDouble();
    MprisDouble(const MprisDouble&) = delete;
    MprisDouble& operator=(const MprisDouble&) = delete;

    bool Ready() const { return ready_; }

private:
    QProcess process_;
    QString busName_;
    bool ready_ = false;
};
