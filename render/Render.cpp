#include "render/Render.h"

#include "platform/rtl/SysUtils.h"
#include "render/FilmCopy.h"
#include "render/Output.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace render {

namespace {

// The voice's sound is read from its track this many frames at a time.
constexpr size_t kBlockFrames = 4096;

std::string CodecForContainer(const std::string& container)
{
    if (container == "wav")
        return "pcm_s16le";
    if (container == "flac")
        return "flac";
    return "libopus";
}

// Reports the share of the work done, by the voice's place on a track of this length.
void Report(const Progress& progress, const Track& track, int64_t lengthMs)
{
    if (progress)
        progress(lengthMs > 0 ? std::min(1.0, static_cast<double>(track.PositionMs()) / static_cast<double>(lengthMs)) : 0.0);
}

void RenderSound(const Request& request, Track& track, const Progress& progress, const std::atomic<bool>& cancelled)
{
    OutputFile file(request.output);
    AudioEncoder encoder(file, CodecForContainer(ContainerForName(request.output)), static_cast<int>(track.SampleRate()),
                         TrackLanguage(request.voice.language), kVoiceTrackTitle);
    file.Begin();
    std::vector<int16_t> block(2 * kBlockFrames);
    for (;;) {
        StopIfCancelled(cancelled);
        const size_t n = track.Read(block.data(), kBlockFrames);
        if (n == 0)
            break;
        encoder.Write(block.data(), static_cast<int>(n));
        Report(progress, track, track.LastDueMs());
    }
    encoder.Finish();
    file.Commit();
}

// The voice at the film tracks' rate, in exactly the lengths the film's sound comes in; silence
// once the last line has ended.
class VoiceAtFilmRate : public VoiceFrames {
public:
    explicit VoiceAtFilmRate(Track& track) : track_(track), resampler_(static_cast<int>(track.SampleRate()), kFilmTrackRate) {}

    bool Ended() const override { return ended_ && held_.empty(); }

    void Take(size_t frames, std::vector<int16_t>& out) override
    {
        std::vector<int16_t> block(2 * kBlockFrames);
        while (!ended_ && held_.size() < 2 * frames) {
            const size_t n = track_.Read(block.data(), kBlockFrames);
            ended_ = n == 0;
            resampler_.Convert(block.data(), static_cast<int>(n), held_);
        }
        const size_t have = std::min(held_.size(), 2 * frames);
        out.assign(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(have));
        out.resize(2 * frames, 0);
        held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(have));
    }

private:
    Track& track_;
    Resampler resampler_;
    std::vector<int16_t> held_;
    bool ended_ = false;
};

void RenderFilm(const Request& request, Track& track, const Progress& progress, const std::atomic<bool>& cancelled)
{
    if (request.film.empty())
        throw rtl::Exception("Pro soubor " + request.output + " je třeba film, do jehož kopie se předčítání přidá");
    VoiceAtFilmRate voice(track);
    CopyFilm(request.film, request.output, TrackLanguage(request.voice.language), voice,
             [&](int64_t filmMs) { Report(progress, track, std::max(track.LastDueMs(), filmMs)); }, cancelled);
}

} // namespace

std::string TrackLanguage(const std::string& voiceLanguage)
{
    const QString primary = QString::fromStdString(voiceLanguage.substr(0, voiceLanguage.find('-')));
    const QLocale::Language language = QLocale::codeToLanguage(primary);
    if (primary.isEmpty() || language == QLocale::AnyLanguage)
        return "und";
    return QLocale::languageToCode(language, QLocale::ISO639Part2B).toStdString();
}

void Render(const Request& request, const Progress& progress, const std::atomic<bool>& cancelled,
            const std::function<void(const Track::Line&)>& onLine)
{
    if (ContainerForName(request.output).empty())
        throw rtl::Exception("Neznámý druh souboru " + request.output + " (známé jsou .opus, .ogg, .flac, .wav, .mkv)");
    Synthesis synthesis(request.voice, request.synthesisProcesses, cancelled);
    Track track(request.cues, request.voice, synthesis);
    track.onLine = onLine;
    if (IsFilmName(request.output))
        RenderFilm(request, track, progress, cancelled);
    else
        RenderSound(request, track, progress, cancelled);
}

} // namespace render
