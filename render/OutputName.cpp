/*
 * Tells the container from a file name's extension when an OutputName is made, so later questions
 * compare a stored string; nothing here looks at the disk.
 */
#include "render/OutputName.h"

#include "media/Media.h"

#include <algorithm>
#include <cctype>

namespace render {

namespace {

std::string Extension(const std::string& fileName)
{
    const size_t slash = fileName.rfind('/');
    const size_t dot = fileName.rfind('.');
    // A dot before the last slash belongs to a folder: "my.dir/film" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = fileName.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

std::string ContainerForName(const std::string& fileName)
{
    const std::string ext = Extension(fileName);
    if (ext == "wav" || ext == "flac" || ext == "ogg" || ext == "opus")
        return ext;
    if (ext == "mkv")
        return media::kFilmCopyContainer;
    return {};
}

} // namespace

// container_ is worked out from the member fileName_, as the parameter has been moved from by
// then; fileName_ must stay declared first.
OutputName::OutputName(std::string fileName) : fileName_(std::move(fileName)), container_(ContainerForName(fileName_)) {}

bool OutputName::IsFilm() const
{
    return container_ == media::kFilmCopyContainer;
}

std::string UnknownKindMessage(const std::string& fileName)
{
    return "Neznámý druh souboru " + fileName + " (známé jsou .opus, .ogg, .flac, .wav, .mkv)";
}

} // namespace render
