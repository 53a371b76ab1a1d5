#include "films/FilmReader.h"
#include "media/Media.h"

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

    void Render(const render::Request& request, const render::Progress& progress,
                const std::atomic<bool>& cancelled) const override
    {
        render::Render(request, progress, cancelled);
    }

    void QuietLog() const override { av_log_set_level(AV_LOG_ERROR); }
};

} // namespace

} // namespace media

const media::Media* kavenor_media()
{
    static const media::Library library;
    return &library;
}
