// An X server of the test's own (Xvfb) for programs that need a real display, found through
// -displayfd so parallel runs never clash. DISPLAY points at it while it runs.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

class XServer {
public:
    ~XServer();
    // Starts Xvfb with one screen of this size ("WIDTHxHEIGHTxDEPTH") and waits until it tells
    // its display number; error says why not.
    bool Start(QString* error, const QString& screen = QStringLiteral("1024x768x24"));
    const QString& Display() const { return display_; }

private:
    QProcess process_;
    QString display_;
};

// The top-level windows shown on the display, in the order xdotool finds them: those whose whole
// title is `title` (all when it is empty), of the process `processId` when it is not 0.
QStringList VisibleWindows(const QString& title, qint64 processId = 0);
// A window's place and size as xdotool tells them ("... Geometry: 544x375").
QString WindowGeometry(const QString& window);
