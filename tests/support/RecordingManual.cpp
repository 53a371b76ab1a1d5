/*
 * Plants an executable script under the manual's file name and counts the log lines its runs
 * leave.
 */
#include "support/RecordingManual.h"

#include "ui/Unit1.h"

#include <QFile>

RecordingManual::RecordingManual()
{
    QFile script(dir_.filePath(QString::fromUtf8(ui::ManualFileName)));
    script.open(QIODevice::WriteOnly);
    script.write("#!/bin/sh\necho opened >> \"$0.log\"\n");
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
}

int RecordingManual::Openings() const
{
    QFile log(dir_.filePath(QString::fromUtf8(ui::ManualFileName) + ".log"));
    // No log exists until the script first runs, which counts as zero.
    return log.open(QIODevice::ReadOnly) ? log.readAll().count('\n') : 0;
}
