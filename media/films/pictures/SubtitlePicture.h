// One picture subtitle (DVD, Blu-ray or DVB) made ready for text recognition.
#pragma once

#include <cstdint>
#include <vector>

struct AVSubtitle;

namespace films::pictures {

// 8-bit grey, one byte a pixel, rows without padding; 0 is black.
struct GreyPicture {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Pixels;

    bool Empty() const { return Width == 0 || Height == 0; }
};

// The size of the picture a subtitle is shown on, as its decoder knows it; 0 when unknown.
struct FrameSize {
    int Width = 0;
    int Height = 0;
};

// Each bitmap rectangle of a decoded subtitle, as far as it lies on the frame, made a picture
// of its own: each palette entry turned into how much light it gives (brightness times
// opacity), then inverted so the text reads dark on white the way recognition expects; cropped
// to the text with a white margin, scaled up when its lines are smaller than recognition reads
// well and down when it is larger than any subtitle needs. In reading order: rows from the
// top, a row from the left. None when no pixel shows: a clear event, or a subtitle of text
// rectangles only.
// A palette the decoder made up (a DVD track whose film names none) says nothing of which
// colour is the text: then the colour the others enclose, touching the transparent ground
// least, is taken for the text and gives all the light.
std::vector<GreyPicture> PicturesForRecognition(const AVSubtitle& subtitle, FrameSize frame,
                                                bool paletteGuessed = false);

} // namespace films::pictures
