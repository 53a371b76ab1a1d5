/*
 * Writes media into a file that takes its chosen name only once it is complete. An OutputFile
 * muxes into a TemporaryFile beside the target; an AudioEncoder adds its stream to that muxer on
 * construction, so encoders are made before Begin writes the header and finished before Commit
 * writes the trailer and renames. Samples pass through a converter, a FIFO that cuts them to the
 * codec's frame size and the codec, whose packets go to OutputFile::Write. One temporary path at a
 * time is also held in globals for the signal handler, which removes the file when a signal ends
 * the program.
 */
#include "media/render/Output.h"

#include "platform/rtl/SysUtils.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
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

// The signals that end a program while it writes, unless it handles them.
constexpr std::array kEndingSignals{SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

// What a signal handler may touch: the path to remove, whether there is one, and what each
// signal did before.
char pathToRemove[PATH_MAX];
// Raised only after pathToRemove is filled, so a handler that sees it true reads a whole path; the
// handler's exchange lets one signal alone do the unlink.
std::atomic<bool> removalArmed{false};
// Indexed like kEndingSignals; a slot is filled only for a signal whose handler was replaced.
struct sigaction actionBefore[kEndingSignals.size()];

// Keeps to calls allowed in a signal handler (unlink, sigaction, raise), which is why the path
// lies in a plain array and not in a std::string.
void RemoveAndGoOn(int signal)
{
    const int savedErrno = errno;
    if (removalArmed.exchange(false))
        unlink(pathToRemove);
    // Then the signal does what it did before, once this handler returns: the program's own
    // handler runs, or the program ends by the signal.
    for (size_t i = 0; i < kEndingSignals.size(); ++i)
        if (kEndingSignals[i] == signal)
            sigaction(signal, &actionBefore[i], nullptr);
    // The signal is blocked while its handler runs, so this one stays pending until the return and
    // then meets the restored action.
    raise(signal);
    errno = savedErrno;
}

// False when the path cannot be taken: too long, or another file's is held.
bool RemoveOnSignals(const std::string& path)
{
    // The terminator needs a byte too: a path of PATH_MAX - 1 characters fits, one of PATH_MAX
    // does not.
    if (path.size() >= sizeof pathToRemove || removalArmed)
        return false;
    std::memcpy(pathToRemove, path.c_str(), path.size() + 1);
    removalArmed = true;
    struct sigaction handler = {};
    handler.sa_handler = RemoveAndGoOn;
    handler.sa_flags = SA_RESTART;
    sigemptyset(&handler.sa_mask);
    // A second ending signal waits until the first has removed the file and put its own action
    // back.
    for (int signal : kEndingSignals)
        sigaddset(&handler.sa_mask, signal);
    for (size_t i = 0; i < kEndingSignals.size(); ++i) {
        struct sigaction current;
        sigaction(kEndingSignals[i], nullptr, &current);
        // An ignored signal ends nothing (a rendering started under nohup goes on).
        if (current.sa_handler == SIG_IGN || current.sa_handler == RemoveAndGoOn)
            continue;
        // Saved before the handler goes in, since the signal may come right after. Saving
        // RemoveAndGoOn itself here would make the handler restore itself and raise without end.
        actionBefore[i] = current;
        sigaction(kEndingSignals[i], &handler, nullptr);
    }
    return true;
}

// Disarms first, so a signal arriving during the loop removes nothing. A handler the program has
// set in the meantime is left in place.
void StopRemovingOnSignals()
{
    removalArmed = false;
    for (size_t i = 0; i < kEndingSignals.size(); ++i) {
        struct sigaction current;
        sigaction(kEndingSignals[i], nullptr, &current);
        if (current.sa_handler == RemoveAndGoOn)
            sigaction(kEndingSignals[i], &actionBefore[i], nullptr);
    }
}

} // namespace

TemporaryFile::TemporaryFile(const std::string& fileName)
{
    const size_t slash = fileName.rfind('/');
    // The slash stays with the folder: "films/a.mkv" gives "films/" and a path like
    // "films/.a.mkv.x7Kq2B"; a bare "a.mkv" gives an empty folder, the current directory.
    const std::string folder = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    std::uniform_int_distribution<size_t> pick(0, letters.size() - 1);
    int fd = -1;
    // Hidden, beside the chosen name so that the finished file is moved there in one step, and
    // under a name no other file has, so nothing of the user's is overwritten until then.
    // Created as any new file is, under the user's umask.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        path_ = folder + "." + base + ".";
        for (int i = 0; i < 6; ++i)
            path_ += letters[pick(random)];
        // O_EXCL makes the test for a free name and the creation one step. Only a taken name is
        // worth another try; any other error would come again.
        fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        throw rtl::Exception("Do souboru " + fileName + " nelze zapisovat: " + std::strerror(errno));
    // The result is kept because another TemporaryFile may hold the one place, and this one must
    // not disarm it when it goes.
    removedOnSignal_ = RemoveOnSignals(path_);
    // A file that is replaced keeps who may read it.
    struct stat existing;
    if (stat(fileName.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        fchmod(fd, existing.st_mode & 0777);
    // Only the name and its permissions were needed; the muxer opens the path again by itself.
    close(fd);
}

TemporaryFile::~TemporaryFile()
{
    if (kept_)
        return;
    if (removedOnSignal_)
        StopRemovingOnSignals();
    unlink(path_.c_str());
}

void TemporaryFile::RenameTo(const std::string& fileName)
{
    if (std::rename(path_.c_str(), fileName.c_str()) != 0)
        throw rtl::Exception("Soubor " + fileName + " nelze uložit: " + std::strerror(errno));
    // A signal between the rename and the disarming finds no file under the temporary name, so the
    // finished one stays.
    kept_ = true;
    if (removedOnSignal_)
        StopRemovingOnSignals();
}

// Zero and positive results pass, so calls that return a count, such as swr_convert, can be
// checked as well.
void Check(int result, const std::string& what)
{
    if (result >= 0)
        return;
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(result, text, sizeof text);
    throw rtl::Exception(what + ": " + text);
}

// The caller frees the dictionary, also after an open call, which leaves in it the options it did
// not use.
AVDictionary* LocalFilesOnly()
{
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    return options;
}

// Leaves by an exception, so unwinding destroys the caller's TemporaryFile and the unfinished file
// with it.
void StopIfCancelled(const std::atomic<bool>& cancelled)
{
    if (cancelled)
        throw rtl::EAbort();
}

namespace {

constexpr int64_t kLongestSubtitlesMs = int64_t{12} * 3600 * 1000;

// Fractions of a second are dropped: 3725900 ms is 3725 s, shown as 1:02:05.
std::string ClockTime(int64_t ms)
{
    char text[32];
    const int64_t s = ms / 1000;
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    return text;
}

} // namespace

// A filmMs of 0 means the length is unknown, and then only the 12-hour limit applies. A line due
// exactly at the film's end is accepted.
void RefuseLinesPastTheEnd(int64_t lastDueMs, const std::string& filmName, int64_t filmMs)
{
    if (filmMs > 0 && lastDueMs > filmMs)
        throw rtl::Exception("Titulky k filmu " + filmName + " nepatří: jejich řádek v čase " + ClockTime(lastDueMs) +
                             " přijde až po konci filmu (" + ClockTime(filmMs) + "), předčítání se neuloží");
    if (lastDueMs > kLongestSubtitlesMs)
        throw rtl::Exception("Soubor nejsou titulky filmu: jeho řádek v čase " + ClockTime(lastDueMs) +
                             " přijde až po více než 12 hodinách, předčítání se neuloží");
}

OutputFile::OutputFile(const std::string& fileName, const std::string& container) : name_(fileName)
{
    temporary_.emplace(fileName);
    // The container is named outright, as the temporary name's random ending tells FFmpeg nothing.
    Check(avformat_alloc_output_context2(&context_, nullptr, container.c_str(), temporary_->Path().c_str()),
          "Soubor " + fileName + " nelze vytvořit");
    // A WAV file's sizes are 32-bit: a longer track is written as RF64.
    if (container == "wav")
        av_opt_set(context_->priv_data, "rf64", "auto", 0);
    AVDictionary* options = LocalFilesOnly();
    // Named with its protocol: "12:00.wav" is no protocol "12"'s address.
    const int opened =
        avio_open2(&context_->pb, ("file:" + temporary_->Path()).c_str(), AVIO_FLAG_WRITE, nullptr, &options);
    av_dict_free(&options);
    // The destructor does not run when the constructor throws, so the context is freed here,
    // before Check raises the error.
    if (opened < 0) {
        avformat_free_context(context_);
        context_ = nullptr;
    }
    Check(opened, "Do souboru " + fileName + " nelze zapisovat");
}

OutputFile::~OutputFile()
{
    if (context_) {
        avio_closep(&context_->pb);
        avformat_free_context(context_);
    }
}

// The muxer may change the streams' time bases here, so packets are rescaled to them only when
// written.
void OutputFile::Begin()
{
    Check(avformat_write_header(context_, nullptr), "Soubor " + name_ + " nelze začít");
    begun_ = true;
}

// The muxer takes over the packet's data and leaves the packet blank for reuse. It may hold
// packets back to interleave the streams by time.
void OutputFile::Write(AVPacket* packet)
{
    Check(av_interleaved_write_frame(context_, packet), "Do souboru " + name_ + " nelze zapisovat");
}

// The trailer also flushes packets held back, and closing reports errors of the last buffered
// writes. Renaming comes last, so a failure in either leaves the file under the chosen name
// untouched.
void OutputFile::Commit()
{
    Check(av_write_trailer(context_), "Soubor " + name_ + " nelze dokončit");
    Check(avio_closep(&context_->pb), "Soubor " + name_ + " nelze dokončit");
    temporary_->RenameTo(name_);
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
    // The list ends with 0. Its first rate stands unless the input's or the film tracks' rate is
    // found; if both are there, the later in the list wins.
    if (codec->supported_samplerates) {
        rate = codec->supported_samplerates[0];
        for (const int* r = codec->supported_samplerates; *r; ++r)
            if (*r == inputRate || *r == kFilmTrackRate)
                rate = *r;
    }
    codec_->sample_rate = rate;
    codec_->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    codec_->ch_layout = Stereo();
    // One tick is one sample, so a frame's pts is simply the count of samples before it.
    codec_->time_base = {1, rate};
    if (codec->id == AV_CODEC_ID_OPUS)
        codec_->bit_rate = 96000;
    // Containers with this flag keep the codec's header in their own, so the codec must be told
    // before it is opened.
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(codec_, codec, nullptr), "Kodek " + codecName + " nelze otevřít");
    Check(avcodec_parameters_from_context(stream_->codecpar, codec_), "Kodek " + codecName);
    stream_->time_base = codec_->time_base;
    if (!language.empty())
        av_dict_set(&stream_->metadata, "language", language.c_str(), 0);
    if (!title.empty())
        av_dict_set(&stream_->metadata, "title", title.c_str(), 0);
    // Codecs that take frames of any length, such as PCM, report 0 here.
    frameSize_ = codec_->frame_size > 0 ? codec_->frame_size : 4096;

    AVChannelLayout stereo = Stereo();
    Check(swr_alloc_set_opts2(&convert_, &codec_->ch_layout, codec_->sample_fmt, rate, &stereo, AV_SAMPLE_FMT_S16,
                              inputRate, 0, nullptr),
          "Převod zvuku");
    Check(swr_init(convert_), "Převod zvuku");
    // The size is only a start: the FIFO grows when more is written.
    fifo_ = av_audio_fifo_alloc(codec_->sample_fmt, 2, frameSize_);
    if (!fifo_)
        throw std::bad_alloc();
}

// stream_ is not freed here, as it belongs to the muxer's context.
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
    const int room = swr_get_out_samples(convert_, frames);
    uint8_t** converted = nullptr;
    // Allocating room for no samples would fail, hence at least one.
    Check(av_samples_alloc_array_and_samples(&converted, nullptr, 2, std::max(room, 1), codec_->sample_fmt, 0),
          "Převod zvuku");
    const uint8_t* in[] = {reinterpret_cast<const uint8_t*>(stereo)};
    const int made = swr_convert(convert_, converted, room, frames > 0 ? in : nullptr, frames);
    if (made > 0)
        av_audio_fifo_write(fifo_, reinterpret_cast<void**>(converted), made);
    // The first pointer holds the buffer of both channels, the second call frees the array of
    // pointers. Both go before Check may throw.
    av_freep(&converted[0]);
    av_freep(&converted);
    Check(made, "Převod zvuku");
    EncodeFrames(false);
}

// Empties the stages in the order the sound passes them: converter, FIFO, codec. Nothing can be
// written afterwards, as a drained codec takes no more frames.
void AudioEncoder::Finish()
{
    Write(nullptr, 0);
    EncodeFrames(true);
    Encode(nullptr);
}

void AudioEncoder::EncodeFrames(bool all)
{
    // With frames of 960 and 2500 samples waiting, two frames leave and 580 samples stay for the
    // next call; when all is set they go too, as a short or a filled-up frame.
    while (av_audio_fifo_size(fifo_) >= frameSize_ || (all && av_audio_fifo_size(fifo_) > 0)) {
        // The codec may still hold the last frame's buffer, so each frame gets a new one, whose
        // size follows from the fields set before av_frame_get_buffer.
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

// A null frame starts the codec's draining. Taking packets until it asks for more input keeps it
// ready for the next frame.
void AudioEncoder::Encode(AVFrame* frame)
{
    Check(avcodec_send_frame(codec_, frame), "Zvuk nelze zakódovat");
    for (;;) {
        const int got = avcodec_receive_packet(codec_, packet_);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return;
        Check(got, "Zvuk nelze zakódovat");
        // For example, pts 960 at 1/48000 becomes 20 at 1/1000.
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

// Appends to out; no frames gives what the converter still holds. With 200 values in out, room for
// 60 frames and 50 made, out grows to 320 and is cut to 300. On failure it is back at 200 before
// Check throws.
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
