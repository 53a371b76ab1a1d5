// A manual in a folder of its own, and a desktop of the test's own whose program for text records
// each document it is given: xdg-open finds that program through the desktop's files, set for
// this process and the programs it starts while the manual lives. The manual holds a "#!" line
// that leaves a mark when it is run, so a test sees whether it was opened or run.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

class RecordingManual {
public:
    // With `executable`, the manual carries the execute bit, as files from a FAT, NTFS or CIFS
    // mount and from many archives do.
    explicit RecordingManual(bool executable = false);
    ~RecordingManual();
    RecordingManual(const RecordingManual&) = delete;
    RecordingManual& operator=(const RecordingManual&) = delete;

    QString Folder() const { return dir_.path(); }
    QString Path() const;
    // How many times the desktop's program was given the manual.
    int Openings() const;
    // Every file the desktop's program was given, in order.
    QStringList Opened() const;
    // Whether the manual ran as a program.
    bool Ran() const;

private:
    void SetVariable(const char* name, const QByteArray& value);

    QTemporaryDir dir_;
    struct Saved {
        const char* name;
        bool wasSet;
        QByteArray value;
    };
    std::vector<Saved> saved_;
};
