/*
 * Lists a film's picture subtitle tracks and reads one of them through FFmpeg. The constructor
 * opens the file, silences the other streams and opens the decoder; Next then turns packets into
 * cues with times in milliseconds, and Seek moves the reading position. The demuxer, decoder and
 * packet belong to the object and carry state from call to call, so calls must not overlap.
 */
#include "films/pictures/PictureTrack.h"

#include "platform/rtl/SysUtils.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <limits>

namespace films::pictures {

namespace {

const char kNotAFilm[] = "Soubor se nepodařilo přečíst jako film.";
const char kNoPictureTrack[] = "Stopu titulků v obrázcích se nepodařilo přečíst.";

int32_t Milliseconds(int64_t ts, AVRational base)
{
    // In a base of 1/90000 the stamp 180000 gives 2000 ms. Stamps before zero become 0, and those
    // too large for 32 bits the largest value.
    const int64_t ms = av_rescale_q(ts, base, AVRational{1, 1000});
    return static_cast<int32_t>(std::clamp<int64_t>(ms, 0, std::numeric_limits<int32_t>::max()));
}

AVFormatContext* OpenFilm(const std::string& path)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return nullptr;
    // A failed avformat_open_input leaves nothing to free, but from here on the context is open
    // and must be closed on failure.
    if (avformat_find_stream_info(format, nullptr) < 0) {
        avformat_close_input(&format);
        return nullptr;
    }
    return format;
}

} // namespace

bool IsPictureSubtitleCodec(int codecId)
{
    return codecId == AV_CODEC_ID_HDMV_PGS_SUBTITLE || codecId == AV_CODEC_ID_DVD_SUBTITLE ||
           codecId == AV_CODEC_ID_DVB_SUBTITLE;
}

std::vector<PictureTrackInfo> PictureTracks(const std::string& filmPath)
{
    std::vector<PictureTrackInfo> tracks;
    AVFormatContext* format = OpenFilm(filmPath);
    if (!format)
        return tracks;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        if (!IsPictureSubtitleCodec(stream->codecpar->codec_id))
            continue;
        // The entry belongs to the format context, so its text is copied into the result before
        // the film is closed.
        const AVDictionaryEntry* language = av_dict_get(stream->metadata, "language", nullptr, 0);
        tracks.push_back({static_cast<int>(i), language ? language->value : "",
                          (stream->disposition & AV_DISPOSITION_DEFAULT) != 0});
    }
    avformat_close_input(&format);
    return tracks;
}

PictureTrack::PictureTrack(const std::string& filmPath, int streamIndex) : stream_(streamIndex)
{
    format_ = OpenFilm(filmPath);
    if (!format_)
        throw rtl::Exception(kNotAFilm);
    // The index is checked before it is used to reach into the streams.
    if (streamIndex < 0 || static_cast<unsigned>(streamIndex) >= format_->nb_streams ||
        !IsPictureSubtitleCodec(format_->streams[streamIndex]->codecpar->codec_id)) {
        avformat_close_input(&format_);
        throw rtl::Exception(kNoPictureTrack);
    }
    // Only the subtitles are read on: a film's pictures and sound are never decoded nor kept.
    for (unsigned i = 0; i < format_->nb_streams; ++i)
        if (static_cast<int>(i) != streamIndex)
            format_->streams[i]->discard = AVDISCARD_ALL;
    const AVCodecParameters* parameters = format_->streams[streamIndex]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    decoder_ = codec ? avcodec_alloc_context3(codec) : nullptr;
    packet_ = av_packet_alloc();
    // The destructor does not run when a constructor throws, so what was allocated is freed here
    // by hand; FFmpeg's free functions accept pointers that are still null.
    if (!decoder_ || !packet_ || avcodec_parameters_to_context(decoder_, parameters) < 0 ||
        avcodec_open2(decoder_, codec, nullptr) < 0) {
        avcodec_free_context(&decoder_);
        av_packet_free(&packet_);
        avformat_close_input(&format_);
        throw rtl::Exception(kNoPictureTrack);
    }
    decoder_->pkt_timebase = format_->streams[streamIndex]->time_base;
}

PictureTrack::~PictureTrack()
{
    av_packet_free(&packet_);
    avcodec_free_context(&decoder_);
    avformat_close_input(&format_);
}

std::optional<PictureCue> PictureTrack::Next()
{
    const AVRational base = format_->streams[stream_]->time_base;
    while (av_read_frame(format_, packet_) >= 0) {
        // A packet without a time stamp cannot be placed in the film, so it is passed over.
        if (packet_->stream_index != stream_ || packet_->pts == AV_NOPTS_VALUE) {
            av_packet_unref(packet_);
            continue;
        }
        AVSubtitle subtitle{};
        int got = 0;
        const int used = avcodec_decode_subtitle2(decoder_, &subtitle, &got, packet_);
        // The times are saved first because av_packet_unref resets the packet's fields.
        const int64_t pts = packet_->pts;
        const int64_t duration = packet_->duration;
        av_packet_unref(packet_);
        // A packet can decode without error and still complete no subtitle; reading then goes on
        // with the next one.
        if (used < 0 || !got)
            continue;
        PictureCue cue;
        // Display times are milliseconds counted from the packet's stamp: a stamp of 10 s with 500
        // and 3000 gives a cue from 10500 to 13000.
        cue.DueTime = Milliseconds(pts, base) + static_cast<int32_t>(std::min<uint32_t>(
                                                    subtitle.start_display_time, 60'000));
        // The largest 32-bit value means that no end is known. The packet's duration is tried
        // next, and failing that the cue ends when it starts.
        if (subtitle.end_display_time > subtitle.start_display_time &&
            subtitle.end_display_time != std::numeric_limits<uint32_t>::max())
            cue.EndTime = Milliseconds(pts, base) +
                          static_cast<int32_t>(std::min<uint32_t>(subtitle.end_display_time, 3'600'000));
        else if (duration > 0)
            cue.EndTime = Milliseconds(pts + duration, base);
        else
            cue.EndTime = cue.DueTime;
        // The picture must be made before the subtitle's rectangles are freed.
        cue.Picture = PictureForRecognition(subtitle);
        avsubtitle_free(&subtitle);
        return cue;
    }
    return std::nullopt;
}

void PictureTrack::Seek(int32_t ms)
{
    const AVRational base = format_->streams[stream_]->time_base;
    const int64_t ts = av_rescale_q(ms, AVRational{1, 1000}, base);
    // The backward flag lands at or before the wanted time, so Next may first give cues that are
    // already over. When the seek fails, reading goes back to the start.
    if (av_seek_frame(format_, stream_, ts, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(format_, stream_, 0, AVSEEK_FLAG_BACKWARD);
    // Drops what the decoder still holds from the old position, so it does not mix with the
    // packets read next.
    avcodec_flush_buffers(decoder_);
}

} // namespace films::pictures
