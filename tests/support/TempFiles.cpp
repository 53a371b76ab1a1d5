#include "support/TempFiles.h"

#include <QFile>

#include <filesystem>
#include <fstream>

bool testsupport::WriteFile(const QString& path, const QByteArray& bytes, bool executable)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    return !executable || file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// The folder's own removal leaves behind the names Qt does not list (those that are not UTF-8).
TempFiles::~TempFiles()
{
    std::error_code error;
    std::filesystem::remove_all(QFile::encodeName(dir_.path()).toStdString(), error);
}

std::string TempFiles::Write(const std::string& name, const std::string& bytes)
{
    std::string path = Path(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string TempFiles::Path(const std::string& name) const
{
    // The name's bytes as they are: a name that is not UTF-8 would not survive a QString.
    return dir_.path().toStdString() + '/' + name;
}
