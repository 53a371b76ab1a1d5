/*
 * Writes a voice-over either as a sound file or into a copy of a film, chosen by the container.
 * The sound path pulls blocks from the voice and pushes them through an encoder until a read
 * returns nothing. The film path works the other way round: CopyFilm is handed a frame source that
 * reads and resamples the voice when asked. An exception before Commit on the sound path leaves
 * nothing under the chosen name.
 */
#include "media/render/VoiceOver.h"

#include "media/render/FilmCopy.h"
#include "media/render/Output.h"

#include <algorithm>
#include <vector>

namespace render {

namespace {

// The voice's sound is read this many frames at a time.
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
void Report(const media::Progress& progress, const media::VoiceSound& voice, int64_t lengthMs)
{
    // The position may run past the length, so the share is capped: 45000 of 60000 ms gives 0.75,
    // 61000 gives 1.0. A zero length reports 0 instead of dividing by it.
    if (progress)
        progress(lengthMs > 0 ? std::min(1.0, static_cast<double>(voice.PositionMs()) / static_cast<double>(lengthMs)) : 0.0);
}

void WriteSound(const media::VoiceOver& voiceOver, media::VoiceSound& voice, const media::Progress& progress,
                const std::atomic<bool>& cancelled)
{
    // Comes before the output file is made, so refused subtitles create nothing on disk.
    RefuseLinesPastTheEnd(voiceOver.lastDueMs);
    OutputFile file(voiceOver.output, voiceOver.container);
    // Built before Begin, which needs every track in place, and declared after the file it refers
    // to, so it is destroyed first.
    AudioEncoder encoder(file, CodecForContainer(voiceOver.container), static_cast<int>(voice.SampleRate()),
                         voiceOver.language, kVoiceTrackTitle);
    file.Begin();
    std::vector<int16_t> block(2 * kBlockFrames);
    for (;;) {
        StopIfCancelled(cancelled);
        const size_t n = voice.Read(block.data(), kBlockFrames);
        if (n == 0)
            break;
        encoder.Write(block.data(), static_cast<int>(n));
        Report(progress, voice, voiceOver.lastDueMs);
    }
    // The encoder's remainder has to reach the file before Commit ends it.
    encoder.Finish();
    file.Commit();
}

// The voice at the film tracks' rate, in exactly the lengths the film's sound comes in; silence
// once the last line has ended.
class VoiceAtFilmRate : public VoiceFrames {
public:
    explicit VoiceAtFilmRate(media::VoiceSound& voice)
        : voice_(voice), resampler_(static_cast<int>(voice.SampleRate()), kFilmTrackRate)
    {
    }

    // Converted samples can outlast the voice, so both must be used up.
    bool Ended() const override { return ended_ && held_.empty(); }

    void Take(size_t frames, std::vector<int16_t>& out) override
    {
        std::vector<int16_t> block(2 * kBlockFrames);
        while (!ended_ && held_.size() < 2 * frames) {
            const size_t n = voice_.Read(block.data(), kBlockFrames);
            // The empty read that marks the end is still passed on, since converting no frames
            // flushes the resampler's tail into held_.
            ended_ = n == 0;
            resampler_.Convert(block.data(), static_cast<int>(n), held_);
        }
        // Counts are in samples, two to a frame. With 1500 held at the end and 1024 frames asked,
        // 1500 are copied and 548 zeros follow.
        const size_t have = std::min(held_.size(), 2 * frames);
        out.assign(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(have));
        out.resize(2 * frames, 0);
        held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(have));
    }

private:
    media::VoiceSound& voice_;
    Resampler resampler_;
    // Interleaved samples converted but not yet taken, kept from one Take to the next.
    std::vector<int16_t> held_;
    bool ended_ = false;
};

void WriteFilm(media::VoiceOver voiceOver, media::VoiceSound& voice, const media::Progress& progress,
               const std::atomic<bool>& cancelled)
{
    VoiceAtFilmRate frames(voice);
    CopyFilm(std::move(voiceOver.film), voiceOver.filmName, voiceOver.output, voiceOver.language, voiceOver.lastDueMs,
             frames,
             [&](int64_t filmMs) { Report(progress, voice, std::max(voiceOver.lastDueMs, filmMs)); }, cancelled);
}

} // namespace

void WriteVoiceOver(media::VoiceOver voiceOver, media::VoiceSound& voice, const media::Progress& progress,
                    const std::atomic<bool>& cancelled)
{
    if (voiceOver.container == media::kFilmCopyContainer)
        WriteFilm(std::move(voiceOver), voice, progress, cancelled);
    else
        WriteSound(voiceOver, voice, progress, cancelled);
}

} // namespace render
