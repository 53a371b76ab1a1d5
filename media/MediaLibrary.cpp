/*
 * Implements the media interface by handing each call to the film reader, the renderer or FFmpeg's
 * log. The class holds no state, so one constant instance, given out by the entry function, serves
 * every caller.
 */
#include "media/Media.h"
#include "media/films/FilmReader.h"
#include "media/render/VoiceOver.h"

extern "C" {
#include <libavutil/log.h>
}

namespace media {

namespace {

class Library final : public Media {
public:
    std::unique_ptr<films::FilmCues> OpenFilm(std::unique_ptr<films::FilmInput> input,
                                              std::string_view desktopLanguage) const override
    {
        return films::FilmReader::Opened(std::move(input), desktopLanguage);
    }

    std::unique_ptr<films::FilmCues> OpenPictureFile(std::unique_ptr<films::FilmInput> input, const std::string& pictures,
                                                     std::string_view desktopLanguage) const override
    {
        // Owned from the start, so the reader is freed if opening raises an error.
        auto reader = std::make_unique<films::FilmReader>();
        reader->OpenPictureFile(std::move(input), pictures, desktopLanguage);
        return reader;
    }

    void WriteVoiceOver(VoiceOver voiceOver, VoiceSound& voice, const Progress& progress,
                        const std::atomic<bool>& cancelled) const override
    {
        // Moved because it owns the film's input, which cannot be copied.
        render::WriteVoiceOver(std::move(voiceOver), voice, progress, cancelled);
    }

    void QuietLog() const override { av_log_set_level(AV_LOG_ERROR); }
};

} // namespace

} // namespace media

const media::Media* kavenor_media()
{
    // Made on the first call and kept until exit; callers must not delete it.
    static const media::Library library;
    return &library;
}
