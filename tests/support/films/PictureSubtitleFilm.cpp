/*
 * Makes picture subtitles for tests from lines of text or plain blocks. Draw and Region turn these
 * into bitmaps of four palette indices; TrackWriter encodes them with FFmpeg into a Matroska
 * track, while AddDisplaySet builds a PGS stream byte by byte. The DVD file pair and the playable
 * film both start from a track made by WritePictureSubtitleFilm, kept in a temporary file beside
 * the result. SubRipLines supplies lines from SubRip text, and CharacterErrorRate measures how far
 * recognised text is from its original.
 */
#include "support/films/PictureSubtitleFilm.h"

#include "support/films/TestFilms.h"

#include "cues/SubtitleFormats.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QStringList>
#include <QtTest>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <random>
#include <sstream>

namespace testsupport {

namespace {

// The frame that positions refer to; the encoder and the PGS composition are told the same size.
constexpr int kScreenWidth = 720;
constexpr int kScreenHeight = 576;
// Transparent, the letters, their outline, and the grey of the outline's soft edge.
constexpr uint32_t kPalette[4] = {0x00000000u, 0xffffffffu, 0xff101010u, 0xff808080u};

// The line drawn where a subtitle shows, and the palette index of every pixel in the part
// that is not transparent.
struct Drawn {
    int X = 0, Y = 0, Width = 0, Height = 0;
    // Row after row without padding, Width bytes to a row, with values from 0 to 3 that index
    // kPalette.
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
    // The last line's baseline lies 40 pixels above the bottom and earlier lines stack upwards:
    // with a spacing of 30, two lines get 506 and 536.
    int baseline = kScreenHeight - 40 - (int(lines.size()) - 1) * metrics.lineSpacing();
    for (const QString& line : lines) {
        path.addText((kScreenWidth - metrics.horizontalAdvance(line)) / 2.0, baseline, font, line);
        baseline += metrics.lineSpacing();
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the letters' edge, so half its width falls inside them. Filling
    // afterwards covers that half and leaves about 2 pixels of outline around white letters.
    painter.strokePath(path, QPen(QColor(16, 16, 16), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(path, Qt::white);
    painter.end();

    // Starts inside out, so the first visible pixel sets all four sides; right and bottom lie one
    // past the last visible pixel. The limit of 96 is also the one that makes a pixel transparent
    // below, so nothing that gets a colour falls outside the box.
    int left = kScreenWidth, top = kScreenHeight, right = 0, bottom = 0;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            if (qAlpha(image.pixel(x, y)) >= 96) {
                left = std::min(left, x), right = std::max(right, x + 1);
                top = std::min(top, y), bottom = std::max(bottom, y + 1);
            }
    // Text that leaves no visible pixel, such as a blank line, gives a drawing of no size.
    Drawn drawn;
    if (right <= left)
        return drawn;
    // DVD subtitles start rows on even lines.
    top &= ~1;
    // The height is taken after the top was rounded down, so an odd top of 471 becomes 470 and the
    // box gains a row instead of losing its last one.
    drawn.X = left, drawn.Y = top, drawn.Width = right - left, drawn.Height = bottom - top;
    drawn.Indices.resize(size_t(drawn.Width) * drawn.Height);
    for (int y = 0; y < drawn.Height; ++y)
        for (int x = 0; x < drawn.Width; ++x) {
            const QRgb pixel = image.pixel(left + x, top + y);
            // Sorted by brightness: white letters (255) become 1, the outline (16) becomes 2, and
            // the blend between them, from 85 to 170, becomes 3.
            const int grey = qGray(pixel);
            drawn.Indices[size_t(y) * drawn.Width + x] =
                qAlpha(pixel) < 96 ? 0 : grey > 170 ? 1 : grey < 85 ? 2 : 3;
        }
    return drawn;
}

// The rectangle of a region: its line drawn and moved there, or its block.
Drawn Region(const PictureRegion& region)
{
    Drawn drawn;
    if (!region.Text.empty()) {
        drawn = Draw(QString::fromStdString(region.Text), 26);
    } else {
        drawn.Width = region.Width, drawn.Height = region.Height;
        drawn.Indices.assign(size_t(drawn.Width) * drawn.Height, 1);
        // The fixed seed gives the same dots on each run. Random dots leave mostly very short
        // runs, so run-length coding can hardly shrink them and the encoded subtitle gets large.
        std::mt19937 dots(28);
        if (region.Dots)
            for (uint8_t& index : drawn.Indices)
                index = uint8_t(dots() & 1);
    }
    // Replaces the place that Draw chose; the text's size remains that of its visible part.
    drawn.X = region.X, drawn.Y = region.Y;
    return drawn;
}

// One subtitle of those rectangles encoded; none make a clear event.
bool Encode(AVCodecContext* encoder, const std::vector<Drawn>& drawn, int32_t duration, std::vector<uint8_t>& out)
{
    AVSubtitle subtitle{};
    // Sized once at the start, so the pointers collected below stay valid.
    std::vector<AVSubtitleRect> rects(drawn.size());
    std::vector<AVSubtitleRect*> pointers;
    uint32_t palette[4];
    // The rectangles take pointers to writable data, so they get a copy of the constant palette.
    std::copy(std::begin(kPalette), std::end(kPalette), palette);
    // Milliseconds counted from the packet's own time, not from the film's start.
    subtitle.end_display_time = static_cast<uint32_t>(duration);
    for (size_t i = 0; i < drawn.size(); ++i) {
        AVSubtitleRect& rect = rects[i];
        rect.type = SUBTITLE_BITMAP;
        rect.x = drawn[i].X, rect.y = drawn[i].Y, rect.w = drawn[i].Width, rect.h = drawn[i].Height;
        rect.nb_colors = 4;
        rect.data[0] = const_cast<uint8_t*>(drawn[i].Indices.data());
        rect.linesize[0] = drawn[i].Width;
        rect.data[1] = reinterpret_cast<uint8_t*>(palette);
        rect.linesize[1] = 4 * 4;
        pointers.push_back(&rect);
    }
    subtitle.num_rects = unsigned(pointers.size());
    subtitle.rects = pointers.empty() ? nullptr : pointers.data();
    size_t pixels = 0;
    for (const Drawn& d : drawn)
        pixels += d.Indices.size();
    // Room that grows with the pixels, since dots hardly compress: a block of 360 by 144 adds
    // 103680 bytes to the fixed mebibyte. The buffer is cut to the encoded size afterwards.
    out.assign((1 << 20) + 2 * pixels, 0);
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
    // The muxer may choose another time base when it writes the header, so the milliseconds are
    // converted to whatever the stream has now.
    packet->pts = packet->dts = av_rescale_q(start, AVRational{1, 1000}, stream->time_base);
    packet->duration = av_rescale_q(duration, AVRational{1, 1000}, stream->time_base);
    packet->flags |= AV_PKT_FLAG_KEY;
    // The call takes over the packet's data even when it fails, so what is freed after it is the
    // emptied packet itself.
    const bool written = av_interleaved_write_frame(film, packet) >= 0;
    av_packet_free(&packet);
    return written;
}

} // namespace

namespace {

// A Matroska film of one subtitle track being written with FFmpeg's own encoder.
class TrackWriter {
public:
    // Opens encoder and file and writes the header. A failure is remembered in ok_ instead of
    // being reported here: Write then does nothing and Finish returns false, so callers need to
    // check just those two.
    TrackWriter(const std::string& path, const std::string& codecName, const std::string& language,
                bool palette = true)
    {
        const AVCodec* codec = avcodec_find_encoder_by_name(codecName.c_str());
        encoder_ = codec ? avcodec_alloc_context3(codec) : nullptr;
        ok_ = encoder_ && avformat_alloc_output_context2(&film_, nullptr, "matroska", path.c_str()) >= 0;
        stream_ = ok_ ? avformat_new_stream(film_, nullptr) : nullptr;
        if (!stream_) {
            ok_ = false;
            return;
        }
        encoder_->width = kScreenWidth;
        encoder_->height = kScreenHeight;
        encoder_->time_base = AVRational{1, 1000};
        // The parameters are copied after the encoder is opened, because opening is what fills in
        // the track's extra data.
        ok_ = avcodec_open2(encoder_, codec, nullptr) >= 0 &&
              avcodec_parameters_from_context(stream_->codecpar, encoder_) >= 0;
        stream_->time_base = AVRational{1, 1000};
        // Leaves the track without its description, and so without the palette a DVD track keeps
        // there. This has to happen before the header is written.
        if (!palette && stream_->codecpar->extradata) {
            av_freep(&stream_->codecpar->extradata);
            stream_->codecpar->extradata_size = 0;
        }
        if (!language.empty())
            av_dict_set(&stream_->metadata, "language", language.c_str(), 0);
        ok_ = ok_ && avio_open(&film_->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
              avformat_write_header(film_, nullptr) >= 0;
    }
    // Frees the contexts but neither writes the trailer nor closes the file; that is left to
    // Finish, which must be called before the writer goes.
    ~TrackWriter()
    {
        avformat_free_context(film_);
        avcodec_free_context(&encoder_);
    }

    bool Write(const std::vector<Drawn>& drawn, int32_t start, int32_t duration)
    {
        ok_ = ok_ && Encode(encoder_, drawn, duration, bytes_) && WritePacket(film_, stream_, bytes_, start, duration);
        return ok_;
    }
    bool Finish()
    {
        if (film_ && film_->pb) {
            // The trailer is written even after a failed Write, and the earlier failure still
            // decides the result.
            ok_ = av_write_trailer(film_) >= 0 && ok_;
            avio_closep(&film_->pb);
        }
        return ok_;
    }

private:
    AVCodecContext* encoder_ = nullptr;
    AVFormatContext* film_ = nullptr;
    AVStream* stream_ = nullptr;
    std::vector<uint8_t> bytes_;
    bool ok_ = false;
};

} // namespace

bool WritePictureSubtitleFilm(const std::string& path, const std::vector<PictureLine>& lines,
                              const PictureTrackFormat& format)
{
    TrackWriter writer(path, format.Codec, format.Language, format.Palette);
    // DVB subtitles stay until a clear event takes them away; DVD ones carry their own end.
    const bool clears = format.Codec == "dvbsub";
    for (const PictureLine& line : lines) {
        const int32_t duration = line.End - line.Start;
        // For DVB, a line from 1000 to 3000 becomes a picture at 1000 and an empty subtitle at
        // 3000. The first failure ends the loop, and Finish reports it.
        if (!writer.Write({Draw(QString::fromStdString(line.Text), format.LetterHeight)}, line.Start, duration) ||
            (clears && !writer.Write({}, line.End, 0)))
            break;
    }
    return writer.Finish();
}

namespace {

// The size and palette lines of a DVD track's description in the film, as an index holds them.
std::string DvdTrackDescription(const std::string& film)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, film.c_str(), nullptr, nullptr) < 0)
        return {};
    std::string description;
    // The text sits in the track's extra data and is copied before closing frees it. The caller
    // takes an empty result as failure.
    if (format->nb_streams == 1 && format->streams[0]->codecpar->extradata)
        description.assign(reinterpret_cast<const char*>(format->streams[0]->codecpar->extradata),
                           size_t(format->streams[0]->codecpar->extradata_size));
    avformat_close_input(&format);
    return description;
}

// Where in the program stream each subtitle starts: the pack holding each private stream
// packet that carries a time.
std::vector<size_t> SubtitlePacks(const QByteArray& stream)
{
    std::vector<size_t> packs;
    qsizetype pack = -1;
    for (qsizetype i = 0; i + 8 < stream.size(); ++i) {
        if (stream[i] != 0 || stream[i + 1] != 0 || stream[i + 2] != 1)
            continue;
        const auto code = static_cast<unsigned char>(stream[i + 3]);
        // After the bytes 00 00 01, BA starts a pack and BD a private stream packet. The top bit
        // of the packet's eighth byte says that it carries a presentation time; the later packets
        // of a long subtitle lack it and are passed over.
        if (code == 0xBA)
            pack = i;
        else if (code == 0xBD && pack >= 0 && (static_cast<unsigned char>(stream[i + 7]) & 0x80)) {
            packs.push_back(size_t(pack));
            // Forgetting the pack keeps it from being listed twice.
            pack = -1;
        }
    }
    return packs;
}

} // namespace

namespace {

// One segment of a PGS stream: "PG", its presentation time (90 kHz) twice, its type, its data.
class Segments {
public:
    void Add(int32_t ms, uint8_t type, const std::string& data)
    {
        // The clock runs at 90 ticks a millisecond, so 1000 ms becomes 90000.
        const uint32_t pts = uint32_t(ms) * 90;
        bytes_ += "PG";
        for (int twice = 0; twice < 2; ++twice)
            Number(pts, 4, bytes_);
        bytes_ += char(type);
        // The length has two bytes, so a segment's data must stay within 65535 bytes.
        Number(uint32_t(data.size()), 2, bytes_);
        bytes_ += data;
    }
    static void Number(uint32_t value, int size, std::string& out)
    {
        // Highest byte first: 720 in two bytes is 02 D0.
        for (int i = size - 1; i >= 0; --i)
            out += char((value >> (8 * i)) & 0xff);
    }
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// PGS's run lengths: a colour's pixel alone, or 00 and the run's length, its colour after it.
std::string RunLengths(const Drawn& drawn)
{
    std::string out;
    for (int y = 0; y < drawn.Height; ++y) {
        const uint8_t* row = &drawn.Indices[size_t(y) * drawn.Width];
        for (int x = 0; x < drawn.Width;) {
            int run = 1;
            // A run stays within its row and within 16383 pixels, the most that 14 bits can hold.
            while (x + run < drawn.Width && row[x + run] == row[x] && run < 16383)
                ++run;
            const uint8_t colour = row[x];
            // A single transparent pixel cannot take the short form, because a zero byte announces
            // a run.
            if (colour != 0 && run == 1) {
                out += char(colour);
            } else {
                out += '\0';
                // The top bit says that a colour follows, the next that the length takes 14 bits
                // instead of 6. Five pixels of colour 1 are 00 85 01, a hundred are 00 C0 64 01,
                // and 300 transparent ones are 00 41 2C.
                const uint8_t flags = uint8_t((colour ? 0x80 : 0) | (run >= 64 ? 0x40 : 0));
                if (run >= 64) {
                    out += char(flags | (run >> 8));
                    out += char(run & 0xff);
                } else {
                    out += char(flags | run);
                }
                if (colour)
                    out += char(colour);
            }
            x += run;
        }
        // Two zero bytes, a run of no length, end the row.
        out += std::string(2, '\0');
    }
    return out;
}

// Writes what changes at one moment, in the order composition, window, palette, object, end. A
// drawing brings all of them; with paletteOnly the picture sent before stays and just its colours
// change; a null drawing composes no object and so clears the screen.
void AddDisplaySet(Segments& segments, int32_t ms, uint16_t number, const Drawn* drawn, int alpha, bool paletteOnly)
{
    std::string composition, window, palette, object;
    Segments::Number(kScreenWidth, 2, composition);
    Segments::Number(kScreenHeight, 2, composition);
    composition += char(0x10); // 23.976 frames a second
    Segments::Number(number, 2, composition);
    composition += char(drawn && !paletteOnly ? 0x80 : 0x00); // an epoch's start, or a normal case
    composition += char(paletteOnly ? 0x80 : 0x00);
    composition += char(0); // palette 0
    composition += char(drawn ? 1 : 0);
    if (drawn) {
        Segments::Number(0, 2, composition); // object 0
        composition += char(0);              // in window 0
        composition += char(0);              // uncropped
        Segments::Number(uint32_t(drawn->X), 2, composition);
        Segments::Number(uint32_t(drawn->Y), 2, composition);
    }
    segments.Add(ms, 0x16, composition);
    if (!paletteOnly) {
        window += char(1);
        window += char(0);
        // A clearing set has no drawing to take a place from, so its window is a single pixel in
        // the corner.
        Segments::Number(uint32_t(drawn ? drawn->X : 0), 2, window);
        Segments::Number(uint32_t(drawn ? drawn->Y : 0), 2, window);
        Segments::Number(uint32_t(drawn ? drawn->Width : 1), 2, window);
        Segments::Number(uint32_t(drawn ? drawn->Height : 1), 2, window);
        segments.Add(ms, 0x17, window);
    }
    if (drawn) {
        palette += char(0);
        // The low byte of the set's number, so a palette differs in version from the one before
        // it.
        palette += char(number & 0xff); // its version
        for (uint8_t i = 0; i < 4; ++i) {
            // Greys only: the light is Y, the colour differences none.
            const uint32_t argb = kPalette[i];
            palette += char(i);
            // In a grey the three parts are equal, so red alone gives the brightness: 255, 16 or
            // 128 for the visible colours.
            palette += char(qRed(argb));
            palette += char(128);
            palette += char(128);
            // The background stays transparent while letters, outline and soft edge share the
            // given alpha, so a fade dims them together.
            palette += char(i == 0 ? 0 : alpha);
        }
        segments.Add(ms, 0x14, palette);
    }
    if (drawn && !paletteOnly) {
        const std::string lengths = RunLengths(*drawn);
        Segments::Number(0, 2, object);
        object += char(0);
        object += char(0xC0); // the object's first and last part
        // The length counts the four bytes of width and height as well as the runs, and itself
        // takes three bytes.
        Segments::Number(uint32_t(lengths.size() + 4), 3, object);
        Segments::Number(uint32_t(drawn->Width), 2, object);
        Segments::Number(uint32_t(drawn->Height), 2, object);
        object += lengths;
        segments.Add(ms, 0x15, object);
    }
    segments.Add(ms, 0x80, {});
}

} // namespace

bool WriteBluRaySubtitleFile(const std::string& path, const std::vector<PictureLine>& lines, int fadeSteps)
{
    Segments segments;
    uint16_t number = 0;
    for (const PictureLine& line : lines) {
        const Drawn drawn = Draw(QString::fromStdString(line.Text), 26);
        // The number runs on through all lines, fades and clears, so successive sets differ in it.
        AddDisplaySet(segments, line.Start, number++, &drawn, 255, false);
        // Three steps give alphas of 215, 175 and 135 at 100, 200 and 300 ms after the start. More
        // than six steps would take the alpha below zero, and the steps need to fit before the
        // line's end.
        for (int step = 1; step <= fadeSteps; ++step)
            AddDisplaySet(segments, line.Start + 100 * step, number++, &drawn, 255 - 40 * step, true);
        AddDisplaySet(segments, line.End, number++, nullptr, 0, false);
    }
    QFile out(QString::fromStdString(path));
    const std::string& bytes = segments.Bytes();
    return out.open(QIODevice::WriteOnly) && out.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

bool WriteDvdSubtitleFiles(const std::string& index, const std::string& pictures,
                           const std::vector<PictureLine>& lines, const PictureTrackFormat& format)
{
    const std::string track = pictures + ".track.mkv";
    // FFmpeg copies the encoded subtitles unchanged from the Matroska track into a program stream.
    if (!WritePictureSubtitleFilm(track, lines, format) ||
        !RunFfmpeg({"-i", QString::fromStdString(track), "-map", "0", "-c", "copy", "-f", "vob",
                    QString::fromStdString(pictures)}))
        return false;
    // Taken from the Matroska track before it is deleted, as the index needs its size and palette
    // lines.
    const std::string description = DvdTrackDescription(track);
    QFile::remove(QString::fromStdString(track));
    QFile stream(QString::fromStdString(pictures));
    if (description.empty() || !stream.open(QIODevice::ReadOnly))
        return false;
    const std::vector<size_t> packs = SubtitlePacks(stream.readAll());
    // Times and places are paired by position below, so a differing count would point lines at the
    // wrong pictures.
    if (packs.size() != lines.size())
        return false;
    std::string text = "# VobSub index file, v7 (do not modify this line!)\n" + description + "\n";
    if (!format.Language.empty())
        text += "id: " + format.Language + ", index: 0\n";
    for (size_t i = 0; i < lines.size(); ++i) {
        const int32_t ms = lines[i].Start;
        char line[96];
        // The place is in hexadecimal, unlike the time: a line at 3723004 ms in a pack at byte
        // 2048 gives 01:02:03:004 and 000000800.
        std::snprintf(line, sizeof line, "timestamp: %02d:%02d:%02d:%03d, filepos: %09zx\n", ms / 3600'000,
                      ms / 60'000 % 60, ms / 1000 % 60, ms % 1000, packs[i]);
        text += line;
    }
    QFile out(QString::fromStdString(index));
    return out.open(QIODevice::WriteOnly) && out.write(text.data(), qint64(text.size())) == qint64(text.size());
}

std::vector<PictureRegion> DotsOverTheFrame()
{
    std::vector<PictureRegion> dots;
    // Two columns of four rows, eight blocks of 360 by 144 that cover the frame without a gap.
    for (int y = 0; y < kScreenHeight; y += kScreenHeight / 4)
        for (int x = 0; x < kScreenWidth; x += kScreenWidth / 2)
            dots.push_back({"", x, y, kScreenWidth / 2, kScreenHeight / 4, true});
    return dots;
}

bool WritePictureRegionsFilm(const std::string& path, const std::vector<int32_t>& starts,
                             const std::vector<std::vector<PictureRegion>>& subtitles)
{
    TrackWriter writer(path, "dvbsub", "cze");
    // Goes as far as the shorter of the two lists. A subtitle shows for 500 ms and is then
    // cleared, so starts should lie at least that far apart.
    for (size_t i = 0; i < subtitles.size() && i < starts.size(); ++i) {
        std::vector<Drawn> drawn;
        for (const PictureRegion& region : subtitles[i])
            drawn.push_back(Region(region));
        if (!writer.Write(drawn, starts[i], 500) || !writer.Write({}, starts[i] + 500, 0))
            break;
    }
    return writer.Finish();
}

bool WritePlayablePictureSubtitleFilm(const std::string& path, const std::vector<PictureLine>& lines,
                                      const PictureTrackFormat& format, int seconds)
{
    const std::string track = path + ".track.mkv";
    if (!WritePictureSubtitleFilm(track, lines, format))
        return false;
    const QFileInfo film(QString::fromStdString(path));
    TestTrack picture{"mkv", {}, format.Language};
    picture.file = track;
    // An empty name from MakeTestFilm means failure; the temporary track is removed either way.
    const bool made = !MakeTestFilm(film.path(), film.fileName(), seconds, {picture}).isEmpty();
    QFile::remove(QString::fromStdString(track));
    return made;
}

std::vector<PictureLine> SubRipLines(const std::string& subRip)
{
    std::vector<PictureLine> lines;
    std::istringstream in(subRip);
    std::string row;
    PictureLine* current = nullptr;
    while (std::getline(in, row)) {
        if (!row.empty() && row.back() == '\r')
            row.pop_back();
        if (cues::IsCueTimeLine(row)) {
            // Position settings may follow the end time, so just the first word after the arrow is
            // read. A time that cannot be parsed counts as 0.
            const QString end = QString::fromStdString(row.substr(row.find("-->") + 3)).trimmed();
            lines.push_back({cues::ParseCueTimeLine(row).value_or(0),
                             cues::ParseCueTimestamp(end.section(' ', 0, 0).toStdString()).value_or(0),
                             {}});
            // Set anew for each cue, since adding to the vector may move its elements.
            current = &lines.back();
        } else if (row.empty()) {
            // After a blank row text is ignored until the next time line, which keeps the cue
            // numbers out.
            current = nullptr;
        } else if (current) {
            const std::string text = cues::PlainCueText(row);
            current->Text += (current->Text.empty() ? "" : "\n") + text;
        }
    }
    return lines;
}

double CharacterErrorRate(const std::string& original, const std::string& recognised)
{
    // Compared by code point, so a character that takes two UTF-16 units counts as one.
    const QList<uint> a = QString::fromStdString(original).toUcs4();
    const QList<uint> b = QString::fromStdString(recognised).toUcs4();
    // Nothing to divide by: an empty original is matched fully by an empty result and missed fully
    // by anything else.
    if (a.isEmpty())
        return b.isEmpty() ? 0.0 : 1.0;
    std::vector<qsizetype> previous(size_t(b.size()) + 1), row(size_t(b.size()) + 1);
    // Edit distance kept in two rows. Entry j holds the fewest edits from the part of the original
    // read so far to the first j characters recognised; from nothing, that is j insertions.
    for (qsizetype j = 0; j <= b.size(); ++j)
        previous[size_t(j)] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        row[0] = i;
        // The cheapest of dropping a character of the original, adding a recognised one, or
        // pairing the two, which costs nothing when they are equal.
        for (qsizetype j = 1; j <= b.size(); ++j)
            row[size_t(j)] = std::min({previous[size_t(j)] + 1, row[size_t(j) - 1] + 1,
                                       previous[size_t(j) - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        std::swap(previous, row);
    }
    // The last swap left the finished row in previous. One wrong character in four gives 0.25; a
    // much longer recognised text can give more than 1.
    return double(previous[size_t(b.size())]) / double(a.size());
}

} // namespace testsupport
