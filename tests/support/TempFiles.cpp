#include "support/TempFiles.h"

#include <fstream>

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
