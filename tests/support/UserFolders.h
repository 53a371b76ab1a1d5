// The user's runtime and configuration folders of a test's own (XDG_RUNTIME_DIR, XDG_CONFIG_HOME),
// so that what the program keeps there never touches the user's; for this process and the
// programs it starts.
#pragma once

#include <QTemporaryDir>

class UserFolders {
public:
    UserFolders()
    {
        qputenv("XDG_RUNTIME_DIR", dir_.filePath(QStringLiteral("runtime")).toUtf8());
        qputenv("XDG_CONFIG_HOME", dir_.filePath(QStringLiteral("config")).toUtf8());
    }
    bool Valid() const { return dir_.isValid(); }
    QString Path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};
