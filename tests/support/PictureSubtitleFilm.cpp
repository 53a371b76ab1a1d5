/*
 * Turns lines of text into a film with bitmap subtitles and measures how well text read back from
 * it matches. Each line is painted with Qt, cut to its visible part and reduced to indices into a
 * palette of four colours, then encoded and written as a packet at its start time. The playable
 * variant writes such a track first and has the ffmpeg program join it to a generated picture.
 * SubRipLines supplies lines to draw from SubRip text, and CharacterErrorRate compares two texts.
 */
#include "PictureSubtitleFilm.h"

#include "cues/SubtitleFormats.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtTest>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <sstream>

namespace testsupport {

namespace {

constexpr int kScreenWidth = 720;
constexpr int kScreenHeight = 576;
// Transparent, the letters, their outline, and the grey of the outline's soft edge.
constexpr uint32_t kPalette[4] = {0x00000000u, 0xffffffffu, 0xff101010u, 0xff808080u};

// The line drawn where a subtitle shows, and the palette index of every pixel in the part
// that is not transparent.
struct Drawn {
    // X and Y place the cut-out part on the whole screen; a Width of 0 means that nothing visible
    // was drawn.
    int X = 0, Y = 0, Width = 0, Height = 0;
    std::vector<uint8_t> Indices;
};

Drawn Draw(const QString& text, int letterHeight)
{
    QImage image(kScreenWidth, kScreenHeight, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QFont font("DejaVu Sans");
    font.setPixelSize(letterHeight);
    font.setBold(true);
    QPainterPath path;
    const QStringList lines = text.split('\n');
    const QFontMetrics metrics(font);
    // The last line's baseline sits 40 pixels above the bottom and earlier lines stack upwards:
    // two lines with a spacing of 30 get baselines 506 and 536.
    int baseline = kScreenHeight - 40 - (int(lines.size()) - 1) * metrics.lineSpacing();
    for (const QString& line : lines) {
        path.addText((kScreenWidth - metrics.horizontalAdvance(line)) / 2.0, baseline, font, line);
        baseline += metrics.lineSpacing();
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is stroked first because the white fill must cover its inner half; of the 4
    // pixel pen about 2 stay visible around each letter.
    painter.strokePath(path, QPen(QColor(16, 16, 16), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(path, Qt::white);
    painter.end();

    // The bounds start inside out so that the first visible pixel sets all four. Right and bottom
    // are exclusive, hence the + 1. The alpha limit of 96 is the one used for index 0 below, so
    // the box holds every pixel that gets a colour.
    int left = kScreenWidth, top = kScreenHeight, right = 0, bottom = 0;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            if (qAlpha(image.pixel(x, y)) >= 96) {
                left = std::min(left, x), right = std::max(right, x + 1);
                top = std::min(top, y), bottom = std::max(bottom, y + 1);
            }
    Drawn drawn;
    // Blank text leaves right at 0 and left at 720.
    if (right <= left)
        return drawn;
    // DVD subtitles start rows on even lines.
    top &= ~1;
    // The height is taken after top was rounded down, so the added row is included: top 501 and
    // bottom 540 become top 500 and height 40.
    drawn.X = left, drawn.Y = top, drawn.Width = right - left, drawn.Height = bottom - top;
    drawn.Indices.resize(size_t(drawn.Width) * drawn.Height);
    for (int y = 0; y < drawn.Height; ++y)
        for (int x = 0; x < drawn.Width; ++x) {
            const QRgb pixel = image.pixel(left + x, top + y);
            // The format is not premultiplied, so grey is the colour itself, not darkened by
            // transparency: white is 255 and gets index 1, the outline is 16 and gets 2, and a
            // blend around 128 gets 3.
            const int grey = qGray(pixel);
            drawn.Indices[size_t(y) * drawn.Width + x] =
                qAlpha(pixel) < 96 ? 0 : grey > 170 ? 1 : grey < 85 ? 2 : 3;
        }
    return drawn;
}

// One subtitle encoded, or a clear event with no rectangle.
bool Encode(AVCodecContext* encoder, const Drawn* drawn, int32_t duration, std::vector<uint8_t>& out)
{
    // The subtitle, its rectangle and the palette live on this stack frame and point into drawn,
    // so they serve for this one encoder call only. Zeroed fields make an event without rectangles
    // when drawn is null.
    AVSubtitle subtitle{};
    AVSubtitleRect rect{};
    AVSubtitleRect* rects[1] = {&rect};
    // A copy, because the rectangle's data pointers are not const.
    uint32_t palette[4];
    std::copy(std::begin(kPalette), std::end(kPalette), palette);
    // Counted in milliseconds from the subtitle's own start, not from the film's.
    subtitle.end_display_time = static_cast<uint32_t>(duration);
    if (drawn) {
        rect.type = SUBTITLE_BITMAP;
        rect.x = drawn->X, rect.y = drawn->Y, rect.w = drawn->Width, rect.h = drawn->Height;
        rect.nb_colors = 4;
        rect.data[0] = const_cast<uint8_t*>(drawn->Indices.data());
        rect.linesize[0] = drawn->Width;
        rect.data[1] = reinterpret_cast<uint8_t*>(palette);
        rect.linesize[1] = 4 * 4;
        subtitle.num_rects = 1;
        subtitle.rects = rects;
    }
    // The encoder needs its room in advance: 1 MiB is offered and then cut to the size it reports.
    out.assign(1 << 20, 0);
    const int size = avcodec_encode_subtitle(encoder, out.data(), int(out.size()), &subtitle);
    if (size < 0)
        return false;
    out.resize(size_t(size));
    return true;
}

bool WritePacket(AVFormatContext* film, AVStream* stream, const std::vector<uint8_t>& bytes,
                 int32_t start, int32_t duration)
{
    AVPacket* packet = av_packet_alloc();
    if (!packet || av_new_packet(packet, int(bytes.size())) < 0) {
        av_packet_free(&packet);
        return false;
    }
    std::copy(bytes.begin(), bytes.end(), packet->data);
    packet->stream_index = stream->index;
    // Writing the header may change the stream's time base, so milliseconds are converted here to
    // whatever it is now: 1500 ms stays 1500 at 1/1000 but would be 135000 at 1/90000.
    packet->pts = packet->dts = av_rescale_q(start, AVRational{1, 1000}, stream->time_base);
    packet->duration = av_rescale_q(duration, AVRational{1, 1000}, stream->time_base);
    packet->flags |= AV_PKT_FLAG_KEY;
    // This call takes over the packet's data even when it fails, so the free below releases only
    // the emptied packet.
    const bool written = av_interleaved_write_frame(film, packet) >= 0;
    av_packet_free(&packet);
    return written;
}

} // namespace

bool WritePictureSubtitleFilm(const std::string& path, const std::vector<PictureLine>& lines,
                              const PictureTrackFormat& format)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(format.Codec.c_str());
    AVCodecContext* encoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVFormatContext* film = nullptr;
    bool ok = encoder && avformat_alloc_output_context2(&film, nullptr, "matroska", path.c_str()) >= 0;
    AVStream* stream = ok ? avformat_new_stream(film, nullptr) : nullptr;
    if (stream) {
        encoder->width = kScreenWidth;
        encoder->height = kScreenHeight;
        encoder->time_base = AVRational{1, 1000};
        // The parameters are copied after the encoder is opened, so that extra data it creates on
        // opening reaches the track's header.
        ok = avcodec_open2(encoder, codec, nullptr) >= 0 &&
             avcodec_parameters_from_context(stream->codecpar, encoder) >= 0;
        stream->time_base = AVRational{1, 1000};
        if (!format.Language.empty())
            av_dict_set(&stream->metadata, "language", format.Language.c_str(), 0);
        ok = ok && avio_open(&film->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
             avformat_write_header(film, nullptr) >= 0;
    } else {
        ok = false;
    }
    // DVB subtitles stay until a clear event takes them away; DVD ones carry their own end.
    const bool clears = format.Codec == "dvbsub";
    std::vector<uint8_t> bytes;
    for (const PictureLine& line : lines) {
        if (!ok)
            break;
        const Drawn drawn = Draw(QString::fromStdString(line.Text), format.LetterHeight);
        const int32_t duration = line.End - line.Start;
        // A line from 1000 to 3500 ms gives a packet at 1000 lasting 2500; with dvbsub an empty
        // event follows at 3500.
        ok = Encode(encoder, &drawn, duration, bytes) && WritePacket(film, stream, bytes, line.Start, duration);
        if (ok && clears)
            ok = Encode(encoder, nullptr, 0, bytes) && WritePacket(film, stream, bytes, line.End, 0);
    }
    if (film && film->pb) {
        ok = av_write_trailer(film) >= 0 && ok;
        avio_closep(&film->pb);
    }
    avformat_free_context(film);
    avcodec_free_context(&encoder);
    return ok;
}

bool WritePlayablePictureSubtitleFilm(const std::string& path, const std::vector<PictureLine>& lines,
                                      const PictureTrackFormat& format, int seconds)
{
    const std::string track = path + ".track.mkv";
    if (!WritePictureSubtitleFilm(track, lines, format))
        return false;
    // The subtitle track is copied, not encoded again, so its bitmaps stay as drawn. At 25 frames
    // a second, "-g 25" puts key frames at most a second apart.
    const QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i",
                           QStringLiteral("testsrc=duration=%1:size=160x120:rate=25").arg(seconds),
                           "-i", QString::fromStdString(track), "-map", "0:v", "-map", "1",
                           "-c:v", "mpeg4", "-g", "25", "-c:s", "copy", QString::fromStdString(path)};
    // execute gives a negative number when ffmpeg cannot start or crashes, so those count as
    // failure too.
    const bool made = QProcess::execute(QStringLiteral("ffmpeg"), args) == 0;
    QFile::remove(QString::fromStdString(track));
    return made;
}

std::vector<PictureLine> SubRipLines(const std::string& subRip)
{
    std::vector<PictureLine> lines;
    std::istringstream in(subRip);
    std::string row;
    // Points at the cue whose text is being gathered, and is null between cues, which is how the
    // number row above a time line is dropped. It points into lines, so it is set anew after each
    // push_back, which may move the elements.
    PictureLine* current = nullptr;
    while (std::getline(in, row)) {
        if (!row.empty() && row.back() == '\r')
            row.pop_back();
        if (cues::IsCueTimeLine(row)) {
            // Only the part up to the first space after the arrow is parsed, so position settings
            // behind the end time are ignored. A time that cannot be parsed becomes 0.
            const QString end = QString::fromStdString(row.substr(row.find("-->") + 3)).trimmed();
            lines.push_back({cues::ParseCueTimeLine(row).value_or(0),
                             cues::ParseCueTimestamp(end.section(' ', 0, 0).toStdString()).value_or(0),
                             {}});
            current = &lines.back();
        } else if (row.empty()) {
            current = nullptr;
        } else if (current) {
            const std::string text = cues::PlainCueText(row);
            current->Text += (current->Text.empty() ? "" : "\n") + text;
        }
    }
    return lines;
}

// Computes the Levenshtein distance, keeping two rows of the table. "kočka" read as "kocka" is 1
// edit over 5 characters, 0.2. The result can exceed 1: "a" read as "abc" gives 2.0.
double CharacterErrorRate(const std::string& original, const std::string& recognised)
{
    const QList<uint> a = QString::fromStdString(original).toUcs4();
    const QList<uint> b = QString::fromStdString(recognised).toUcs4();
    // An empty original has no length to divide by, so any recognised text counts as a full error.
    if (a.isEmpty())
        return b.isEmpty() ? 0.0 : 1.0;
    std::vector<qsizetype> previous(size_t(b.size()) + 1), row(size_t(b.size()) + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        previous[size_t(j)] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j)
            row[size_t(j)] = std::min({previous[size_t(j)] + 1, row[size_t(j) - 1] + 1,
                                       previous[size_t(j) - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        // After the swap previous holds the row just finished, which is why the result is read
        // from it.
        std::swap(previous, row);
    }
    return double(previous[size_t(b.size())]) / double(a.size());
}

} // namespace testsupport
