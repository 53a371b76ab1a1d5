// What kind of file a rendering's output name asks for, told from the name alone, once.
#pragma once

#include <string>

namespace render {

class OutputName {
public:
    // Any name; one whose extension is none of those the rendering writes is of no kind.
    OutputName(std::string fileName = {});
    const std::string& FileName() const { return fileName_; }
    // FFmpeg's name for the extension's container ("wav", "flac", "ogg", "opus", "matroska"), or
    // empty when the name is of no kind.
    const std::string& Container() const { return container_; }
    // Whether the name asks for a copy of a film rather than a sound file.
    bool IsFilm() const;

private:
    std::string fileName_;
    std::string container_;
};

// The user's message for a name of no kind.
std::string UnknownKindMessage(const std::string& fileName);

} // namespace render
