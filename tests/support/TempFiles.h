// Files a test writes: into a folder of its own that goes away with it, or where it says.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <string>

namespace testsupport {

// Writes the bytes exactly as given, replacing the file, and makes it executable by its owner
// when asked; false when any of that failed.
bool WriteFile(const QString& path, const QByteArray& bytes, bool executable = false);

} // namespace testsupport

class TempFiles {
public:
    TempFiles() = default;
    ~TempFiles();
    // Writes the bytes exactly as given and returns the file's path.
    std::string Write(const std::string& name, const std::string& bytes);
    std::string Path(const std::string& name) const;

private:
    QTemporaryDir dir_;
};
