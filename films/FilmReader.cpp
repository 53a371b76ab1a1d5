#include "films/FilmReader.h"

#include "films/CueText.h"
#include "films/FilmFormat.h"
#include "films/pictures/PictureCueText.h"
#include "films/pictures/ReadAhead.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
}

namespace films {

namespace {

const char* const EmptyFile = "Soubor je prázdný";
const char* const NotAFilm = "Soubor se jmenuje jako film, ale film to není";
const char* const DamagedFilm = "Film je poškozený nebo neúplný, titulky z něj nelze přečíst";
const char* const DamagedFurther = "Film je dál poškozený, další titulky z něj nelze přečíst";
const char* const NoSubtitles = "Ve filmu nejsou žádné titulky";

// Only the containers a film comes in: no playlist or concatenation format, which would open
// further files or addresses named inside the film.
const char* const FilmFormats = "matroska,webm,mov,mp4,m4a,3gp,3g2,mj2,avi,mpegts";
constexpr int BufferSize = 64 * 1024;
constexpr size_t MaxAllocation = 128 * 1024 * 1024;
constexpr size_t HeadSize = 4096;
// Read errors in a row after which the rest of the film is taken as lost.
constexpr int ErrorsGivenUpAfter = 16;

} // namespace

struct FilmReader::Film {
    std::unique_ptr<FilmInput> input;
    int64_t offset = 0;
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = nullptr;
    int stream = -1;
    int64_t startUs = 0;     // the container's first time, the player's 0
    int64_t lastReadUs = 0;  // the time of the packet read last, in the container's clock
    CueTextMaker text;

    ~Film()
    {
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
        if (io)
            av_freep(&io->buffer);
        avio_context_free(&io);
    }

    static int ReadInput(void* opaque, uint8_t* buffer, int size)
    {
        auto& film = *static_cast<Film*>(opaque);
        const int n = film.input->Read(buffer, size);
        if (n < 0)
            return AVERROR(EIO);
        if (n == 0)
            return AVERROR_EOF;
        film.offset += n;
        return n;
    }

    static int64_t SeekInput(void* opaque, int64_t offset, int whence)
    {
        auto& film = *static_cast<Film*>(opaque);
        if (whence & AVSEEK_SIZE)
            return film.input->Size();
        int64_t target;
        switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            target = offset;
            break;
        case SEEK_CUR:
            target = film.offset + offset;
            break;
        case SEEK_END: {
            const int64_t size = film.input->Size();
            if (size < 0)
                return AVERROR(ENOSYS);
            target = size + offset;
            break;
        }
        default:
            return AVERROR(EINVAL);
        }
        if (target < 0 || !film.input->SeekTo(target))
            return AVERROR(EINVAL);
        film.offset = target;
        return target;
    }

    // A demuxer that wants another file or address named in the film gets none.
    static int RefuseOtherInputs(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
    {
        return AVERROR(EPERM);
    }
};

namespace {

std::string Head(FilmInput& input)
{
    std::string head(HeadSize, '\0');
    size_t got = 0;
    while (got < head.size()) {
        const int n = input.Read(reinterpret_cast<uint8_t*>(head.data() + got),
                                 static_cast<int>(head.size() - got));
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    head.resize(got);
    return head;
}

std::optional<TrackKind> KindOf(AVCodecID codec)
{
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec);
    if (!descriptor)
        return std::nullopt;
    if (descriptor->props & AV_CODEC_PROP_TEXT_SUB)
        return TrackKind::Text;
    if (descriptor->props & AV_CODEC_PROP_BITMAP_SUB)
        return TrackKind::Picture;
    return std::nullopt;
}

std::vector<FilmTrack> SubtitleTracks(const AVFormatContext& format)
{
    std::vector<FilmTrack> tracks;
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        const AVStream& stream = *format.streams[i];
        if (stream.codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE)
            continue;
        const std::optional<TrackKind> kind = KindOf(stream.codecpar->codec_id);
        // A track whose decoder this FFmpeg lacks cannot be read, whatever it holds.
        if (!kind || !avcodec_find_decoder(stream.codecpar->codec_id))
            continue;
        const AVDictionaryEntry* language = av_dict_get(stream.metadata, "language", nullptr, 0);
        tracks.push_back({static_cast<int>(i), *kind, language ? language->value : "",
                          (stream.disposition & AV_DISPOSITION_DEFAULT) != 0});
    }
    std::stable_partition(tracks.begin(), tracks.end(),
                          [](const FilmTrack& track) { return track.Kind == TrackKind::Text; });
    return tracks;
}

int32_t ClampedMs(int64_t ms)
{
    return static_cast<int32_t>(std::clamp<int64_t>(ms, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // namespace

CueTextMaker CueTextMakerFor(const FilmTrack& track)
{
    if (track.Kind == TrackKind::Text)
        return [](const AVSubtitle& subtitle, const AVCodecContext&) { return SpokenTextOf(subtitle); };
    return pictures::PictureCueTextMaker(track.Language);
}

FilmReader::FilmReader() = default;
FilmReader::~FilmReader() = default;

void FilmReader::Close()
{
    ahead_.reset();
    film_.reset();
    tracks_.clear();
    chosen_ = 0;
}

bool FilmReader::IsOpen() const
{
    return film_ != nullptr;
}

const std::vector<FilmTrack>& FilmReader::Tracks() const
{
    return tracks_;
}

size_t FilmReader::ChosenTrack() const
{
    return chosen_;
}

std::unique_ptr<FilmReader> FilmReader::Opened(std::unique_ptr<FilmInput> input, std::string_view desktopLanguage)
{
    auto reader = std::make_unique<FilmReader>();
    reader->Open(std::move(input), desktopLanguage);
    return reader;
}

void FilmReader::Open(std::unique_ptr<FilmInput> input, std::string_view desktopLanguage)
{
    Close();
    // What is wrong with a film reaches the user in the error box; FFmpeg's own lines on the
    // terminal would only repeat it in its words.
    av_log_set_level(AV_LOG_FATAL);
    // A damaged film of a few bytes can declare an index of millions of entries, which FFmpeg
    // would build in gigabytes; a real film's largest table is a few megabytes.
    av_max_alloc(MaxAllocation);
    const std::string head = Head(*input);
    if (head.empty())
        throw rtl::Exception(EmptyFile);
    if (!LooksLikeFilm(head))
        throw rtl::Exception(NotAFilm);
    if (!input->SeekTo(0))
        throw rtl::Exception(DamagedFilm);

    auto film = std::make_unique<Film>();
    film->input = std::move(input);
    auto* buffer = static_cast<unsigned char*>(av_malloc(BufferSize));
    film->io = avio_alloc_context(buffer, BufferSize, 0, film.get(), Film::ReadInput, nullptr,
                                  Film::SeekInput);
    film->format = avformat_alloc_context();
    film->packet = av_packet_alloc();
    if (!buffer || !film->io || !film->format || !film->packet) {
        if (!film->io)
            av_free(buffer);
        throw std::bad_alloc();
    }
    film->format->pb = film->io;
    film->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    film->format->format_whitelist = av_strdup(FilmFormats);
    film->format->io_open = Film::RefuseOtherInputs;
    // On failure the context is freed and set to null; the buffer stays with the film.
    if (avformat_open_input(&film->format, "", nullptr, nullptr) < 0 ||
        avformat_find_stream_info(film->format, nullptr) < 0)
        throw rtl::Exception(DamagedFilm);

    std::vector<FilmTrack> tracks = SubtitleTracks(*film->format);
    // Words over pictures of words: a text track wins over a picture track in a better language.
    std::optional<size_t> chosen;
    for (TrackKind kind : {TrackKind::Text, TrackKind::Picture})
        if (!chosen)
            chosen = ChooseTrack(tracks, kind, desktopLanguage);
    if (!chosen)
        throw rtl::Exception(NoSubtitles);
    const FilmTrack& track = tracks[*chosen];
    film->text = CueTextMakerFor(track);

    // Only the chosen track's packets are kept; the picture and the sound are never decoded.
    for (unsigned i = 0; i < film->format->nb_streams; ++i)
        film->format->streams[i]->discard =
            static_cast<int>(i) == track.Stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    film->stream = track.Stream;
    const AVStream& stream = *film->format->streams[track.Stream];
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    film->decoder = avcodec_alloc_context3(codec);
    if (!film->decoder)
        throw std::bad_alloc();
    film->decoder->pkt_timebase = stream.time_base;
    if (avcodec_parameters_to_context(film->decoder, stream.codecpar) < 0 ||
        avcodec_open2(film->decoder, codec, nullptr) < 0)
        throw rtl::Exception(DamagedFilm);
    if (film->format->start_time != AV_NOPTS_VALUE)
        film->startUs = film->format->start_time;
    film->lastReadUs = film->startUs;

    film_ = std::move(film);
    tracks_ = std::move(tracks);
    chosen_ = *chosen;
    if (tracks_[chosen_].Kind == TrackKind::Picture)
        ahead_ = std::make_unique<pictures::ReadAhead>(
            [this](cues::TPendingCue& cue) { return ReadFromFilm(cue); },
            [this](int32_t filmMs) { SkipInFilm(filmMs); });
}

bool FilmReader::ReadCue(cues::TPendingCue& cue)
{
    if (!film_)
        throw rtl::EInOutError(rtl::IoFileNotOpenForInput);
    return ahead_ ? ahead_->ReadCue(cue) : ReadFromFilm(cue);
}

bool FilmReader::NextCueInHand() const
{
    return !ahead_ || ahead_->CueInHand();
}

void FilmReader::SkipTo(int32_t filmMs)
{
    if (!film_)
        return;
    if (ahead_)
        ahead_->SkipTo(filmMs);
    else
        SkipInFilm(filmMs);
}

bool FilmReader::ReadFromFilm(cues::TPendingCue& cue)
{
    Film& film = *film_;
    int errors = 0;
    for (;;) {
        av_packet_unref(film.packet);
        const int read = av_read_frame(film.format, film.packet);
        if (read == AVERROR_EOF)
            return false;
        if (read < 0) {
            // A damaged stretch is passed over; a film that gives nothing but errors is lost.
            if (++errors >= ErrorsGivenUpAfter)
                throw rtl::Exception(DamagedFurther);
            continue;
        }
        errors = 0;
        if (film.packet->stream_index != film.stream)
            continue;
        AVSubtitle subtitle{};
        int decoded = 0;
        if (avcodec_decode_subtitle2(film.decoder, &subtitle, &decoded, film.packet) < 0 || !decoded)
            continue;
        const std::string text = film.text(subtitle, *film.decoder);
        const int64_t pts = subtitle.pts;
        const uint32_t shownAfterMs = subtitle.start_display_time;
        avsubtitle_free(&subtitle);
        if (pts == AV_NOPTS_VALUE)
            continue;
        film.lastReadUs = pts;
        // A subtitle that says nothing (an empty event, one that clears the screen) is no cue.
        if (text.empty())
            continue;
        cue.DueTime = ClampedMs((pts - film.startUs) / 1000 + shownAfterMs);
        cue.Text = text;
        return true;
    }
}

void FilmReader::SkipInFilm(int32_t filmMs)
{
    Film& film = *film_;
    const int64_t target = film.startUs + int64_t{filmMs} * 1000;
    if (target <= film.lastReadUs)
        return;
    // Lands at or before the time (on a key frame of the picture), never after it.
    if (avformat_seek_file(film.format, -1, std::numeric_limits<int64_t>::min(), target, target, 0) < 0)
        return;
    avcodec_flush_buffers(film.decoder);
    film.lastReadUs = target;
}

} // namespace films
