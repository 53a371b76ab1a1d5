// Files a test writes into a folder of its own that goes away with it.
#pragma once

#include <QTemporaryDir>

#include <string>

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
