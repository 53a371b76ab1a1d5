// Films with a picture subtitle track, made in the test: each line drawn as a subtitle is on a
// disc or in a broadcast (white letters, a dark outline, a transparent ground) and encoded with
// FFmpeg's own DVD or DVB subtitle encoder into a Matroska file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct PictureLine {
    int32_t Start = 0; // ms
    int32_t End = 0;   // ms
    std::string Text;  // UTF-8; "\n" breaks the line
};

struct PictureTrackFormat {
    std::string Codec = "dvdsub"; // or "dvbsub"
    std::string Language = "cze"; // the track's tag; "" for none
    int LetterHeight = 26;        // the font's pixel size
    bool Palette = true;          // false: the track's description names no DVD palette
};

// Writes the film; fails the calling test (QVERIFY-style) through the returned false.
bool WritePictureSubtitleFilm(const std::string& path, const std::vector<PictureLine>& lines,
                              const PictureTrackFormat& format);

// The track as a DVD's picture subtitles apart from the film, as users extract them: the index
// (.idx, "# VobSub index file") and the MPEG program stream of its pictures (.sub), FFmpeg's
// own DVD subtitles moved into it unchanged.
bool WriteDvdSubtitleFiles(const std::string& index, const std::string& pictures,
                           const std::vector<PictureLine>& lines, const PictureTrackFormat& format);

// The lines as a Blu-ray's picture subtitles (PGS) apart from the film, as users extract them
// (.sup), written here segment by segment: FFmpeg has no encoder of them. Each line is shown,
// then sent again 'fadeSteps' times 100 ms apart in fainter colours (a disc's fade, which
// changes only the palette), and cleared at its end.
bool WriteBluRaySubtitleFile(const std::string& path, const std::vector<PictureLine>& lines, int fadeSteps = 0);

// The same track in a film a player plays: 'seconds' of ffmpeg's test picture, no sound.
bool WritePlayablePictureSubtitleFilm(const std::string& path, const std::vector<PictureLine>& lines,
                                      const PictureTrackFormat& format, int seconds);

// One rectangle of a subtitle put where the test wants it, its top left corner at X, Y: a line
// drawn as the films above draw it, or, with no text, a block of that size, white or of white
// and transparent dots at random (the same each time).
struct PictureRegion {
    std::string Text;
    int X = 0;
    int Y = 0;
    int Width = 16;
    int Height = 16;
    bool Dots = false;
};

// A subtitle of eight blocks of dots over the broadcast's frame, each recognised apart: many
// times longer than a tick takes, and read as nothing.
std::vector<PictureRegion> DotsOverTheFrame();

// A film of DVB subtitles each made of such rectangles, in that order, shown from 'starts[i]'
// ms for half a second; the broadcast's frame is 720 x 576.
bool WritePictureRegionsFilm(const std::string& path, const std::vector<int32_t>& starts,
                             const std::vector<std::vector<PictureRegion>>& subtitles);

// The lines of a SubRip text, in order.
std::vector<PictureLine> SubRipLines(const std::string& subRip);

// Edits between the recognised and the original text over the original's length, counted in
// characters (not bytes).
double CharacterErrorRate(const std::string& original, const std::string& recognised);

} // namespace testsupport
