#include "media/films/FilmReader.h"

#include "common/FilmFormat.h"
#include "media/films/CueText.h"
#include "media/films/FilmDemuxer.h"
#include "media/films/pictures/PictureCueText.h"
#include "media/films/pictures/ReadAhead.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <tuple>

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

constexpr size_t MaxAllocation = 128 * 1024 * 1024;
constexpr size_t HeadSize = 4096;
// Read errors in a row after which the rest of the film is taken as lost.
constexpr int ErrorsGivenUpAfter = 16;

} // namespace

struct FilmReader::Film {
    std::unique_ptr<FilmDemuxer> demuxer;
    AVFormatContext* format = nullptr; // the demuxer's, once open
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = nullptr;
    int stream = -1;
    int64_t startUs = 0;     // the container's time at the player's 0
    int64_t lastReadUs = 0;  // the time of the packet read last, in the container's clock
    // The picture on the screen, its text and the container's time it goes at: a disc's fade
    // sends the same picture again in each of its colours.
    bool pictures = false;
    std::string shownText;
    int64_t shownUntilUs = 0;
    CueTextMaker text;
    // Whether the track has been read from (or skipped in): another is then read from the start.
    bool begun = false;
    // Set as the film closes, so that a picture being read ahead is given up part way and the
    // reading thread, which the closing waits for, ends promptly.
    std::atomic<bool> closing{false};

    ~Film()
    {
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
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

// The subtitles' kind as their users know it, else FFmpeg's name of the codec.
std::string FormatName(AVCodecID codec)
{
    switch (codec) {
    case AV_CODEC_ID_SUBRIP:
    case AV_CODEC_ID_TEXT: return "SubRip";
    case AV_CODEC_ID_ASS:
    case AV_CODEC_ID_SSA: return "ASS";
    case AV_CODEC_ID_WEBVTT: return "WebVTT";
    case AV_CODEC_ID_MOV_TEXT: return "MP4 Timed Text";
    case AV_CODEC_ID_HDMV_PGS_SUBTITLE: return "PGS";
    case AV_CODEC_ID_DVD_SUBTITLE: return "VobSub";
    case AV_CODEC_ID_DVB_SUBTITLE: return "DVB";
    default: return avcodec_get_name(codec);
    }
}

std::vector<FilmTrack> ReadableTracks(const AVFormatContext& format)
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
        const AVDictionaryEntry* title = av_dict_get(stream.metadata, "title", nullptr, 0);
        tracks.push_back({static_cast<int>(i), *kind, language ? language->value : "",
                          (stream.disposition & AV_DISPOSITION_DEFAULT) != 0, title ? title->value : "",
                          FormatName(stream.codecpar->codec_id), (stream.disposition & AV_DISPOSITION_FORCED) != 0,
                          (stream.disposition & AV_DISPOSITION_HEARING_IMPAIRED) != 0});
    }
    std::stable_partition(tracks.begin(), tracks.end(),
                          [](const FilmTrack& track) { return track.Kind == TrackKind::Text; });
    return tracks;
}

// A transport stream's clock runs on from before the recording began, and players count from
// its first time; every other container's times are the film's own, even when none of its
// streams starts at 0 (a film of subtitles alone, a picture whose first frames carry no time).
int64_t ClockStartOf(const AVFormatContext& format)
{
    const bool transportStream = std::string_view(format.iformat->name) == "mpegts";
    return transportStream && format.start_time != AV_NOPTS_VALUE ? format.start_time : 0;
}

// The language the film's sound is tagged with, the likeliest of an untagged track's text.
std::string SoundLanguage(const AVFormatContext& format)
{
    std::string first;
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        const AVStream& stream = *format.streams[i];
        const AVDictionaryEntry* language = av_dict_get(stream.metadata, "language", nullptr, 0);
        if (stream.codecpar->codec_type != AVMEDIA_TYPE_AUDIO || !language || !*language->value)
            continue;
        if (stream.disposition & AV_DISPOSITION_DEFAULT)
            return language->value;
        if (first.empty())
            first = language->value;
    }
    return first;
}

// A DivX picture carries its own time on the film's clock, "[HH:MM:SS.mmm-HH:MM:SS.mmm]" before
// its bitmap; the container's time of its packet is only near it, and the decoder's reckoning
// from the two adds the packet's time in again on some films.
std::optional<int64_t> DivXShownMs(const AVPacket& packet)
{
    const std::string_view head(reinterpret_cast<const char*>(packet.data),
                                packet.data ? std::min(packet.size, 13) : 0);
    if (head.size() < 13 || head[0] != '[' || head[3] != ':' || head[6] != ':' || head[9] != '.')
        return std::nullopt;
    int64_t ms = 0;
    for (const auto& [at, digits, unit] : {std::tuple{1, 2, 3'600'000}, {4, 2, 60'000}, {7, 2, 1'000}, {10, 3, 1}}) {
        int value = 0;
        for (int i = at; i < at + digits; ++i) {
            if (head[i] < '0' || head[i] > '9')
                return std::nullopt;
            value = value * 10 + (head[i] - '0');
        }
        ms += int64_t{value} * unit;
    }
    return ms;
}

int32_t ClampedMs(int64_t ms)
{
    return static_cast<int32_t>(std::clamp<int64_t>(ms, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // namespace

CueTextMaker CueTextMakerFor(const FilmTrack& track, const std::atomic<bool>& stop)
{
    if (track.Kind == TrackKind::Text)
        return [](const AVSubtitle& subtitle, const AVCodecContext&) { return SpokenTextOf(subtitle); };
    return pictures::PictureCueTextMaker(track.Language, stop);
}

FilmReader::FilmReader() = default;

FilmReader::~FilmReader()
{
    Close();
}

void FilmReader::Close()
{
    if (film_)
        film_->closing = true;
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

namespace {

void PrepareLibraries()
{
    // What is wrong with a film reaches the user in the error box; FFmpeg's own lines on the
    // terminal would only repeat it in its words.
    av_log_set_level(AV_LOG_FATAL);
    // A damaged film of a few bytes can declare an index of millions of entries, which FFmpeg
    // would build in gigabytes; a real film's largest table is a few megabytes.
    av_max_alloc(MaxAllocation);
}

} // namespace

void FilmReader::Open(std::unique_ptr<FilmInput> input, std::string_view desktopLanguage)
{
    Close();
    PrepareLibraries();
    const std::string head = Head(*input);
    if (head.empty())
        throw rtl::Exception(EmptyFile);
    if (!LooksLikeFilm(head))
        throw rtl::Exception(NotAFilm);
    if (!input->SeekTo(0))
        throw rtl::Exception(DamagedFilm);
    OpenDemuxer(std::make_unique<FilmDemuxer>(std::move(input)), nullptr, desktopLanguage);
}

void FilmReader::OpenPictureFile(std::unique_ptr<FilmInput> input, const std::string& pictures,
                                 std::string_view desktopLanguage)
{
    Close();
    PrepareLibraries();
    AVDictionary* options = nullptr;
    // Named as a file's, never taken for one of FFmpeg's protocols.
    if (!pictures.empty() && av_dict_set(&options, "sub_name", ("file:" + pictures).c_str(), 0) < 0)
        throw std::bad_alloc();
    try {
        OpenDemuxer(std::make_unique<FilmDemuxer>(std::move(input), kPictureFileFormats), &options, desktopLanguage);
    } catch (...) {
        av_dict_free(&options);
        throw;
    }
    av_dict_free(&options);
}

void FilmReader::OpenDemuxer(std::unique_ptr<FilmDemuxer> demuxer, AVDictionary** options,
                             std::string_view desktopLanguage)
{
    auto film = std::make_unique<Film>();
    film->demuxer = std::move(demuxer);
    film->packet = av_packet_alloc();
    if (!film->packet)
        throw std::bad_alloc();
    if (film->demuxer->Open(options) < 0)
        throw rtl::Exception(DamagedFilm);
    film->format = film->demuxer->Format();

    std::vector<FilmTrack> tracks = ReadableTracks(*film->format);
    // Words over pictures of words: a text track wins over a picture track in a better language.
    std::optional<size_t> chosen;
    for (TrackKind kind : {TrackKind::Text, TrackKind::Picture})
        if (!chosen)
            chosen = ChooseTrack(tracks, kind, desktopLanguage);
    if (!chosen)
        throw rtl::Exception(NoSubtitles);
    film->startUs = ClockStartOf(*film->format);
    film->lastReadUs = film->startUs;

    film_ = std::move(film);
    tracks_ = std::move(tracks);
    try {
        OpenTrack(*chosen);
    } catch (...) {
        Close();
        throw;
    }
}

std::vector<SubtitleTrack> FilmReader::SubtitleTracks() const
{
    std::vector<SubtitleTrack> offered;
    for (const FilmTrack& track : tracks_)
        offered.push_back({track.Language, track.Title, track.Format, track.Forced, track.HearingImpaired});
    return offered;
}

size_t FilmReader::TrackRead() const
{
    return chosen_;
}

void FilmReader::ReadTrack(size_t index)
{
    if (!film_)
        throw rtl::EInOutError(rtl::IoFileNotOpenForInput);
    if (index == chosen_)
        return;
    Film& film = *film_;
    // A picture being recognised ahead is given up, as when the film closes.
    film.closing = true;
    ahead_.reset();
    film.closing = false;
    avcodec_free_context(&film.decoder);
    if (film.begun || film.lastReadUs != film.startUs) {
        avformat_seek_file(film.format, -1, std::numeric_limits<int64_t>::min(), film.startUs, film.startUs, 0);
        film.lastReadUs = film.startUs;
        film.begun = false;
    }
    try {
        OpenTrack(index);
    } catch (...) {
        Close();
        throw;
    }
}

void FilmReader::OpenTrack(size_t index)
{
    Film& film = *film_;
    const FilmTrack& track = tracks_.at(index);
    FilmTrack readAs = track;
    if (readAs.Language.empty())
        readAs.Language = SoundLanguage(*film.format);
    film.text = CueTextMakerFor(readAs, film.closing);
    film.pictures = track.Kind == TrackKind::Picture;

    // Only the chosen track's packets are kept; the picture and the sound are never decoded.
    for (unsigned i = 0; i < film.format->nb_streams; ++i)
        film.format->streams[i]->discard = static_cast<int>(i) == track.Stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    film.stream = track.Stream;
    const AVStream& stream = *film.format->streams[track.Stream];
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    film.decoder = avcodec_alloc_context3(codec);
    if (!film.decoder)
        throw std::bad_alloc();
    film.decoder->pkt_timebase = stream.time_base;
    if (avcodec_parameters_to_context(film.decoder, stream.codecpar) < 0 ||
        avcodec_open2(film.decoder, codec, nullptr) < 0)
        throw rtl::Exception(DamagedFilm);
    chosen_ = index;
    if (track.Kind == TrackKind::Picture)
        ahead_ = std::make_unique<pictures::ReadAhead>([this](cues::TPendingCue& cue) { return ReadFromFilm(cue); },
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
    film.begun = true;
    int errors = 0;
    // A reading given up as the film closes ends the track: the rest is read by nobody.
    while (!film.closing) {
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
        const std::optional<int64_t> divXMs =
            film.decoder->codec_id == AV_CODEC_ID_XSUB ? DivXShownMs(*film.packet) : std::nullopt;
        AVSubtitle subtitle{};
        int decoded = 0;
        if (avcodec_decode_subtitle2(film.decoder, &subtitle, &decoded, film.packet) < 0 || !decoded)
            continue;
        const std::string text = film.text(subtitle, *film.decoder);
        const int64_t pts = subtitle.pts;
        const uint32_t shownAfterMs = subtitle.start_display_time;
        const uint32_t goneAfterMs = subtitle.end_display_time;
        avsubtitle_free(&subtitle);
        if (pts == AV_NOPTS_VALUE)
            continue;
        film.lastReadUs = pts;
        const int64_t shownUs = divXMs ? film.startUs + *divXMs * 1000 : pts + int64_t{shownAfterMs} * 1000;
        // A subtitle that says nothing (an empty event, one that clears the screen) is no cue.
        if (text.empty()) {
            film.shownText.clear();
            continue;
        }
        if (film.pictures) {
            const bool same = text == film.shownText && shownUs < film.shownUntilUs;
            film.shownText = text;
            // Without an end of its own a picture stays until one that clears the screen.
            film.shownUntilUs = goneAfterMs > shownAfterMs && goneAfterMs != UINT32_MAX
                                    ? shownUs + int64_t{goneAfterMs - shownAfterMs} * 1000
                                    : std::numeric_limits<int64_t>::max();
            if (same)
                continue;
        }
        cue.DueTime = ClampedMs((shownUs - film.startUs) / 1000);
        cue.Text = text;
        return true;
    }
    return false;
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
    film.shownText.clear();
}

} // namespace films
