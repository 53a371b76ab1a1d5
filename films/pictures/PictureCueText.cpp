/*
 * Builds a function turning decoded FFmpeg subtitles into text; its recogniser is held by a shared
 * pointer because std::function needs a copyable callable.
 */
#include "films/pictures/PictureCueText.h"

#include "films/pictures/SubtitlePicture.h"
#include "films/pictures/TextRecogniser.h"

#include <memory>

namespace films::pictures {

std::function<std::string(const AVSubtitle&)> PictureCueTextMaker(const std::string& trackLanguage)
{
    std::shared_ptr<TextRecogniser> recogniser = RecogniserForTrack(trackLanguage);
    return [recogniser](const AVSubtitle& subtitle) {
        return recogniser->Recognise(PictureForRecognition(subtitle));
    };
}

} // namespace films::pictures
