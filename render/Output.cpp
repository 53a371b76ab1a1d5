/*
 * Encodes 16-bit stereo sound and writes it through FFmpeg into a file that takes its final name
 * when complete. AudioEncoder converts samples to the codec's rate and format, gathers them in a
 * FIFO, cuts them into frames and passes the packets to OutputFile, which it refers to and which
 * must outlive it. The order is fixed: make the file, make the encoders, which add their streams,
 * then Begin, the writes, each encoder's Finish, and Commit. Resampler changes the rate alone and
 * touches no file.
 */
#include "render/Output.h"

#include "platform/rtl/SysUtils.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace render {

namespace {

AVChannelLayout Stereo()
{
    AVChannelLayout layout;
    av_channel_layout_default(&layout, 2);
    return layout;
}

} // namespace

void Check(int result, const std::string& what)
{
    if (result >= 0)
        return;
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(result, text, sizeof text);
    throw rtl::Exception(what + ": " + text);
}

// The caller frees the dictionary, also after an open call, which leaves in it the entries it did
// not use.
AVDictionary* LocalFilesOnly()
{
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    return options;
}

void StopIfCancelled(const std::atomic<bool>& cancelled)
{
    if (cancelled)
        throw rtl::EAbort();
}

OutputFile::OutputFile(const std::string& fileName) : name_(fileName)
{
    const std::string container = ContainerForName(fileName);
    if (container.empty())
        throw rtl::Exception("Neznámý druh souboru " + fileName + " (známé jsou .opus, .ogg, .flac, .wav, .mkv)");
    // For "out/a.opus" the folder is "out/" and the pattern becomes "out/.a.opus.XXXXXX"; without
    // a slash the file goes to the current directory.
    const size_t slash = fileName.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    // Made beside the chosen name, so the finished file is moved there in one step, and under a
    // name no other file has, so nothing of the user's is overwritten until then.
    std::string pattern = folder + "." + base + ".XXXXXX";
    // mkstemp writes the name it chose back into pattern and creates the file for its owner alone,
    // hence the wider mode below. The descriptor is then closed, as FFmpeg opens the file by name.
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        throw rtl::Exception("Do souboru " + fileName + " nelze zapisovat: " + std::strerror(errno));
    fchmod(fd, 0644);
    close(fd);
    temporary_ = pattern;
    // The container is named outright, since the temporary name ends in random characters and
    // tells FFmpeg no format.
    const int made = avformat_alloc_output_context2(&context_, nullptr, container.c_str(), temporary_.c_str());
    if (made >= 0) {
        AVDictionary* options = LocalFilesOnly();
        const int openedResult = avio_open2(&context_->pb, temporary_.c_str(), AVIO_FLAG_WRITE, nullptr, &options);
        av_dict_free(&options);
        Check(openedResult, "Do souboru " + fileName + " nelze zapisovat");
    } else {
        unlink(temporary_.c_str());
        Check(made, "Soubor " + fileName + " nelze vytvořit");
    }
}

OutputFile::~OutputFile()
{
    if (context_) {
        avio_closep(&context_->pb);
        avformat_free_context(context_);
    }
    if (!committed_)
        unlink(temporary_.c_str());
}

// Streams have to be added before this. Writing the header may change a stream's time base, so
// Encode reads it anew for each packet.
void OutputFile::Begin()
{
    Check(avformat_write_header(context_, nullptr), "Soubor " + name_ + " nelze začít");
    begun_ = true;
}

// The muxer takes over the packet's data and may hold it back to order the streams by time; the
// packet comes back blank, ready for reuse.
void OutputFile::Write(AVPacket* packet)
{
    Check(av_interleaved_write_frame(context_, packet), "Do souboru " + name_ + " nelze zapisovat");
}

// The trailer first writes out packets held back, and closing flushes the buffer, so a full disk
// shows up before the rename. Until that succeeds committed_ stays false and the destructor
// removes the temporary file, leaving an older file of the chosen name as it was.
void OutputFile::Commit()
{
    Check(av_write_trailer(context_), "Soubor " + name_ + " nelze dokončit");
    Check(avio_closep(&context_->pb), "Soubor " + name_ + " nelze dokončit");
    if (std::rename(temporary_.c_str(), name_.c_str()) != 0)
        throw rtl::Exception("Soubor " + name_ + " nelze uložit: " + std::strerror(errno));
    committed_ = true;
}

AudioEncoder::AudioEncoder(OutputFile& file, const std::string& codecName, int inputRate, const std::string& language,
                           const std::string& title)
    : file_(file)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(codecName.c_str());
    if (!codec)
        throw rtl::Exception("Kodek " + codecName + " není k dispozici");
    AVFormatContext* output = file.Context();
    stream_ = avformat_new_stream(output, nullptr);
    codec_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!stream_ || !codec_ || !frame_ || !packet_)
        throw std::bad_alloc();
    int rate = inputRate;
    // The list ends with a zero. Its first rate stands unless the input rate or kFilmTrackRate is
    // listed too; if both are, the later in the list wins.
    if (codec->supported_samplerates) {
        rate = codec->supported_samplerates[0];
        for (const int* r = codec->supported_samplerates; *r; ++r)
            if (*r == inputRate || *r == kFilmTrackRate)
                rate = *r;
    }
    codec_->sample_rate = rate;
    codec_->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    codec_->ch_layout = Stereo();
    codec_->time_base = {1, rate};
    if (codec->id == AV_CODEC_ID_OPUS)
        codec_->bit_rate = 96000;
    // Such containers keep the codec's setup data in their header, so the flag must be set before
    // avcodec_open2 makes that data.
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(codec_, codec, nullptr), "Kodek " + codecName + " nelze otevřít");
    Check(avcodec_parameters_from_context(stream_->codecpar, codec_), "Kodek " + codecName);
    stream_->time_base = codec_->time_base;
    if (!language.empty())
        av_dict_set(&stream_->metadata, "language", language.c_str(), 0);
    if (!title.empty())
        av_dict_set(&stream_->metadata, "title", title.c_str(), 0);
    // A frame size of 0 means that the codec takes frames of any length, as PCM does.
    frameSize_ = codec_->frame_size > 0 ? codec_->frame_size : 4096;

    AVChannelLayout stereo = Stereo();
    Check(swr_alloc_set_opts2(&convert_, &codec_->ch_layout, codec_->sample_fmt, rate, &stereo, AV_SAMPLE_FMT_S16,
                              inputRate, 0, nullptr),
          "Převod zvuku");
    Check(swr_init(convert_), "Převod zvuku");
    fifo_ = av_audio_fifo_alloc(codec_->sample_fmt, 2, frameSize_);
    if (!fifo_)
        throw std::bad_alloc();
}

AudioEncoder::~AudioEncoder()
{
    av_audio_fifo_free(fifo_);
    swr_free(&convert_);
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&codec_);
}

void AudioEncoder::Write(const int16_t* stereo, int frames)
{
    // An upper bound that counts what the converter still holds. It can be 0, which the allocation
    // would refuse, hence the 1.
    const int room = swr_get_out_samples(convert_, frames);
    uint8_t** converted = nullptr;
    Check(av_samples_alloc_array_and_samples(&converted, nullptr, 2, std::max(room, 1), codec_->sample_fmt, 0),
          "Převod zvuku");
    const uint8_t* in[] = {reinterpret_cast<const uint8_t*>(stereo)};
    const int made = swr_convert(convert_, converted, room, frames > 0 ? in : nullptr, frames);
    if (made > 0)
        av_audio_fifo_write(fifo_, reinterpret_cast<void**>(converted), made);
    av_freep(&converted[0]);
    av_freep(&converted);
    // Checked after the buffers are freed, because Check throws.
    Check(made, "Převod zvuku");
    EncodeFrames(false);
}

// Empties the stages in the order of the flow: the null Write draws the converter's tail into the
// FIFO, EncodeFrames(true) sends the last short frame, and the null frame drains the codec, which
// takes nothing more afterwards.
void AudioEncoder::Finish()
{
    Write(nullptr, 0);
    EncodeFrames(true);
    Encode(nullptr);
}

void AudioEncoder::EncodeFrames(bool all)
{
    // With frames of 960 and 2000 samples waiting, two go out and 80 stay for the next Write, or
    // go as a last frame when all is set.
    while (av_audio_fifo_size(fifo_) >= frameSize_ || (all && av_audio_fifo_size(fifo_) > 0)) {
        // The codec may still refer to the previous buffer, so each round gets a new one, sized by
        // av_frame_get_buffer from the fields set before it.
        av_frame_unref(frame_);
        frame_->nb_samples = frameSize_;
        frame_->format = codec_->sample_fmt;
        frame_->sample_rate = codec_->sample_rate;
        Check(av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout), "Převod zvuku");
        Check(av_frame_get_buffer(frame_, 0), "Převod zvuku");
        const int n = av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame_->data), frameSize_);
        // The last frame is filled up with silence for codecs that take whole frames only.
        if (n < frameSize_) {
            if (codec_->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)
                frame_->nb_samples = n;
            else
                av_samples_set_silence(frame_->data, n, frameSize_ - n, 2, codec_->sample_fmt);
        }
        frame_->pts = samples_;
        samples_ += frame_->nb_samples;
        Encode(frame_);
    }
}

void AudioEncoder::Encode(AVFrame* frame)
{
    Check(avcodec_send_frame(codec_, frame), "Zvuk nelze zakódovat");
    for (;;) {
        const int got = avcodec_receive_packet(codec_, packet_);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return;
        Check(got, "Zvuk nelze zakódovat");
        // From 1/48000 to a stream base of 1/1000, a time of 960 becomes 20.
        av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        file_.Write(packet_);
    }
}

Resampler::Resampler(int inputRate, int outputRate)
{
    AVChannelLayout stereo = Stereo();
    Check(swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_S16, outputRate, &stereo, AV_SAMPLE_FMT_S16, inputRate, 0,
                              nullptr),
          "Převod zvuku");
    Check(swr_init(swr_), "Převod zvuku");
}

Resampler::~Resampler()
{
    swr_free(&swr_);
}

// Appends to out, which is grown to the upper bound and cut to what was made: 100 values, room for
// 500 frames and 480 made give 1100, then 1060. On an error it is back at its old length before
// Check throws. Null with 0 frames draws out the tail.
void Resampler::Convert(const int16_t* stereo, int frames, std::vector<int16_t>& out)
{
    const int room = swr_get_out_samples(swr_, frames);
    const size_t at = out.size();
    out.resize(at + 2 * static_cast<size_t>(std::max(room, 0)));
    uint8_t* dst[] = {reinterpret_cast<uint8_t*>(out.data() + at)};
    const uint8_t* in[] = {reinterpret_cast<const uint8_t*>(stereo)};
    const int made = swr_convert(swr_, dst, room, frames > 0 ? in : nullptr, frames);
    out.resize(at + 2 * static_cast<size_t>(std::max(made, 0)));
    Check(made, "Převod zvuku");
}

} // namespace render
