// The media as targets that read cues without the window reach them: a film read by the film
// reader; nothing here renders.
#include "media/Media.h"
#include "media/films/FilmReader.h"
#include "platform/rtl/SysUtils.h"

namespace media {

namespace {

class FilmsOnly final : public Media {
public:
    std::unique_ptr<films::FilmCues> OpenFilm(std::unique_ptr<films::FilmInput> input,
                                              std::string_view desktopLanguage) const override
    {
        return films::FilmReader::Opened(std::move(input), desktopLanguage);
    }

    std::unique_ptr<films::FilmCues> OpenPictureFile(std::unique_ptr<films::FilmInput> input, const std::string& pictures,
                                                     std::string_view desktopLanguage) const override
    {
        auto reader = std::make_unique<films::FilmReader>();
        reader->OpenPictureFile(std::move(input), pictures, desktopLanguage);
        return reader;
    }

    void WriteVoiceOver(VoiceOver, VoiceSound&, const Progress&, const std::atomic<bool>&) const override
    {
        throw rtl::Exception("No rendering in a fuzz target");
    }

    void QuietLog() const override {}
};

} // namespace

const Media& Loaded()
{
    static const FilmsOnly media;
    return media;
}

} // namespace media
