#include "render/OutputName.h"

#include <algorithm>
#include <cctype>

namespace render {

namespace {

std::string Extension(const std::string& fileName)
{
    const size_t slash = fileName.rfind('/');
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = fileName.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

} // namespace

std::string ContainerForName(const std::string& fileName)
{
    const std::string ext = Extension(fileName);
    if (ext == "wav" || ext == "flac" || ext == "ogg" || ext == "opus")
        return ext;
    if (ext == "mkv")
        return "matroska";
    return {};
}

bool IsFilmName(const std::string& fileName)
{
    return ContainerForName(fileName) == "matroska";
}

} // namespace render
