#include "media/render/FilmCopy.h"

#include "media/Media.h"
#include "media/films/FilmDemuxer.h"
#include "media/render/Output.h"
#include "platform/rtl/SysUtils.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace render {

namespace {

// What is left of the voice after the film's sound is written this many frames at a time.
constexpr size_t kBlockFrames = 4096;

// The film's sound under the voice: lowered while the voice speaks, back up in its pauses
// between lines.
class VoiceOver {
public:
    void Mix(const std::vector<int16_t>& film, const std::vector<int16_t>& voice, std::vector<int16_t>& out)
    {
        out.resize(voice.size());
        for (size_t i = 0; i + 1 < voice.size(); i += 2) {
            if (std::abs(voice[i]) >= kSpeaking || std::abs(voice[i + 1]) >= kSpeaking)
                hold_ = kHoldFrames;
            const double target = hold_ > 0 ? kDucked : 1.0;
            if (hold_ > 0)
                --hold_;
            gain_ = gain_ < target ? std::min(target, gain_ + kStep) : std::max(target, gain_ - kStep);
            for (size_t c = 0; c < 2; ++c) {
                const double f = i + c < film.size() ? film[i + c] : 0;
                out[i + c] = static_cast<int16_t>(std::clamp(std::lround(f * gain_ + voice[i + c]), -32768l, 32767l));
            }
        }
    }

private:
    static constexpr int kSpeaking = 32;
    // The gaps between a line's words are spoken through, not ducked out of.
    static constexpr int kHoldFrames = kFilmTrackRate * 4 / 10;
    static inline const double kDucked = std::pow(10.0, -kDuckDecibels / 20.0);
    // Down or up in 30 ms: no click, and the voice's first syllable is heard over little.
    static inline const double kStep = (1.0 - kDucked) / (kFilmTrackRate * 0.03);
    double gain_ = 1.0;
    int hold_ = 0;
};

struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct SwrDeleter {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
using Codec = std::unique_ptr<AVCodecContext, CodecDeleter>;

// The film demuxed as the film reader demuxes films.
std::unique_ptr<films::FilmDemuxer> OpenFilm(std::unique_ptr<films::FilmInput> film, const std::string& filmName)
{
    auto demuxer = std::make_unique<films::FilmDemuxer>(std::move(film));
    Check(demuxer->Open(), "Film " + filmName + " nelze otevřít");
    return demuxer;
}

// The film's title and other tags, and its chapters, become the copy's.
void CopyFilmDescription(const AVFormatContext& film, AVFormatContext& copy)
{
    Check(av_dict_copy(&copy.metadata, film.metadata, 0), "Popis filmu");
    if (film.nb_chapters == 0)
        return;
    copy.chapters = static_cast<AVChapter**>(av_calloc(film.nb_chapters, sizeof(AVChapter*)));
    if (!copy.chapters)
        throw std::bad_alloc();
    for (unsigned i = 0; i < film.nb_chapters; ++i) {
        const AVChapter& from = *film.chapters[i];
        auto* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
        if (!chapter)
            throw std::bad_alloc();
        copy.chapters[copy.nb_chapters++] = chapter;
        chapter->id = from.id;
        chapter->time_base = from.time_base;
        chapter->start = from.start;
        chapter->end = from.end;
        Check(av_dict_copy(&chapter->metadata, from.metadata, 0), "Kapitoly filmu");
    }
}

// MP4's own text subtitles (mov_text), which Matroska does not hold, decoded and written again
// as SubRip, whose packets are timed in milliseconds.
class SubRipFromMovText {
public:
    static constexpr AVRational kTimeBase = {1, 1000};

    SubRipFromMovText(const AVStream& film, AVStream& copy, const std::string& filmName)
    {
        const std::string failed = "Titulky filmu " + filmName + " nelze převést";
        const AVCodec* from = avcodec_find_decoder(film.codecpar->codec_id);
        const AVCodec* to = avcodec_find_encoder(AV_CODEC_ID_SUBRIP);
        decoder_.reset(avcodec_alloc_context3(from));
        encoder_.reset(avcodec_alloc_context3(to));
        if (!from || !to || !decoder_ || !encoder_)
            throw rtl::Exception(failed);
        Check(avcodec_parameters_to_context(decoder_.get(), film.codecpar), failed);
        decoder_->pkt_timebase = film.time_base;
        Check(avcodec_open2(decoder_.get(), from, nullptr), failed);
        // The styles the decoder describes its subtitles by, which the encoder reads them with.
        if (decoder_->subtitle_header) {
            encoder_->subtitle_header = static_cast<uint8_t*>(av_mallocz(decoder_->subtitle_header_size + 1));
            if (!encoder_->subtitle_header)
                throw std::bad_alloc();
            std::memcpy(encoder_->subtitle_header, decoder_->subtitle_header, decoder_->subtitle_header_size);
            encoder_->subtitle_header_size = decoder_->subtitle_header_size;
        }
        encoder_->time_base = kTimeBase;
        Check(avcodec_open2(encoder_.get(), to, nullptr), failed);
        Check(avcodec_parameters_from_context(copy.codecpar, encoder_.get()), failed);
        copy.time_base = kTimeBase;
    }

    // The film's subtitle packet as the copy's, timed in kTimeBase; false when it shows nothing
    // or is broken, which costs its own subtitle, not the copy.
    bool Convert(const AVPacket& packet, AVPacket& out)
    {
        AVSubtitle subtitle{};
        int decoded = 0;
        if (avcodec_decode_subtitle2(decoder_.get(), &subtitle, &decoded, const_cast<AVPacket*>(&packet)) < 0 || !decoded)
            return false;
        int size = 0;
        if (subtitle.num_rects > 0 && subtitle.pts != AV_NOPTS_VALUE) {
            text_.resize(kMostBytes);
            size = avcodec_encode_subtitle(encoder_.get(), text_.data(), static_cast<int>(text_.size()), &subtitle);
        }
        const int64_t startMs = av_rescale_q(subtitle.pts, AV_TIME_BASE_Q, kTimeBase) + subtitle.start_display_time;
        const int64_t lengthMs = int64_t{subtitle.end_display_time} - subtitle.start_display_time;
        avsubtitle_free(&subtitle);
        if (size <= 0)
            return false;
        if (av_new_packet(&out, size) < 0)
            throw std::bad_alloc();
        std::memcpy(out.data, text_.data(), static_cast<size_t>(size));
        out.pts = out.dts = startMs;
        out.duration = std::max<int64_t>(lengthMs, 0);
        return true;
    }

private:
    // A subtitle's text is a few lines; FFmpeg's own conversion gives it as much room.
    static constexpr size_t kMostBytes = 1024 * 1024;
    Codec decoder_, encoder_;
    std::vector<uint8_t> text_;
};

// A transport stream's times jump where its clock restarted (two recordings joined, a
// broadcast's restart), and a copy with times going back cannot be written. Each stream's times
// are shifted to go on from where they were: the first stream to meet a jump sets the shift,
// each other stream takes that shift when it meets the same jump in its own times (the sound
// and the picture of one moment come some packets apart).
class ContinuousTimes {
public:
    explicit ContinuousTimes(const AVFormatContext& film)
        : mend_((film.iformat->flags & AVFMT_TS_DISCONT) != 0), streams_(film.nb_streams)
    {
    }

    void Mend(AVPacket& packet, const AVStream& stream)
    {
        const int64_t time = packet.dts != AV_NOPTS_VALUE ? packet.dts : packet.pts;
        if (!mend_ || time == AV_NOPTS_VALUE)
            return;
        const int64_t us = av_rescale_q(time, stream.time_base, AV_TIME_BASE_Q);
        Stream& s = streams_[static_cast<size_t>(packet.stream_index)];
        if (s.nextUs != AV_NOPTS_VALUE && Jumped(us - s.nextUs, stream.codecpar->codec_type)) {
            if (++s.shift == shiftsUs_.size())
                shiftsUs_.push_back(shiftsUs_.back() + s.nextUs - us);
        }
        const int64_t shift = av_rescale_q(shiftsUs_[s.shift], AV_TIME_BASE_Q, stream.time_base);
        if (packet.dts != AV_NOPTS_VALUE)
            packet.dts += shift;
        if (packet.pts != AV_NOPTS_VALUE)
            packet.pts += shift;
        s.nextUs = us + av_rescale_q(packet.duration, stream.time_base, AV_TIME_BASE_Q);
    }

private:
    // FFmpeg's own limits: ahead by more than 10 s, or back by more than a tenth of a second.
    // Subtitles may rest longer than that, so only going back is a jump in theirs.
    static bool Jumped(int64_t byUs, AVMediaType type)
    {
        const bool continuous = type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO;
        return byUs < -AV_TIME_BASE / 10 || (continuous && byUs > 10 * AV_TIME_BASE);
    }

    struct Stream {
        int64_t nextUs = AV_NOPTS_VALUE; // where the stream's next packet is due, unshifted
        size_t shift = 0;                // the shift its packets take now
    };
    bool mend_;
    std::vector<Stream> streams_;
    // One per jump met so far, the first none.
    std::vector<int64_t> shiftsUs_{0};
};

// The film's sound as 16-bit stereo frames at the film tracks' rate. The converter is set up
// anew whenever the frames change their channels, sample format or rate: a broadcast goes from
// 5.1 to stereo for its adverts, and a damaged packet may decode as anything.
class FilmSound {
public:
    ~FilmSound() { av_channel_layout_uninit(&layout_); }

    // Appends the frame's sound to out; no frame gives what the converter still holds. A frame
    // that cannot be converted is left out.
    void Convert(const AVFrame* frame, std::vector<int16_t>& out)
    {
        if (frame && !Fits(*frame)) {
            Drain(out);
            if (!SetUp(*frame))
                return;
        }
        if (!frame) {
            Drain(out);
            return;
        }
        Run(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples, out);
    }

private:
    bool Fits(const AVFrame& frame) const
    {
        return toStereo_ && frame.format == format_ && frame.sample_rate == rate_ &&
               av_channel_layout_compare(&frame.ch_layout, &layout_) == 0;
    }

    bool SetUp(const AVFrame& frame)
    {
        toStereo_.reset();
        av_channel_layout_uninit(&layout_);
        AVChannelLayout from{};
        if (av_channel_layout_copy(&from, &frame.ch_layout) < 0)
            return false;
        if (from.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&from, from.nb_channels);
        AVChannelLayout stereo;
        av_channel_layout_default(&stereo, 2);
        SwrContext* made = nullptr;
        bool ready = swr_alloc_set_opts2(&made, &stereo, AV_SAMPLE_FMT_S16, kFilmTrackRate, &from,
                                         static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr) >= 0;
        std::unique_ptr<SwrContext, SwrDeleter> converter(made);
        // A film's mono sound is heard at full level on both speakers, as players play it.
        if (ready && from.nb_channels == 1) {
            const double bothAtFull[] = {1.0, 1.0};
            ready = swr_set_matrix(converter.get(), bothAtFull, 1) >= 0;
        }
        av_channel_layout_uninit(&from);
        if (!ready || swr_init(converter.get()) < 0 || av_channel_layout_copy(&layout_, &frame.ch_layout) < 0)
            return false;
        toStereo_ = std::move(converter);
        format_ = frame.format;
        rate_ = frame.sample_rate;
        return true;
    }

    void Drain(std::vector<int16_t>& out)
    {
        if (toStereo_)
            Run(nullptr, 0, out);
    }

    void Run(const uint8_t** in, int samples, std::vector<int16_t>& out)
    {
        const int room = swr_get_out_samples(toStereo_.get(), samples);
        if (room <= 0)
            return;
        const size_t at = out.size();
        out.resize(at + 2 * static_cast<size_t>(room));
        uint8_t* dst[] = {reinterpret_cast<uint8_t*>(out.data() + at)};
        const int n = swr_convert(toStereo_.get(), dst, room, in, samples);
        out.resize(at + 2 * static_cast<size_t>(std::max(n, 0)));
        Check(n, "Převod zvuku");
    }

    std::unique_ptr<SwrContext, SwrDeleter> toStereo_;
    // What the converter was set up for, as the frames say it.
    AVChannelLayout layout_{};
    int format_ = AV_SAMPLE_FMT_NONE;
    int rate_ = 0;
};

// What becomes of one of the film's streams in the copy.
struct CopiedStream {
    AVStream* copy = nullptr; // none: the stream is left out
    std::unique_ptr<SubRipFromMovText> subRip;
};

} // namespace

void CopyFilm(std::unique_ptr<films::FilmInput> opened, const std::string& filmName, const std::string& output,
              const std::string& language, int64_t lastDueMs, VoiceFrames& voice,
              const std::function<void(int64_t filmMs)>& onBlock, const std::atomic<bool>& cancelled)
{
    const std::unique_ptr<films::FilmDemuxer> demuxer = OpenFilm(std::move(opened), filmName);
    AVFormatContext* const input = demuxer->Format();
    const int audio = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audio < 0)
        throw rtl::Exception("Film " + filmName + " nemá zvuk");
    const int64_t filmMs = input->duration > 0 ? input->duration / 1000 : 0;
    RefuseLinesPastTheEnd(lastDueMs, filmName, filmMs);

    OutputFile file(output, media::kFilmCopyContainer);
    CopyFilmDescription(*input, *file.Context());
    // The streams there when the film begins; one that appears later (a broadcast adding a
    // language) has no place in the copy, whose tracks are all set before its first packet.
    std::vector<CopiedStream> streams(input->nb_streams);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* in = input->streams[i];
        // A timecode track and its kin: Matroska holds no data streams.
        if (in->codecpar->codec_type == AVMEDIA_TYPE_DATA) {
            std::fprintf(stderr, "kavenor: stopa %u filmu %s nese jen data, do kopie se nepřenese\n", i, filmName.c_str());
            continue;
        }
        AVStream* out = avformat_new_stream(file.Context(), nullptr);
        if (!out)
            throw std::bad_alloc();
        if (in->codecpar->codec_id == AV_CODEC_ID_MOV_TEXT) {
            streams[i].subRip = std::make_unique<SubRipFromMovText>(*in, *out, filmName);
        } else {
            Check(avcodec_parameters_copy(out->codecpar, in->codecpar), "Film " + filmName);
            out->codecpar->codec_tag = 0;
            out->time_base = in->time_base;
        }
        out->disposition = in->disposition;
        av_dict_copy(&out->metadata, in->metadata, 0);
        streams[i].copy = out;
    }
    AudioEncoder voiceTrack(file, "libopus", kFilmTrackRate, language, kVoiceTrackTitle);
    AudioEncoder mixedTrack(file, "libopus", kFilmTrackRate, language, kMixedTrackTitle);
    file.Begin();

    const AVCodecParameters* sound = input->streams[audio]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(sound->codec_id);
    const Codec decoder(avcodec_alloc_context3(codec));
    if (!codec || !decoder)
        throw rtl::Exception("Zvuk filmu " + filmName + " nelze dekódovat");
    Check(avcodec_parameters_to_context(decoder.get(), sound), "Zvuk filmu " + filmName);
    Check(avcodec_open2(decoder.get(), codec, nullptr), "Zvuk filmu " + filmName + " nelze dekódovat");

    VoiceOver voiceOver;
    FilmSound filmSound;
    std::vector<int16_t> film, spoken, mixed;
    const auto writeTracks = [&] {
        const size_t frames = film.size() / 2;
        voice.Take(frames, spoken);
        voiceOver.Mix(film, spoken, mixed);
        voiceTrack.Write(spoken.data(), static_cast<int>(frames));
        mixedTrack.Write(mixed.data(), static_cast<int>(frames));
        if (onBlock)
            onBlock(filmMs);
    };
    const std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    const auto convert = [&](const AVFrame* decoded) {
        film.clear();
        filmSound.Convert(decoded, film);
        writeTracks();
    };
    const auto decode = [&](const AVPacket* packet) {
        // A broken packet of the film's sound costs its own moment, not the copy.
        if (avcodec_send_packet(decoder.get(), packet) < 0)
            return;
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            convert(frame.get());
            av_frame_unref(frame.get());
        }
    };

    ContinuousTimes times(*input);
    const std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    const std::unique_ptr<AVPacket, PacketDeleter> subtitle(av_packet_alloc());
    if (!frame || !packet || !subtitle)
        throw std::bad_alloc();
    for (;;) {
        StopIfCancelled(cancelled);
        const int read = av_read_frame(input, packet.get());
        if (read == AVERROR_EOF)
            break;
        Check(read, "Film " + filmName + " nelze přečíst");
        const size_t index = static_cast<size_t>(packet->stream_index);
        if (index >= streams.size() || !streams[index].copy) {
            av_packet_unref(packet.get());
            continue;
        }
        const CopiedStream& stream = streams[index];
        if (packet->stream_index == audio)
            decode(packet.get());
        times.Mend(*packet, *input->streams[index]);
        AVPacket* copied = packet.get();
        AVRational timeBase = input->streams[index]->time_base;
        if (stream.subRip) {
            const bool shown = stream.subRip->Convert(*packet, *subtitle);
            av_packet_unref(packet.get());
            if (!shown)
                continue;
            copied = subtitle.get();
            timeBase = SubRipFromMovText::kTimeBase;
        }
        copied->stream_index = stream.copy->index;
        av_packet_rescale_ts(copied, timeBase, stream.copy->time_base);
        copied->pos = -1;
        file.Write(copied);
    }
    decode(nullptr);
    convert(nullptr);
    // The voice may go on past the film's sound.
    while (!voice.Ended()) {
        StopIfCancelled(cancelled);
        film.assign(2 * kBlockFrames, 0);
        writeTracks();
    }
    voiceTrack.Finish();
    mixedTrack.Finish();
    file.Commit();
}

} // namespace render
