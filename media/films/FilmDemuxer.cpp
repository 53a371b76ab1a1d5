#include "media/films/FilmDemuxer.h"

#include <new>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

namespace films {

namespace {

// Only the containers a film comes in: no playlist or concatenation format, which would open
// further files or addresses named inside the film.
const char* const FilmFormats = "matroska,webm,mov,mp4,m4a,3gp,3g2,mj2,avi,mpegts";
constexpr int BufferSize = 64 * 1024;

// A demuxer that wants another file or address named in the film gets none.
int RefuseOtherInputs(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

} // namespace

FilmDemuxer::FilmDemuxer(std::unique_ptr<FilmInput> input, const char* formats) : input_(std::move(input))
{
    auto* buffer = static_cast<unsigned char*>(av_malloc(BufferSize));
    io_ = buffer ? avio_alloc_context(buffer, BufferSize, 0, this, ReadInput, nullptr, SeekInput) : nullptr;
    if (!io_)
        av_free(buffer);
    format_ = avformat_alloc_context();
    if (format_)
        format_->format_whitelist = av_strdup(formats ? formats : FilmFormats);
    if (!io_ || !format_ || !format_->format_whitelist) {
        Free();
        throw std::bad_alloc();
    }
    format_->pb = io_;
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    format_->io_open = RefuseOtherInputs;
}

FilmDemuxer::~FilmDemuxer()
{
    Free();
}

void FilmDemuxer::Free()
{
    avformat_close_input(&format_);
    if (io_)
        av_freep(&io_->buffer);
    avio_context_free(&io_);
}

int FilmDemuxer::Open(AVDictionary** options)
{
    // On failure the context is freed and set to null; the buffer stays with the demuxer.
    const int opened = avformat_open_input(&format_, "", nullptr, options);
    if (opened < 0)
        return opened;
    const int found = avformat_find_stream_info(format_, nullptr);
    if (found < 0) {
        avformat_close_input(&format_);
        return found;
    }
    return 0;
}

int FilmDemuxer::ReadInput(void* opaque, uint8_t* buffer, int size)
{
    auto& demuxer = *static_cast<FilmDemuxer*>(opaque);
    const int n = demuxer.input_->Read(buffer, size);
    if (n < 0)
        return AVERROR(EIO);
    if (n == 0)
        return AVERROR_EOF;
    demuxer.offset_ += n;
    return n;
}

int64_t FilmDemuxer::SeekInput(void* opaque, int64_t offset, int whence)
{
    auto& demuxer = *static_cast<FilmDemuxer*>(opaque);
    if (whence & AVSEEK_SIZE)
        return demuxer.input_->Size();
    int64_t target;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = demuxer.offset_ + offset;
        break;
    case SEEK_END: {
        const int64_t size = demuxer.input_->Size();
        if (size < 0)
            return AVERROR(ENOSYS);
        target = size + offset;
        break;
    }
    default:
        return AVERROR(EINVAL);
    }
    if (target < 0 || !demuxer.input_->SeekTo(target))
        return AVERROR(EINVAL);
    demuxer.offset_ = target;
    return target;
}

} // namespace films
