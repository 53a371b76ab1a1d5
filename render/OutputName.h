// What kind of file a rendering's output name asks for, told from the name alone.
#pragma once

#include <string>

namespace render {

// The container for an output name's extension ("wav", "flac", "ogg", "opus", "matroska"), or
// empty when the extension is none of those the rendering writes.
std::string ContainerForName(const std::string& fileName);
// Whether the name asks for a copy of a film rather than a sound file.
bool IsFilmName(const std::string& fileName);

} // namespace render
