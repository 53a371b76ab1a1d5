/*
 * Reads media files back through FFmpeg so that tests can check them. Each probe opens the file
 * through Input, which closes it again on leaving, and gives an empty result when it cannot be
 * opened. ProbeFile and ProbeStreams gather tags, chapters and packet times, the latter by reading
 * the file to its end. DecodeSound turns one audio stream into mono samples, which SoundOnsets and
 * Rms then measure without touching the file.
 */
#include "support/films/MediaProbe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <cmath>
#include <limits>
#include <memory>

namespace testsupport {

namespace {

// Owns the open file. A null context is the sign of failure that callers test, also when the file
// opens but its streams cannot be read, and closing a null context does nothing.
struct Input {
    AVFormatContext* context = nullptr;
    explicit Input(const std::string& fileName)
    {
        if (avformat_open_input(&context, fileName.c_str(), nullptr, nullptr) < 0)
            context = nullptr;
        else if (avformat_find_stream_info(context, nullptr) < 0)
            avformat_close_input(&context);
    }
    ~Input() { avformat_close_input(&context); }
};

std::map<std::string, std::string> Tags(const AVDictionary* metadata)
{
    std::map<std::string, std::string> tags;
    const AVDictionaryEntry* tag = nullptr;
    // The empty key with the ignore-suffix flag matches any entry, and passing the last one found
    // moves on to the next. If a key comes twice, its later value stays.
    while ((tag = av_dict_get(metadata, "", tag, AV_DICT_IGNORE_SUFFIX)))
        tags[tag->key] = tag->value;
    return tags;
}

} // namespace

FileFacts ProbeFile(const std::string& fileName)
{
    Input input(fileName);
    FileFacts facts;
    if (!input.context)
        return facts;
    facts.tags = Tags(input.context->metadata);
    for (unsigned i = 0; i < input.context->nb_chapters; ++i) {
        const AVChapter* chapter = input.context->chapters[i];
        const AVDictionaryEntry* title = av_dict_get(chapter->metadata, "title", nullptr, 0);
        // Chapter starts count in the chapter's own time base: 180000 at 1/90000 becomes 2000 ms.
        // A chapter without a title gets an empty one.
        facts.chapters.push_back({av_rescale_q(chapter->start, chapter->time_base, {1, 1000}), title ? title->value : ""});
    }
    return facts;
}

std::vector<StreamFacts> ProbeStreams(const std::string& fileName)
{
    Input input(fileName);
    std::vector<StreamFacts> streams;
    if (!input.context)
        return streams;
    std::vector<int64_t> first, last;
    for (unsigned i = 0; i < input.context->nb_streams; ++i) {
        const AVStream* s = input.context->streams[i];
        StreamFacts facts;
        facts.codec = avcodec_get_name(s->codecpar->codec_id);
        const char* type = av_get_media_type_string(s->codecpar->codec_type);
        facts.type = type ? type : "";
        facts.tags = Tags(s->metadata);
        streams.push_back(facts);
        // Inverted limits, so the first timed packet replaces both. A stream whose packets carry
        // no times keeps them inverted, and its length stays 0.
        first.push_back(std::numeric_limits<int64_t>::max());
        last.push_back(std::numeric_limits<int64_t>::min());
    }
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(input.context, packet) >= 0) {
        const size_t i = static_cast<size_t>(packet->stream_index);
        ++streams[i].packets;
        if (packet->pts != AV_NOPTS_VALUE) {
            first[i] = std::min(first[i], packet->pts);
            // Packets come in decoding order, where the last one read need not be the last one
            // shown, so the greatest end is kept.
            last[i] = std::max(last[i], packet->pts + packet->duration);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // Ticks become seconds here: from 0 to 2000 in a time base of 1/1000 gives 2.0.
    for (size_t i = 0; i < streams.size(); ++i)
        if (streams[i].packets > 0 && last[i] >= first[i])
            streams[i].seconds = static_cast<double>(last[i] - first[i]) * av_q2d(input.context->streams[i]->time_base);
    return streams;
}

DecodedSound DecodeSound(const std::string& fileName, int stream)
{
    DecodedSound sound;
    Input input(fileName);
    if (!input.context)
        return sound;
    if (stream < 0)
        stream = av_find_best_stream(input.context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream < 0)
        return sound;
    const AVCodecParameters* par = input.context->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, par);
    if (avcodec_open2(decoder, codec, nullptr) < 0) {
        avcodec_free_context(&decoder);
        return sound;
    }
    // Some streams tell just how many channels they have; the usual layout for that number gives
    // the converter a defined input.
    if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&decoder->ch_layout, decoder->ch_layout.nb_channels);
    sound.rate = decoder->sample_rate;
    SwrContext* swr = nullptr;
    AVChannelLayout mono;
    av_channel_layout_default(&mono, 1);
    // Input and output share one rate, so the converter changes the sample format and mixes
    // channels without resampling.
    swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_FLT, decoder->sample_rate, &decoder->ch_layout, decoder->sample_fmt,
                        decoder->sample_rate, 0, nullptr);
    // The plain mean of the channels, not a downmix that makes up for a level lost in an upmix.
    const int channels = decoder->ch_layout.nb_channels;
    // Each channel weighs the same: in stereo, 0.4 and 0.2 give 0.3. The matrix has to be set
    // before swr_init, which would otherwise build its own.
    std::vector<double> mean(static_cast<size_t>(channels), 1.0 / channels);
    swr_set_matrix(swr, mean.data(), channels);
    swr_init(swr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // One packet can yield several frames or none, so this takes what the decoder has ready.
    const auto drain = [&] {
        while (avcodec_receive_frame(decoder, frame) >= 0) {
            const size_t at = sound.samples.size();
            // An upper bound on the output; the samples are grown to it first and cut back to the
            // number really written, or to none on an error.
            const int room = swr_get_out_samples(swr, frame->nb_samples);
            sound.samples.resize(at + static_cast<size_t>(room));
            uint8_t* out[] = {reinterpret_cast<uint8_t*>(sound.samples.data() + at)};
            const int n = swr_convert(swr, out, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
            sound.samples.resize(at + static_cast<size_t>(std::max(n, 0)));
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(input.context, packet) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(decoder, packet) >= 0)
            drain();
        av_packet_unref(packet);
    }
    // A null packet marks the end, which makes the decoder hand out the frames it still holds
    // back.
    avcodec_send_packet(decoder, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&swr);
    avcodec_free_context(&decoder);
    return sound;
}

std::vector<double> SoundOnsets(const DecodedSound& sound, float level, int minimumGapMs)
{
    std::vector<double> onsets;
    // The gap in samples: 200 ms at 48000 a second is 9600.
    const size_t gap = static_cast<size_t>(sound.rate) * static_cast<size_t>(minimumGapMs) / 1000;
    size_t quiet = gap; // the start counts as after silence
    for (size_t i = 0; i < sound.samples.size(); ++i) {
        if (std::fabs(sound.samples[i]) < level) {
            ++quiet;
            continue;
        }
        if (quiet >= gap)
            onsets.push_back(1000.0 * static_cast<double>(i) / sound.rate);
        // A loud sample starts the count again, so the short quiet moments where a tone's wave
        // crosses zero do not make new onsets as long as they are shorter than the gap.
        quiet = 0;
    }
    return onsets;
}

double Rms(const DecodedSound& sound, double fromMs, double toMs)
{
    const size_t from = static_cast<size_t>(fromMs * sound.rate / 1000);
    // The end is cut to the sound's length. A range that is empty or starts past the end gives 0
    // instead of a division by zero.
    const size_t to = std::min(sound.samples.size(), static_cast<size_t>(toMs * sound.rate / 1000));
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double{sound.samples[i]} * sound.samples[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

} // namespace testsupport
