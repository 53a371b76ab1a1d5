#include "render/Render.h"

#include "common/Languages.h"
#include "cues/SubtitleFile.h"
#include "platform/rtl/SysUtils.h"

#include <sys/stat.h>

namespace render {

namespace {

// The track as the media reads it.
class TrackSound final : public media::VoiceSound {
public:
    explicit TrackSound(Track& track) : track_(track) {}
    uint32_t SampleRate() const override { return track_.SampleRate(); }
    size_t Read(int16_t* stereo, size_t frames) override { return track_.Read(stereo, frames); }
    int64_t PositionMs() const override { return track_.PositionMs(); }

private:
    Track& track_;
};

// A copy written over its own film would have replaced the film by the time it is whole;
// whatever name the output gives that file (the same, another path, a link), it is refused.
void RefuseWritingOverFilm(int film, const std::string& filmName, const std::string& output)
{
    struct stat read, written;
    if (::fstat(film, &read) == 0 && ::stat(output.c_str(), &written) == 0 && read.st_dev == written.st_dev &&
        read.st_ino == written.st_ino)
        throw rtl::Exception("Kopie filmu nemůže nahradit film: " + output + " je týž soubor jako " + filmName);
}

// The film opened as subtitles are, a plain file only and never waiting in open() for a FIFO's
// writer.
std::unique_ptr<films::FilmInput> OpenFilm(const std::string& filmName, const std::string& output)
{
    if (filmName.empty())
        throw rtl::Exception("Pro soubor " + output + " je třeba film, do jehož kopie se předčítání přidá");
    cues::SubtitleFile file;
    try {
        file.Open(filmName);
    } catch (const rtl::EInOutError& e) {
        throw rtl::Exception("Film " + filmName + " nelze otevřít: " + e.Message());
    }
    RefuseWritingOverFilm(file.Descriptor(), filmName, output);
    return films::FilmInFile(file.Descriptor());
}

} // namespace

void Render(const Request& request, const Progress& progress, const std::atomic<bool>& cancelled,
            const std::function<void(const Track::Line&)>& onLine)
{
    const std::string& output = request.output.FileName();
    if (request.output.Container().empty())
        throw rtl::Exception(UnknownKindMessage(output));
    Synthesis synthesis(request.voice, request.synthesisProcesses, cancelled);
    Track track(request.cues, request.voice, synthesis);
    track.onLine = onLine;
    media::VoiceOver voiceOver;
    voiceOver.output = output;
    voiceOver.container = request.output.Container();
    voiceOver.language = languages::TrackLanguage(request.voice.language);
    voiceOver.lastDueMs = track.LastDueMs();
    if (request.output.IsFilm()) {
        voiceOver.film = OpenFilm(request.film, output);
        voiceOver.filmName = request.film;
    }
    TrackSound sound(track);
    media::Loaded().WriteVoiceOver(std::move(voiceOver), sound, progress, cancelled);
}

} // namespace render
