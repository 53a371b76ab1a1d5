// Small films made with ffmpeg in a test's own folder: a few seconds of test picture, the
// subtitle tracks asked for, and no sound unless asked for. Every test film is made here.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

// Runs ffmpeg on these arguments, telling only its errors and replacing an output that is
// there; true when it made the output.
bool RunFfmpeg(const QStringList& arguments);

// ffmpeg's inputs of a test picture at 25 frames a second and of a steady 440 Hz tone (18 dB
// below full scale), each this many seconds long.
QStringList TestPicture(int seconds, const QString& size = QStringLiteral("160x120"));
QStringList TestTone(int seconds, int sampleRate = 48000);

struct TestTrack {
    std::string format;    // a subtitle file's extension ffmpeg reads it by: "srt", "ass", "vtt"
    std::string content;   // that file's bytes
    std::string language;  // the track's language tag, or empty for none
    bool isDefault = false;
    std::string codec = "copy"; // what the film stores it as ("mov_text" for MP4)
    std::string file = {}; // a file that holds the track already, read in place of content
    std::string title = {};
    std::string flags = {}; // further dispositions, "+"-joined: "forced", "hearing_impaired"
};

// A film's sound: the steady tone, its level times gain, in FLAC (an encoder such as AAC would
// shift every timestamp by its priming delay).
struct FilmTone {
    int sampleRate = 48000;
    double gain = 1;
};

// The film at folder/name (its extension gives the container); empty when ffmpeg failed.
QString MakeTestFilm(const QString& folder, const QString& name, int seconds,
                     const std::vector<TestTrack>& tracks = {}, const std::optional<FilmTone>& tone = {});

// The test's usual Matroska film of 6 s: SubRip in English (the default), SubRip in Czech, and
// ASS in Slovak with style overrides, a line break and a drawing.
QString MakeThreeTrackFilm(const QString& folder, const QString& name = QStringLiteral("film.mkv"));

// Their cues, as a reader of that track should give them.
struct ExpectedCue {
    int dueMs;
    std::string text;
};
extern const std::vector<ExpectedCue> EnglishCues, CzechCues, SlovakCues;

// The same film with every SubRip track turned into a picture track (PGS) by its codec's name.
QString MakePictureTrackFilm(const QString& folder);

// The desktop's language (LC_ALL) as a test sets it, put back as it was when the test ends.
class ScopedDesktopLocale {
public:
    explicit ScopedDesktopLocale(const char* locale);
    ~ScopedDesktopLocale();
    ScopedDesktopLocale(const ScopedDesktopLocale&) = delete;
    ScopedDesktopLocale& operator=(const ScopedDesktopLocale&) = delete;

private:
    bool wasSet_;
    QByteArray saved_;
};
