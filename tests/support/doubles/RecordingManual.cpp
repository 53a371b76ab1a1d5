/*
 * Sets up, in a temporary folder, a manual that leaves a mark when run and a small desktop whose
 * viewer appends the path it is given to a file. The constructor writes the files, then points the
 * XDG variables at them through SetVariable, which saves the former state for the destructor to
 * put back. Tests read the two traces afterwards: Opened and Openings the viewer's file, Ran the
 * mark beside the manual.
 */
#include "support/doubles/RecordingManual.h"
#include "support/TempFiles.h"

#include "ui/Unit1.h"

#include <QDir>
#include <QFile>

using testsupport::WriteFile;

RecordingManual::RecordingManual(bool executable)
{
    const QByteArray viewer = dir_.filePath("desktop/viewer").toUtf8();
    const QByteArray log = dir_.filePath("desktop/opened").toUtf8();
    QDir().mkpath(dir_.filePath("desktop/data/applications"));
    QDir().mkpath(dir_.filePath("desktop/config"));
    WriteFile(viewer, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log + "'\n", true);
    WriteFile(dir_.filePath("desktop/data/applications/kavenor-test-viewer.desktop"),
              "[Desktop Entry]\nType=Application\nName=Viewer\n"
              "MimeType=text/plain;text/x-shellscript;application/x-shellscript;\n"
              "Exec=" + viewer + " %f\n");
    // xdg-open's generic path asks `file` or `mimetype` for the type: a "#!" line makes a script
    // of the manual for the first, its name plain text for the second.
    WriteFile(dir_.filePath("desktop/config/mimeapps.list"),
              "[Default Applications]\ntext/plain=kavenor-test-viewer.desktop\n"
              "text/x-shellscript=kavenor-test-viewer.desktop\n"
              "application/x-shellscript=kavenor-test-viewer.desktop\n");
    // The shell puts the path the script was started by in $0, so a run by the full path leaves
    // the mark where Ran looks for it.
    WriteFile(Path(), "#!/bin/sh\necho ran >> \"$0.ran\"\n", executable);

    SetVariable("XDG_DATA_HOME", dir_.filePath("desktop/data").toUtf8());
    SetVariable("XDG_CONFIG_HOME", dir_.filePath("desktop/config").toUtf8());
    SetVariable("XDG_CURRENT_DESKTOP", "X-Generic");
    // xdg-open asks the desktop's files only when there is a display; it never connects to it.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        SetVariable("DISPLAY", ":424");
}

RecordingManual::~RecordingManual()
{
    // Undone from the last change to the first, so a variable set twice would end with the value
    // it had before the first.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->wasSet)
            qputenv(it->name, it->value);
        else
            qunsetenv(it->name);
    }
}

void RecordingManual::SetVariable(const char* name, const QByteArray& value)
{
    // The name is kept as a pointer, so it must outlive this object, as a string literal does.
    saved_.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
    qputenv(name, value);
}

QString RecordingManual::Path() const
{
    return dir_.filePath(QString::fromUtf8(ui::ManualFileName));
}

QStringList RecordingManual::Opened() const
{
    QFile log(dir_.filePath("desktop/opened"));
    // The viewer creates the file on its first call, so a missing file means that nothing was
    // opened.
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int RecordingManual::Openings() const
{
    return int(Opened().count(Path()));
}

bool RecordingManual::Ran() const
{
    return QFile::exists(Path() + ".ran");
}
