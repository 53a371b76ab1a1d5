// A manual that records being opened, in a folder of its own: an executable file is started
// rather than opened, so a script named like the manual leaves a line each time the shell gets it.
#pragma once

#include <QString>
#include <QTemporaryDir>

class RecordingManual {
public:
    RecordingManual();
    QString Folder() const { return dir_.path(); }
    int Openings() const;

private:
    QTemporaryDir dir_;
};
