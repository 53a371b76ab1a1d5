#include "media/films/pictures/PictureCueText.h"

#include "media/films/CueText.h"
#include "media/films/pictures/SubtitlePicture.h"
#include "media/films/pictures/TextRecogniser.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <memory>
#include <string_view>

namespace films::pictures {

namespace {

// The frame the decoder knows from the film; a broadcast that declares none shows its
// subtitles on one of 720 x 576.
FrameSize FrameOf(const AVCodecContext& decoder)
{
    if (decoder.width > 0 && decoder.height > 0)
        return {decoder.width, decoder.height};
    if (decoder.codec_id == AV_CODEC_ID_DVB_SUBTITLE)
        return {720, 576};
    return {};
}

// A DVD track's colours are in its description (the index's or the container's "palette:"
// line); without one the decoder makes a palette up from the pictures' opacity alone.
bool PaletteGuessed(const AVCodecContext& decoder)
{
    if (decoder.codec_id != AV_CODEC_ID_DVD_SUBTITLE)
        return false;
    const std::string_view description(reinterpret_cast<const char*>(decoder.extradata),
                                       decoder.extradata ? static_cast<size_t>(decoder.extradata_size) : 0);
    return description.find("palette:") == std::string_view::npos;
}

} // namespace

std::function<std::string(const AVSubtitle&, const AVCodecContext&)>
PictureCueTextMaker(const std::string& trackLanguage, const std::atomic<bool>& stop)
{
    std::shared_ptr<TextRecogniser> recogniser = RecogniserForTrack(trackLanguage);
    return [recogniser, &stop](const AVSubtitle& subtitle, const AVCodecContext& decoder) {
        // Each rectangle is read apart: drawn together, two far apart would make one picture
        // mostly of nothing, as large as the space between them.
        std::string text;
        for (const GreyPicture& picture : PicturesForRecognition(subtitle, FrameOf(decoder), PaletteGuessed(decoder)))
            AppendWords(text, recogniser->Recognise(picture, stop));
        return text;
    };
}

} // namespace films::pictures
