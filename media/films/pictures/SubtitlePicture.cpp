#include "media/films/pictures/SubtitlePicture.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace films::pictures {

namespace {

// Below this a pixel is the edge of an outline or anti-aliasing, not text.
constexpr uint8_t kInkThreshold = 48;
// Recognition reads lines best from about this many pixels high; DVD and DVB lines are often
// half of it.
constexpr int kWantedLineHeight = 48;
constexpr double kMostScale = 4.0;
// Past this a picture costs more memory and recognition time than any subtitle needs (a line
// across a 4K frame has under two million pixels): a damaged subtitle may declare one of many
// thin lines, which is scaled up no further, or a picture of thousands of pixels each way,
// noise to recognition, which took minutes to read; it is scaled down to it.
constexpr double kMostPixels = 4'000'000;
constexpr int kMargin = 12;

struct Box {
    int Left = 0, Top = 0, Right = 0, Bottom = 0; // right and bottom exclusive
    bool Empty() const { return Right <= Left || Bottom <= Top; }
};

// Light given by one palette entry; the palette is 32-bit ARGB in the machine's byte order.
uint8_t LightOf(uint32_t argb)
{
    const unsigned a = argb >> 24, r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
    const unsigned luma = (299 * r + 587 * g + 114 * b) / 1000;
    return static_cast<uint8_t>(luma * a / 255);
}

bool HasPixels(const AVSubtitleRect& rect)
{
    return rect.type == SUBTITLE_BITMAP && rect.w > 0 && rect.h > 0 && rect.data[0] && rect.data[1];
}

// The part of the rectangle that lies on the frame, all of it when the frame is unknown: a
// damaged subtitle may place a rectangle far off the picture, where nobody sees it.
Box ShownPart(const AVSubtitleRect& rect, FrameSize frame)
{
    const bool known = frame.Width > 0 && frame.Height > 0;
    const int64_t right = int64_t{rect.x} + rect.w, bottom = int64_t{rect.y} + rect.h;
    const int64_t most = std::numeric_limits<int>::max();
    return {std::max(rect.x, known ? 0 : rect.x), std::max(rect.y, known ? 0 : rect.y),
            static_cast<int>(std::min(right, known ? frame.Width : most)),
            static_cast<int>(std::min(bottom, known ? frame.Height : most))};
}

// The light of that part of the rectangle.
GreyPicture LightOf(const AVSubtitleRect& rect, const Box& part)
{
    GreyPicture light;
    light.Width = part.Right - part.Left;
    light.Height = part.Bottom - part.Top;
    light.Pixels.resize(static_cast<size_t>(light.Width) * light.Height);
    const auto* palette = reinterpret_cast<const uint32_t*>(rect.data[1]);
    const int colours = std::clamp(rect.nb_colors, 0, 256);
    for (int y = 0; y < light.Height; ++y) {
        const uint8_t* row = rect.data[0] + static_cast<ptrdiff_t>(part.Top - rect.y + y) * rect.linesize[0] +
                             (part.Left - rect.x);
        uint8_t* out = &light.Pixels[static_cast<size_t>(y) * light.Width];
        for (int x = 0; x < light.Width; ++x)
            out[x] = row[x] < colours ? LightOf(palette[row[x]]) : 0;
    }
    return light;
}

// The palette entry of the text: of the colours that show, the one whose pixels lie least often
// beside a transparent one, as a letter's fill lies inside its outline.
int TextColour(const AVSubtitleRect& rect, const Box& part)
{
    const auto* palette = reinterpret_cast<const uint32_t*>(rect.data[1]);
    const int colours = std::clamp(rect.nb_colors, 0, 256);
    const auto shows = [&](int x, int y) {
        const uint8_t index = rect.data[0][static_cast<ptrdiff_t>(y - rect.y) * rect.linesize[0] + (x - rect.x)];
        return index < colours && (palette[index] >> 24) != 0;
    };
    std::vector<int64_t> pixels(static_cast<size_t>(colours)), atTheGround(static_cast<size_t>(colours));
    for (int y = part.Top; y < part.Bottom; ++y)
        for (int x = part.Left; x < part.Right; ++x) {
            if (!shows(x, y))
                continue;
            const uint8_t index = rect.data[0][static_cast<ptrdiff_t>(y - rect.y) * rect.linesize[0] + (x - rect.x)];
            ++pixels[index];
            const bool edge = x == part.Left || y == part.Top || x + 1 == part.Right || y + 1 == part.Bottom ||
                              !shows(x - 1, y) || !shows(x + 1, y) || !shows(x, y - 1) || !shows(x, y + 1);
            atTheGround[index] += edge;
        }
    int text = -1;
    for (int i = 0; i < colours; ++i)
        if (pixels[i] > 0 && (text < 0 || atTheGround[i] * pixels[text] < atTheGround[text] * pixels[i]))
            text = i;
    return text;
}

// The light of that part with the text's colour alone lit.
GreyPicture TextColourLit(const AVSubtitleRect& rect, const Box& part)
{
    GreyPicture light;
    light.Width = part.Right - part.Left;
    light.Height = part.Bottom - part.Top;
    light.Pixels.resize(static_cast<size_t>(light.Width) * light.Height);
    const int text = TextColour(rect, part);
    for (int y = 0; y < light.Height; ++y) {
        const uint8_t* row = rect.data[0] + static_cast<ptrdiff_t>(part.Top - rect.y + y) * rect.linesize[0] +
                             (part.Left - rect.x);
        for (int x = 0; x < light.Width; ++x)
            light.Pixels[static_cast<size_t>(y) * light.Width + x] = row[x] == text ? 255 : 0;
    }
    return light;
}

struct Shown {
    const AVSubtitleRect* Rect;
    Box Part;
};

// The rectangles' shown parts in reading order: rows from the top, each row from the left; a
// rectangle that begins above the bottom of the row before it belongs to that row.
std::vector<Shown> InReadingOrder(const AVSubtitle& subtitle, FrameSize frame)
{
    std::vector<Shown> shown;
    for (unsigned i = 0; i < subtitle.num_rects; ++i) {
        const AVSubtitleRect& rect = *subtitle.rects[i];
        if (!HasPixels(rect))
            continue;
        const Box part = ShownPart(rect, frame);
        if (!part.Empty())
            shown.push_back({&rect, part});
    }
    std::stable_sort(shown.begin(), shown.end(),
                     [](const Shown& a, const Shown& b) { return a.Part.Top < b.Part.Top; });
    for (auto row = shown.begin(); row != shown.end();) {
        auto end = row + 1;
        for (int bottom = row->Part.Bottom; end != shown.end() && end->Part.Top < bottom; ++end)
            bottom = std::max(bottom, end->Part.Bottom);
        std::stable_sort(row, end, [](const Shown& a, const Shown& b) { return a.Part.Left < b.Part.Left; });
        row = end;
    }
    return shown;
}

Box InkBox(const GreyPicture& light)
{
    Box box{light.Width, light.Height, 0, 0};
    for (int y = 0; y < light.Height; ++y)
        for (int x = 0; x < light.Width; ++x)
            if (light.Pixels[static_cast<size_t>(y) * light.Width + x] >= kInkThreshold) {
                box.Left = std::min(box.Left, x);
                box.Right = std::max(box.Right, x + 1);
                box.Top = std::min(box.Top, y);
                box.Bottom = std::max(box.Bottom, y + 1);
            }
    return box;
}

// The height of the tallest band of rows with ink in the box: one line of text.
int TallestLine(const GreyPicture& light, const Box& box)
{
    int tallest = 0, run = 0;
    for (int y = box.Top; y < box.Bottom; ++y) {
        const uint8_t* row = &light.Pixels[static_cast<size_t>(y) * light.Width];
        const bool ink = std::any_of(row + box.Left, row + box.Right,
                                     [](uint8_t v) { return v >= kInkThreshold; });
        run = ink ? run + 1 : 0;
        tallest = std::max(tallest, run);
    }
    return tallest;
}

// The box's light scaled by 'scale' (bilinear), inverted, in a white margin.
GreyPicture InvertedWithMargin(const GreyPicture& light, const Box& box, double scale)
{
    const int w = box.Right - box.Left, h = box.Bottom - box.Top;
    const int sw = std::max(1, static_cast<int>(std::lround(w * scale)));
    const int sh = std::max(1, static_cast<int>(std::lround(h * scale)));
    GreyPicture out;
    out.Width = sw + 2 * kMargin;
    out.Height = sh + 2 * kMargin;
    out.Pixels.assign(static_cast<size_t>(out.Width) * out.Height, 255);
    auto at = [&](int x, int y) -> double {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return light.Pixels[static_cast<size_t>(box.Top + y) * light.Width + box.Left + x];
    };
    for (int y = 0; y < sh; ++y) {
        const double fy = (y + 0.5) / scale - 0.5;
        const int y0 = static_cast<int>(std::floor(fy));
        const double dy = fy - y0;
        for (int x = 0; x < sw; ++x) {
            const double fx = (x + 0.5) / scale - 0.5;
            const int x0 = static_cast<int>(std::floor(fx));
            const double dx = fx - x0;
            const double v = (at(x0, y0) * (1 - dx) + at(x0 + 1, y0) * dx) * (1 - dy) +
                             (at(x0, y0 + 1) * (1 - dx) + at(x0 + 1, y0 + 1) * dx) * dy;
            out.Pixels[static_cast<size_t>(y + kMargin) * out.Width + x + kMargin] =
                static_cast<uint8_t>(255 - std::clamp(std::lround(v), 0L, 255L));
        }
    }
    return out;
}

// One rectangle's light made ready: cropped to its ink, scaled to the line height recognition
// reads well within the bound, inverted.
GreyPicture ReadyForRecognition(const GreyPicture& light)
{
    const Box box = InkBox(light);
    if (box.Empty())
        return {};
    const int line = TallestLine(light, box);
    const double area = double(box.Right - box.Left) * (box.Bottom - box.Top);
    const double scale = std::min(
        line >= kWantedLineHeight ? 1.0 : std::min(kMostScale, double(kWantedLineHeight) / line),
        std::sqrt(kMostPixels / area));
    return InvertedWithMargin(light, box, scale);
}

} // namespace

std::vector<GreyPicture> PicturesForRecognition(const AVSubtitle& subtitle, FrameSize frame, bool paletteGuessed)
{
    std::vector<GreyPicture> pictures;
    for (const Shown& shown : InReadingOrder(subtitle, frame)) {
        GreyPicture picture = ReadyForRecognition(paletteGuessed ? TextColourLit(*shown.Rect, shown.Part)
                                                                 : LightOf(*shown.Rect, shown.Part));
        if (!picture.Empty())
            pictures.push_back(std::move(picture));
    }
    return pictures;
}

} // namespace films::pictures
