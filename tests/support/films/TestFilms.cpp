/*
 * Builds ffmpeg command lines and runs them to make short films on disk. MakeTestFilm does the
 * assembly: it writes each track's text to a file, lists the inputs, maps them and sets their
 * options, and the two makers after it call it with the fixed texts. Failure travels up as an
 * empty path. The cue lists restate those texts as start times and plain words, so text and list
 * must change together.
 */
#include "support/films/TestFilms.h"
#include "support/TempFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

const char* const EnglishSrt =
    "1\n00:00:01,000 --> 00:00:01,900\nOne\n\n"
    "2\n00:00:02,350 --> 00:00:03,000\n<i>Two</i>\n\n"
    "3\n00:00:04,125 --> 00:00:05,000\nThree\nlines\n";
const char* const CzechSrt =
    "1\n00:00:01,200 --> 00:00:02,000\nJedna\n\n"
    "2\n00:00:02,700 --> 00:00:03,500\nDvě\n\n"
    "3\n00:00:04,480 --> 00:00:05,500\nTři\n";
// Text is the tenth and last field, so the comma in "Jeden, dva" belongs to it and a reader may
// split at the first nine commas only. The last event has a drawing between {\p1} and {\p0}, whose
// coordinates are not words: only "Tri" is left to read.
const char* const SlovakAss =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 384\nPlayResY: 288\n\n"
    "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
    "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, "
    "Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
    "Style: Default,Arial,16,&Hffffff,&Hffffff,&H0,&H0,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,0\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 0,0:00:01.50,0:00:02.50,Default,,0,0,0,,{\\i1}Jeden{\\i0}, dva\n"
    "Dialogue: 0,0:00:03.00,0:00:03.90,Default,,0,0,0,,Dva\\Nriadky\n"
    "Dialogue: 0,0:00:05.00,0:00:05.80,Default,,0,0,0,,{\\p1}m 0 0 l 10 0 10 10{\\p0}Tri\n";

} // namespace

// Markup is gone and a line break counts as one space: the cue at 00:00:04,125 with "Three" above
// "lines" becomes {4125, "Three lines"}.
const std::vector<ExpectedCue> EnglishCues = {{1000, "One"}, {2350, "Two"}, {4125, "Three lines"}};
const std::vector<ExpectedCue> CzechCues = {{1200, "Jedna"}, {2700, "Dvě"}, {4480, "Tři"}};
const std::vector<ExpectedCue> SlovakCues = {{1500, "Jeden, dva"}, {3000, "Dva riadky"}, {5000, "Tri"}};

bool RunFfmpeg(const QStringList& arguments)
{
    QProcess ffmpeg;
    // ffmpeg's errors go straight to the test's own output, where they explain a failure.
    ffmpeg.setProcessChannelMode(QProcess::ForwardedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} + arguments);
    // False also when ffmpeg could not be started or is still running after two minutes. The exit
    // code means something only after a normal exit, so that is checked first.
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

QStringList TestPicture(int seconds, const QString& size)
{
    return {"-f", "lavfi", "-i", QStringLiteral("testsrc=duration=%1:size=%2:rate=25").arg(seconds).arg(size)};
}

QStringList TestTone(int seconds, int sampleRate)
{
    return {"-f", "lavfi", "-i",
            QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(sampleRate).arg(seconds)};
}

QString MakeTestFilm(const QString& folder, const QString& name, int seconds,
                     const std::vector<TestTrack>& tracks, const std::optional<FilmTone>& tone)
{
    const QDir dir(folder);
    QStringList args = TestPicture(seconds);
    if (tone)
        args << TestTone(seconds, tone->sampleRate);
    // The index in the name (track0.srt, track1.ass) keeps tracks of one format from overwriting
    // each other in the folder.
    for (size_t i = 0; i < tracks.size(); ++i) {
        QString file = QString::fromStdString(tracks[i].file);
        if (file.isEmpty()) {
            file = dir.filePath(QStringLiteral("track%1.%2").arg(i).arg(QString::fromStdString(tracks[i].format)));
            if (!testsupport::WriteFile(file, QByteArray::fromStdString(tracks[i].content)))
                return {};
        }
        args << "-i" << file;
    }
    // ffmpeg numbers its inputs in the order given: 0 is the picture, 1 the tone if there is one,
    // then the subtitles. With a tone, tracks 0 and 1 are inputs 2 and 3; without it, 1 and 2. A
    // new input placed before the tracks must shift this number.
    const int firstTrack = tone ? 2 : 1;
    args << "-map" << "0:v";
    if (tone)
        args << "-map" << "1:a";
    // Explicit maps turn off ffmpeg's own choice of streams, which would take just one subtitle
    // track.
    for (size_t i = 0; i < tracks.size(); ++i)
        args << "-map" << QString::number(firstTrack + int(i));
    // At 25 frames a second, a key frame at least every 25 frames puts a seek point in each
    // second.
    args << "-c:v" << "mpeg4" << "-g" << "25";
    if (tone) {
        if (tone->gain != 1)
            args << "-af" << QStringLiteral("volume=%1").arg(tone->gain);
        args << "-c:a" << "flac";
    }
    for (size_t i = 0; i < tracks.size(); ++i) {
        // Here the number counts the output's subtitle streams from 0, not the inputs as in the
        // maps above.
        const QString s = QStringLiteral(":s:%1").arg(i);
        args << "-c" + s << QString::fromStdString(tracks[i].codec);
        if (!tracks[i].language.empty())
            args << "-metadata:s" + s << "language=" + QString::fromStdString(tracks[i].language);
        if (!tracks[i].title.empty())
            args << "-metadata:s" + s << "title=" + QString::fromStdString(tracks[i].title);
        // A default track with the flag "forced" gives "default+forced", and a track with neither
        // gives "0", which tells ffmpeg to clear its dispositions.
        QString disposition = tracks[i].isDefault ? "default" : "";
        if (!tracks[i].flags.empty())
            disposition += (disposition.isEmpty() ? "" : "+") + QString::fromStdString(tracks[i].flags);
        args << "-disposition" + s << (disposition.isEmpty() ? "0" : disposition);
    }
    const QString film = dir.filePath(name);
    // Without a checksum a test may rename a track's codec in place.
    if (film.endsWith(".mkv"))
        args << "-write_crc32" << "0";
    // ffmpeg applies options to the file named after them, so the output must stay the last
    // argument.
    args << film;
    return RunFfmpeg(args) ? film : QString();
}

QString MakeThreeTrackFilm(const QString& folder, const QString& name)
{
    return MakeTestFilm(folder, name, 6,
                        {{"srt", EnglishSrt, "eng", true}, {"srt", CzechSrt, "cze", false},
                         {"ass", SlovakAss, "slo", false}});
}

QString MakePictureTrackFilm(const QString& folder)
{
    const QString film = MakeTestFilm(folder, QStringLiteral("pictures.mkv"), 3,
                                      {{"srt", EnglishSrt, "eng", true}, {"srt", CzechSrt, "cze", false}});
    QFile file(film);
    if (film.isEmpty() || !file.open(QIODevice::ReadWrite))
        return {};
    QByteArray bytes = file.readAll();
    // The CodecID element keeps its size: a string may end in zero bytes.
    const QByteArray text("S_TEXT/UTF8"), picture("S_HDMV/PGS\0", 11);
    if (!bytes.contains(text))
        return {};
    // Both names are 11 bytes, the second through its explicit length that keeps the final zero.
    // No offset or element size in the file moves, and writing from the start covers the old bytes
    // exactly. The tracks still hold SubRip text; just the codec's name differs.
    bytes.replace(text, picture);
    file.seek(0);
    file.write(bytes);
    return film;
}

// qgetenv gives an empty value both for an unset variable and for an empty one, so wasSet_ records
// which it was. Both are read before the constructor's body overwrites the variable.
ScopedDesktopLocale::ScopedDesktopLocale(const char* locale)
    : wasSet_(qEnvironmentVariableIsSet("LC_ALL")), saved_(qgetenv("LC_ALL"))
{
    qputenv("LC_ALL", locale);
}

ScopedDesktopLocale::~ScopedDesktopLocale()
{
    if (wasSet_)
        qputenv("LC_ALL", saved_);
    else
        qunsetenv("LC_ALL");
}
