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
};

// Writes the film; fails the calling test (QVERIFY-style) through the returned false.
bool WritePictureSubtitleFilm(const std::string& path, const std::vector<PictureLine>& lines,
                              const PictureTrackFormat& format);

// The same track in a film a player plays: 'seconds' of ffmpeg's test picture, no sound.
bool WritePlayablePictureSubtitleFilm(const std::string& path, const std::vector<PictureLine>& lines,
                                      const PictureTrackFormat& format, int seconds);

// The lines of a SubRip text, in order.
std::vector<PictureLine> SubRipLines(const std::string& subRip);

// Edits between the recognised and the original text over the original's length, counted in
// characters (not bytes).
double CharacterErrorRate(const std::string& original, const std::string& recognised);

} // namespace testsupport
