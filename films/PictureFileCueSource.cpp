/*
 * Describes picture subtitle files as a class of cue source: one function recognises them by the
 * head of the file, the other opens them through the media module. A Blu-ray file is opened by
 * itself, while a DVD index also needs its pictures' file, whose name is derived from the index's.
 */
#include "films/PictureFileCueSource.h"

#include "common/FilmFormat.h"
#include "common/Languages.h"
#include "films/FilmCueSource.h"
#include "media/Media.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cctype>
#include <unistd.h>

namespace films {

namespace {

// The file of a DVD index's pictures: the index's name with ".sub" for ".idx", in its case.
std::string PicturesOfIndex(const std::string& index)
{
    const size_t dot = index.rfind('.');
    // A dot followed by a slash belongs to a folder, as in "/films.old/cz", and starts no
    // extension.
    const bool named = dot != std::string::npos && index.find('/', dot) == std::string::npos;
    std::string extension = named ? index.substr(dot + 1) : std::string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension != "idx")
        return index + ".sub";
    // The extension's first letter decides the case: "film.IDX" gives "film.SUB", "film.idx" gives
    // "film.sub".
    const bool upper = std::isupper(static_cast<unsigned char>(index[dot + 1]));
    return index.substr(0, dot + 1) + (upper ? "SUB" : "sub");
}

} // namespace

cues::CueSourceClass PictureFileClass()
{
    return {std::string(cues::kPictureFile),
            [](std::string_view head, const std::string&) {
                return LooksLikeBluRaySubtitles(head) || LooksLikeDvdSubtitleIndex(head);
            },
            [](cues::SubtitleFile& file, const std::string& fileName) -> std::unique_ptr<cues::CueSource> {
                std::string pictures;
                if (LooksLikeDvdSubtitleIndex(file.Head())) {
                    pictures = PicturesOfIndex(fileName);
                    // Checked before opening so that the error can name the missing file. For a
                    // Blu-ray file the name stays empty.
                    if (::access(pictures.c_str(), R_OK) != 0)
                        throw rtl::Exception("K rejstříku titulků DVD " + fileName + " chybí soubor s jejich obrázky " +
                                             pictures);
                }
                return FilmTrackSourceOf(media::Loaded().OpenPictureFile(FilmInFile(file.Descriptor()), pictures,
                                                                         languages::DesktopPrimaryLanguage()));
            }};
}

} // namespace films
