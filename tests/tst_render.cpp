// The voice-over track: where each line lands in the file written, the catch-up on dense
// dialogue, a long line written as it is made, a film's own subtitles read as cues, malformed
// times warned of, the copy of a film with its two new tracks (of films that change on the way,
// with chapters, never over the film), the command line's answers, and that a rendering that
// stops, is ended by a signal or finds no media module, leaves nothing under the chosen name;
// the output's mode.
#include "support/CzechVoice.h"
#include "support/films/MediaProbe.h"
#include "support/TempFiles.h"
#include "support/films/TestFilms.h"

#include "media/render/FilmCopy.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sapi/espeak/TtsEngine.h"
#include "platform/sapi/espeak/VoiceProcess.h"
#include "render/Render.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// Lines far enough apart for each to end before the next is due.
const std::vector<render::Cue> kSparse = {
    {1000, "Dobrý večer"}, {3500, "Kde je nádraží"}, {6000, "Tady vlevo"}, {8250, "Děkuji"}};

// Each line longer than the time to the next one.
const std::vector<render::Cue> kDense = {
    {500, "Tohle je první dlouhá věta, kterou nikdo nestihne dočíst včas"},
    {1000, "A tohle je druhá dlouhá věta, která přijde hned po ní"},
    {1500, "Třetí věta se přidává k frontě, než ty dvě doznějí"},
    {2000, "Čtvrtá věta zase čeká na svou chvíli"},
    {2500, "Pátá věta končí celou výměnu"}};

// The steps' films need a picture stream, not a picture to look at.
QStringList Picture(int seconds)
{
    return TestPicture(seconds, QStringLiteral("32x32"));
}

// A test film at that path and, unless silent, a steady tone.
bool MakeFilm(const QString& fileName, int seconds, bool withSound)
{
    const QFileInfo film(fileName);
    return !MakeTestFilm(film.path(), film.fileName(), seconds, {},
                         withSound ? std::optional<FilmTone>(FilmTone{}) : std::nullopt)
                .isEmpty();
}

// Makes a film in steps, each ffmpeg's arguments, or "cat" and files joined byte after byte
// into the last one (as a recording goes on through a broadcast's changes); "@name" is one of
// the files. The film is the last step's last file; empty when a step failed.
QString MakeFilmInSteps(const TempFiles& files, QList<QStringList> steps)
{
    for (QStringList& step : steps) {
        for (QString& a : step)
            if (a.startsWith('@'))
                a = QString::fromStdString(files.Path(a.mid(1).toStdString()));
        if (step.front() != "cat") {
            if (!RunFfmpeg(step))
                return {};
            continue;
        }
        QByteArray joined;
        for (qsizetype i = 1; i + 1 < step.size(); ++i) {
            QFile part(step[i]);
            if (!part.open(QIODevice::ReadOnly))
                return {};
            joined += part.readAll();
        }
        QFile film(step.back());
        if (!film.open(QIODevice::WriteOnly) || film.write(joined) != joined.size())
            return {};
    }
    return steps.back().back();
}

QByteArray FileBytes(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a folder holds beside . and .., hidden files included.
QStringList FolderContents(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The command line as run with no display, no sound server and no session bus: it needs none.
QProcessEnvironment CommandLineEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "PULSE_SERVER", "DBUS_SESSION_BUS_ADDRESS"})
        env.remove(name);
    return env;
}

// Timed lines five seconds apart for hours: a rendering that takes a while.
std::string LongSubtitles()
{
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        const int s = i * 5;
        char line[96];
        std::snprintf(line, sizeof line, "%02d:%02d:%02d:Toto je věta číslo %d, která se čte dlouho.\n", s / 3600,
                      s / 60 % 60, s % 60, i);
        text += line;
    }
    return text;
}

// The size of the hidden file a rendering into `output` writes first, or -1 while there is none.
qint64 TemporarySize(const QString& folder, const QString& output)
{
    for (const QString& name : FolderContents(folder))
        if (name.startsWith("." + output + "."))
            return QFileInfo(QDir(folder).filePath(name)).size();
    return -1;
}

} // namespace

class RenderTest : public QObject {
    Q_OBJECT

    render::Voice voice_;
    std::atomic<bool> running_{false};

    std::vector<render::Track::Line> RenderInto(const std::vector<render::Cue>& cues, const std::string& output,
                                                const std::string& film = {})
    {
        std::vector<render::Track::Line> lines;
        render::Render({cues, voice_, film, output}, {}, running_,
                       [&](const render::Track::Line& line) { lines.push_back(line); });
        return lines;
    }

private slots:
    void init()
    {
        const sapi::EspeakVoice czech = CzechEspeakVoice();
        voice_ = {czech.identifier, czech.language, {}};
        if (voice_.identifier.empty())
            QSKIP("espeak-ng has no Czech voice here");
    }

    void linesStartAtTheirDueTimesInTheFile_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::newRow("WAV") << "wav";
        QTest::newRow("FLAC") << "flac";
        QTest::newRow("Opus") << "opus";
        QTest::newRow("Ogg Opus") << "ogg";
    }

    void linesStartAtTheirDueTimesInTheFile()
    {
        QFETCH(QString, extension);
        TempFiles files;
        const std::string output = files.Path("track." + extension.toStdString());
        RenderInto(kSparse, output);
        const DecodedSound sound = DecodeSound(output);
        QVERIFY(sound.rate > 0);
        // The gaps inside a short line are well below 400 ms; those between lines are above it.
        const std::vector<double> onsets = SoundOnsets(sound, 0.002f, 400);
        QCOMPARE(onsets.size(), kSparse.size());
        for (size_t i = 0; i < kSparse.size(); ++i)
            QVERIFY2(std::fabs(onsets[i] - kSparse[i].dueMs) <= 20.0,
                     qPrintable(QStringLiteral("line %1 due at %2 ms is heard at %3 ms")
                                    .arg(i).arg(kSparse[i].dueMs).arg(onsets[i])));
    }

    void overlappingLinesAreSpokenInOrderAndSpedUpWithinTheLimit()
    {
        TempFiles files;
        const std::string output = files.Path("dense.wav");
        const int setRate = sapi::WordsPerMinute(voice_.settings.speed);
        const std::vector<render::Track::Line> lines = RenderInto(kDense, output);
        QCOMPARE(lines.size(), kDense.size());
        bool spedUp = false;
        for (size_t i = 0; i < lines.size(); ++i) {
            QCOMPARE(lines[i].index, i);
            QVERIFY(lines[i].lengthMs > 0);
            QVERIFY2(lines[i].startMs >= kDense[i].dueMs, "a line starts before its time");
            if (i > 0)
                QVERIFY2(lines[i].startMs >= lines[i - 1].startMs + lines[i - 1].lengthMs, "two lines overlap");
            QVERIFY2(lines[i].wordsPerMinute <= std::lround(setRate * 1.5), "faster than the limit");
            QVERIFY(lines[i].wordsPerMinute >= setRate);
            spedUp = spedUp || lines[i].wordsPerMinute > setRate;
        }
        QVERIFY2(spedUp, "dense lines were all said at the set speed");
        // The file holds the whole of the last line.
        const DecodedSound sound = DecodeSound(output);
        const double lastEnd = static_cast<double>(lines.back().startMs + lines.back().lengthMs);
        QVERIFY(1000.0 * static_cast<double>(sound.samples.size()) / sound.rate >= lastEnd - 1);
        QVERIFY(Rms(sound, lastEnd - 300, lastEnd) > 0.001);
    }

    void filmCopyKeepsTheFilmAndAddsTheVoiceOver()
    {
        TempFiles files;
        const std::string film = files.Path("film.mkv");
        const std::string copy = files.Path("copy.mkv");
        QVERIFY(MakeFilm(QString::fromStdString(film), 12, true));
        const std::vector<render::Track::Line> lines = RenderInto(kSparse, copy, film);

        const std::vector<StreamFacts> original = ProbeStreams(film);
        const std::vector<StreamFacts> copied = ProbeStreams(copy);
        QCOMPARE(original.size(), size_t{2});
        QCOMPARE(copied.size(), original.size() + 2);
        for (size_t i = 0; i < original.size(); ++i) {
            QCOMPARE(copied[i].codec, original[i].codec);
            QCOMPARE(copied[i].packets, original[i].packets);
            QVERIFY(std::fabs(copied[i].seconds - original[i].seconds) < 0.002);
        }
        const char* titles[] = {render::kVoiceTrackTitle, render::kMixedTrackTitle};
        for (size_t i = 0; i < 2; ++i) {
            const StreamFacts& added = copied[original.size() + i];
            QCOMPARE(added.type, std::string("audio"));
            QCOMPARE(added.codec, std::string("opus"));
            QCOMPARE(added.tags.at("title"), std::string(titles[i]));
            QCOMPARE(added.tags.at("language"), std::string("cze"));
        }

        // The film's part of the mixed track is what is left once the voice is taken out.
        const DecodedSound tone = DecodeSound(film);
        const DecodedSound voice = DecodeSound(copy, 2);
        DecodedSound filmPart = DecodeSound(copy, 3);
        QCOMPARE(filmPart.rate, voice.rate);
        for (size_t i = 0; i < filmPart.samples.size() && i < voice.samples.size(); ++i)
            filmPart.samples[i] -= voice.samples[i];
        const double underFrom = static_cast<double>(lines[1].startMs) + 100;
        const double underTo = static_cast<double>(lines[1].startMs + lines[1].lengthMs) - 100;
        const double lowered = Rms(filmPart, underFrom, underTo) / Rms(tone, underFrom, underTo);
        QVERIFY2(lowered < 0.4, qPrintable(QStringLiteral("the film under the voice at %1 of its level").arg(lowered)));
        // Before the first line the film is heard as it was.
        const double before = Rms(filmPart, 100, 800) / Rms(tone, 100, 800);
        QVERIFY2(before > 0.8 && before < 1.25, qPrintable(QStringLiteral("the film before the voice at %1 of its level").arg(before)));
    }

    // Films as broadcasts and other programs make them, which change on the way or hold streams
    // a Matroska copy cannot take as they are.
    void filmCopyTakesFilmsAsTheyCome_data()
    {
        QTest::addColumn<QList<QStringList>>("steps");
        QTest::addColumn<QStringList>("copiedCodecs");
        QTest::addColumn<double>("seconds");
        const QStringList mp3 = {"-c:a", "libmp3lame"};
        QTest::newRow("stereo to mono MP3 in Matroska")
            << QList<QStringList>{TestTone(2) + mp3 + QStringList{"-ac", "2", "@stereo.mp3"},
                                  TestTone(2) + mp3 + QStringList{"-ac", "1", "@mono.mp3"},
                                  {"cat", "@stereo.mp3", "@mono.mp3", "@sound.mp3"},
                                  Picture(4) + QStringList{"-i", "@sound.mp3", "-c:v", "mpeg4", "-c:a", "copy", "@film.mkv"}}
            << QStringList{"mpeg4", "mp3"} << 4.0;
        const QStringList ac3 = {"-c:v", "mpeg4", "-c:a", "ac3"};
        QTest::newRow("AC-3 5.1 to stereo in MPEG-TS")
            << QList<QStringList>{Picture(2) + TestTone(2) + ac3 + QStringList{"-ac", "6", "@surround.ts"},
                                  Picture(2) + TestTone(2) + ac3 + QStringList{"-ac", "2", "-output_ts_offset", "2", "@stereo.ts"},
                                  {"cat", "@surround.ts", "@stereo.ts", "@film.ts"}}
            << QStringList{"mpeg4", "ac3"} << 4.0;
        // Three more sound streams for two seconds, past the 5 MB FFmpeg reads when it opens a
        // transport stream and before the last part, which it reads for the film's length.
        const QStringList mp2 = {"-c:v", "mpeg4", "-c:a", "mp2", "-b:a", "32k"};
        QTest::newRow("languages added mid-film in MPEG-TS")
            << QList<QStringList>{Picture(6) + TestTone(6) + mp2 + QStringList{"-muxrate", "8M", "@one.ts"},
                                  Picture(2) + TestTone(2) + mp2 +
                                      QStringList{"-map", "0", "-map", "1", "-map", "1", "-map", "1", "-map", "1",
                                                  "-output_ts_offset", "6", "@four.ts"},
                                  Picture(2) + TestTone(2) + mp2 + QStringList{"-muxrate", "2M", "-output_ts_offset", "8", "@again.ts"},
                                  {"cat", "@one.ts", "@four.ts", "@again.ts", "@film.ts"}}
            << QStringList{"mpeg4", "mp2"} << 10.0;
        QTest::newRow("clock restarting in MPEG-TS")
            << QList<QStringList>{Picture(2) + TestTone(2) + mp2 + QStringList{"@part.ts"}, {"cat", "@part.ts", "@part.ts", "@film.ts"}}
            << QStringList{"mpeg4", "mp2"} << 4.0;
        QTest::newRow("mov_text subtitles in MP4")
            << QList<QStringList>{Picture(4) + TestTone(4) +
                                  QStringList{"-i", "@subtitles.srt", "-c:v", "mpeg4", "-c:a", "aac", "-c:s", "mov_text", "@film.mp4"}}
            << QStringList{"mpeg4", "aac", "subrip"} << 4.0;
        QTest::newRow("timecode track in QuickTime")
            << QList<QStringList>{Picture(4) + TestTone(4) +
                                  QStringList{"-c:v", "mpeg4", "-c:a", "aac", "-timecode", "01:00:00:00", "@film.mov"}}
            << QStringList{"mpeg4", "aac"} << 4.0;
    }

    void filmCopyTakesFilmsAsTheyCome()
    {
        QFETCH(QList<QStringList>, steps);
        QFETCH(QStringList, copiedCodecs);
        QFETCH(double, seconds);
        TempFiles files;
        files.Write("subtitles.srt", "1\n00:00:00,500 --> 00:00:01,500\nDobrý den\n\n"
                                     "2\n00:00:02,000 --> 00:00:03,000\nNa shledanou\n\n");
        const QString film = MakeFilmInSteps(files, steps);
        QVERIFY(!film.isEmpty());
        const std::string copy = files.Path("copy.mkv");
        RenderInto({{500, "Ano"}}, copy, film.toStdString());

        const std::vector<StreamFacts> copied = ProbeStreams(copy);
        const size_t kept = static_cast<size_t>(copiedCodecs.size());
        QCOMPARE(copied.size(), kept + 2);
        for (size_t i = 0; i < kept; ++i)
            QCOMPARE(QString::fromStdString(copied[i].codec), copiedCodecs[static_cast<qsizetype>(i)]);
        QCOMPARE(copied[kept].tags.at("title"), std::string(render::kVoiceTrackTitle));
        QCOMPARE(copied[kept + 1].tags.at("title"), std::string(render::kMixedTrackTitle));
        // The picture's times go on through the film without a gap or a step back.
        QVERIFY2(std::fabs(copied[0].seconds - seconds) < 0.3,
                 qPrintable(QStringLiteral("the picture lasts %1 s in the copy").arg(copied[0].seconds)));
        // Both subtitles, shown from the first's start to the second's end.
        if (copiedCodecs.contains("subrip")) {
            QCOMPARE(copied[2].packets, int64_t{2});
            QVERIFY(std::fabs(copied[2].seconds - 2.5) < 0.01);
        }
        // The voice track holds the voice alone, silent before its line; the film's sound is
        // under it to the end, whatever its channels became.
        QVERIFY(Rms(DecodeSound(copy, static_cast<int>(kept)), 0, 400) < 0.001);
        const DecodedSound mixed = DecodeSound(copy, static_cast<int>(kept) + 1);
        QVERIFY(static_cast<double>(mixed.samples.size()) / mixed.rate > seconds - 0.3);
        const double end = Rms(mixed, (seconds - 1) * 1000, (seconds - 0.3) * 1000);
        QVERIFY2(end > 0.03, qPrintable(QStringLiteral("the film's sound at its end at %1").arg(end)));
    }

    void filmCopyKeepsTheFilmsChaptersAndTitle()
    {
        TempFiles files;
        const std::string description = files.Write("description.txt", ";FFMETADATA1\ntitle=Zkušební film\n"
                                                                       "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=2000\ntitle=Začátek\n"
                                                                       "[CHAPTER]\nTIMEBASE=1/1000\nSTART=2000\nEND=4000\ntitle=Konec\n");
        const std::string film = files.Path("film.mkv");
        QVERIFY(RunFfmpeg(Picture(4) + TestTone(4) +
                          QStringList{"-i", QString::fromStdString(description), "-map", "0", "-map", "1", "-map_metadata", "2",
                                      "-map_chapters", "2", "-c:v", "mpeg4", "-c:a", "flac", QString::fromStdString(film)}));
        const std::string copy = files.Path("copy.mkv");
        RenderInto({{500, "Ano"}}, copy, film);
        const FileFacts facts = ProbeFile(copy);
        const auto title = facts.tags.find("title");
        QVERIFY(title != facts.tags.end());
        QCOMPARE(title->second, std::string("Zkušební film"));
        QCOMPARE(facts.chapters.size(), size_t{2});
        QCOMPARE(facts.chapters[0].startMs, int64_t{0});
        QCOMPARE(facts.chapters[0].title, std::string("Začátek"));
        QCOMPARE(facts.chapters[1].startMs, int64_t{2000});
        QCOMPARE(facts.chapters[1].title, std::string("Konec"));
    }

    void filmCopyNeverReplacesItsFilm_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("link");
        QTest::newRow("the film's own name") << "film.mkv" << "";
        QTest::newRow("another path to it") << "./film.mkv" << "";
        QTest::newRow("a hard link to it") << "hard.mkv" << "hard";
        QTest::newRow("a symbolic link to it") << "symbolic.mkv" << "symbolic";
    }

    void filmCopyNeverReplacesItsFilm()
    {
        QFETCH(QString, output);
        QFETCH(QString, link);
        QTemporaryDir folder;
        const QString film = folder.filePath("film.mkv");
        QVERIFY(MakeFilm(film, 4, true));
        const QString target = folder.filePath(output);
        if (link == "hard")
            QVERIFY(::link(film.toLocal8Bit().constData(), target.toLocal8Bit().constData()) == 0);
        else if (link == "symbolic")
            QVERIFY(QFile::link(film, target));
        const QByteArray before = FileBytes(film);
        const QStringList contents = FolderContents(folder.path());
        QString message;
        try {
            RenderInto({{500, "Ano"}}, target.toStdString(), film.toStdString());
        } catch (const rtl::Exception& e) {
            message = QString::fromStdString(e.Message());
        }
        QVERIFY2(message.contains("nemůže nahradit film"), qPrintable(message));
        QVERIFY(FileBytes(film) == before);
        QCOMPARE(FolderContents(folder.path()), contents);
    }

    void filmsOwnSubtitlesAreRead()
    {
        QTemporaryDir folder;
        const QString film = MakeTestFilm(folder.path(), "film.mkv", 8,
                                          {{"srt", "1\n00:00:01,500 --> 00:00:02,500\nDobrý den\n\n"
                                                   "2\n00:00:05,250 --> 00:00:06,000\nNa shledanou\n\n", "ces"}});
        QVERIFY(!film.isEmpty());
        const std::vector<render::Cue> cues = render::ReadCues(film.toStdString(), [](const std::string&) {});
        QCOMPARE(cues.size(), size_t{2});
        const std::string output = folder.filePath("track.wav").toStdString();
        RenderInto(cues, output);
        const std::vector<double> onsets = SoundOnsets(DecodeSound(output), 0.002f, 400);
        QCOMPARE(onsets.size(), size_t{2});
        QVERIFY2(std::fabs(onsets[0] - 1500) <= 20 && std::fabs(onsets[1] - 5250) <= 20,
                 qPrintable(QStringLiteral("heard at %1 and %2 ms").arg(onsets[0]).arg(onsets[1])));
    }

    // A line of minutes goes into the file as it is synthesised, never held whole first.
    void longLineIsWrittenWhileItIsMade()
    {
        QTemporaryDir folder;
        const std::string output = folder.filePath("long.wav").toStdString();
        std::string text;
        while (text.size() < 3000)
            text += "Tahle věta se opakuje tak dlouho, až je z ní jeden velmi dlouhý řádek. ";
        bool ended = false;
        qint64 writtenBeforeTheEnd = -1;
        render::Render({{{0, text}}, voice_, {}, output},
                       [&](double) {
                           if (!ended)
                               writtenBeforeTheEnd = std::max(writtenBeforeTheEnd, TemporarySize(folder.path(), "long.wav"));
                       },
                       running_, [&](const render::Track::Line&) { ended = true; });
        QVERIFY(ended);
        // A megabyte is some twelve seconds of the track.
        QVERIFY2(writtenBeforeTheEnd > (1 << 20),
                 qPrintable(QStringLiteral("%1 bytes written before the line was made").arg(writtenBeforeTheEnd)));
        QVERIFY(QFileInfo(QString::fromStdString(output)).size() > 10 * (1 << 20));
    }

    // Far more speech than a line may hold: the synthesis waits for the track to take it.
    void longLineIsHeldOnlyInPart()
    {
        render::Synthesis synthesis(voice_, 1, running_);
        std::string text;
        while (text.size() < 6000)
            text += "Tahle věta se opakuje tak dlouho, až je z ní jeden velmi dlouhý řádek. ";
        const std::shared_ptr<render::LineSamples> line =
            synthesis.Line(0, text, sapi::WordsPerMinute(voice_.settings.speed));
        std::vector<int16_t> block(4096);
        size_t total = line->Take(block.data(), block.size());
        QVERIFY(total > 0);
        QVERIFY2(!line->Ended(), "the whole line was made before any of it was taken");
        while (const size_t n = line->Take(block.data(), block.size()))
            total += n;
        QVERIFY(line->Ended() && line->Whole());
        // Some four minutes at least: several times what is held.
        QVERIFY2(total > 4 * 60 * synthesis.SampleRate(), qPrintable(QString::number(total)));
    }

    // A SubRip time that is no time costs its cue, with a warning, never a cue at another time; a
    // timed line that does not convert is kept as far as it did, as the live reading has it. The
    // warnings are whole characters of the line.
    void malformedTimesAreWarnedOfNotMisread_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<int>>("dueTimes");
        QTest::addColumn<QStringList>("warnings");
        QTest::newRow("SubRip, negative first time")
            << QByteArray("1\n-00:00:02,000 --> 00:00:04,000\nŽluťoučký kůň\n\n2\n00:00:05,000 --> 00:00:06,000\nčau\n")
            << QList<int>{5000} << QStringList{"Titulek na řádku 2 nemá platný čas a byl vynechán"};
        QTest::newRow("timed line cut inside a UTF-8 letter")
            << QByteArray("00:00:01:Dobrý den\nKůň\n") << QList<int>{1000, 1000}
            << QStringList{"'K' is not a valid integer value"};
        QTest::newRow("timed line in Windows-1250")
            << QByteArray("00:00:01:Dobr\xFD den\n\xE8" "au\n") << QList<int>{1000, 1000}
            << QStringList{"'ča' is not a valid integer value"};
    }

    void malformedTimesAreWarnedOfNotMisread()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<int>, dueTimes);
        QFETCH(QStringList, warnings);
        TempFiles files;
        const std::string subtitles = files.Write("subs", bytes.toStdString());
        QStringList told;
        const std::vector<render::Cue> cues = render::ReadCues(subtitles, [&](const std::string& warning) {
            QVERIFY2(QString::fromStdString(warning).toStdString() == warning, "a warning that is not UTF-8");
            told << QString::fromStdString(warning);
        });
        QList<int> due;
        for (const render::Cue& cue : cues)
            due << cue.dueMs;
        QCOMPARE(due, dueTimes);
        QCOMPARE(told, warnings);
    }

    void cancelledOrFailedRenderLeavesNoFile_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("withFilm");
        QTest::newRow("cancelled sound file") << "track.opus" << false;
        QTest::newRow("cancelled film copy") << "copy.mkv" << true;
    }

    void cancelledOrFailedRenderLeavesNoFile()
    {
        QFETCH(QString, output);
        QFETCH(bool, withFilm);
        QTemporaryDir folder, filmFolder;
        const QString film = filmFolder.filePath("film.mkv");
        if (withFilm)
            QVERIFY(MakeFilm(film, 12, true));
        std::atomic<bool> cancelled{false};
        const std::string target = folder.filePath(output).toStdString();
        bool threw = false;
        try {
            render::Render({kSparse, voice_, withFilm ? film.toStdString() : std::string(), target},
                           [&](double done) { cancelled = cancelled || done > 0.3; }, cancelled);
        } catch (const rtl::EAbort&) {
            threw = true;
        }
        QVERIFY(threw);
        QCOMPARE(FolderContents(folder.path()), QStringList());
    }

    // A file whose lines run past its film, or past any film's length, is not the film's
    // subtitles: nothing is written, not even for a while.
    void linesPastTheEndAreRefusedBeforeWriting_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("lastDueMs");
        QTest::addColumn<QString>("message");
        QTest::newRow("a sound file past 12 hours") << "track.wav" << 12 * 3600'000 + 1'000 << "po více než 12 hodinách";
        QTest::newRow("the latest line not the last one") << "track.opus" << -(13 * 3600'000) << "12 hodinách";
        QTest::newRow("a film copy past its film") << "copy.mkv" << 9'000 << "přijde až po konci filmu (0:00:04)";
    }

    void linesPastTheEndAreRefusedBeforeWriting()
    {
        QFETCH(QString, output);
        QFETCH(int, lastDueMs);
        QFETCH(QString, message);
        QTemporaryDir folder, filmFolder;
        const bool withFilm = output.endsWith(".mkv");
        const QString film = filmFolder.filePath("film.mkv");
        if (withFilm)
            QVERIFY(MakeFilm(film, 4, true));
        // A negative time is that line's, put before the last line at 2 s.
        std::vector<render::Cue> cues{{1'000, "Dobrý den."}, {std::abs(lastDueMs), "Pozdě."}};
        if (lastDueMs < 0)
            cues.push_back({2'000, "Na shledanou."});
        const std::string target = folder.filePath(output).toStdString();
        // Progress is told only once the writing has begun: it is then given up at once.
        std::atomic<bool> began{false};
        QString refused;
        try {
            render::Render({cues, voice_, withFilm ? film.toStdString() : std::string(), target},
                           [&](double) { began = true; }, began);
        } catch (const rtl::Exception& e) {
            refused = QString::fromStdString(e.Message());
        }
        QVERIFY(!began);
        QVERIFY2(refused.contains(message), qPrintable(refused));
        QCOMPARE(FolderContents(folder.path()), QStringList());
    }

    // Whatever ends the program mid-rendering, it leaves neither the chosen name nor its
    // hidden temporary file behind.
    void signalMidRenderLeavesNoFile_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("Ctrl+C") << SIGINT;
        QTest::newRow("kill") << SIGTERM;
        QTest::newRow("terminal closed") << SIGHUP;
        QTest::newRow("file-size limit") << 0;
    }

    void signalMidRenderLeavesNoFile()
    {
        QFETCH(int, signal);
        TempFiles files;
        const std::string subtitles = files.Write("subs.txt", LongSubtitles());
        const QString folder = QFileInfo(QString::fromStdString(subtitles)).path();
        QProcess program;
        program.setProcessEnvironment(CommandLineEnvironment());
        program.setWorkingDirectory(folder);
        program.setChildProcessModifier([signal] {
            // As a terminal's foreground job has them, even when the tests run under nohup or in
            // the background.
            for (int s : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ})
                std::signal(s, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            // Well above what the voice's own process needs, far below the track's size.
            if (signal == 0) {
                const rlimit limit{100 << 20, 100 << 20};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
        });
        program.start(QStringLiteral(KAVENOR_PROGRAM), {"--render", "subs.txt", "--voice", "cs", "-o", "out.wav"});
        QVERIFY(program.waitForStarted());
        if (signal != 0) {
            QTRY_VERIFY_WITH_TIMEOUT(TemporarySize(folder, "out.wav") > (1 << 20) || program.state() == QProcess::NotRunning,
                                     120000);
            QCOMPARE(program.state(), QProcess::Running);
            ::kill(static_cast<pid_t>(program.processId()), signal);
        }
        QVERIFY(program.waitForFinished(120000));
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        QCOMPARE(FolderContents(folder), QStringList{"subs.txt"});
    }

    // FFmpeg reads "12:" as a protocol's name unless the name is given as a file's.
    void outputNamedWithAColonIsWrittenInTheCurrentFolder_data()
    {
        QTest::addColumn<QString>("output");
        QTest::newRow("time") << "12:00.wav";
        QTest::newRow("episode") << "S01E01:Pilot.opus";
    }

    void outputNamedWithAColonIsWrittenInTheCurrentFolder()
    {
        QFETCH(QString, output);
        TempFiles files;
        const std::string subtitles = files.Write("subs.txt", "00:00:01:Dobrý den\n");
        const QString folder = QFileInfo(QString::fromStdString(subtitles)).path();
        QProcess program;
        program.setProcessEnvironment(CommandLineEnvironment());
        program.setWorkingDirectory(folder);
        program.start(QStringLiteral(KAVENOR_PROGRAM), {"--render", "subs.txt", "--voice", "cs", "-o", output});
        QVERIFY(program.waitForFinished(120000));
        const QString err = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0, qPrintable(err));
        QCOMPARE(FolderContents(folder), (QStringList{output, "subs.txt"}));
        QVERIFY(DecodeSound(QDir(folder).filePath(output).toStdString()).rate > 0);
    }

    // A new file gets what the user's umask leaves of 0666; a file replaced keeps its mode.
    void outputModeFollowsTheUmaskOrTheReplacedFile_data()
    {
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("existingMode"); // -1: no file there before
        QTest::addColumn<int>("expected");
        QTest::newRow("new, umask 022") << 022 << -1 << 0644;
        QTest::newRow("new, umask 077") << 077 << -1 << 0600;
        QTest::newRow("new, umask 002") << 002 << -1 << 0664;
        QTest::newRow("replaced 0600, umask 022") << 022 << 0600 << 0600;
        QTest::newRow("replaced 0664, umask 077") << 077 << 0664 << 0664;
    }

    void outputModeFollowsTheUmaskOrTheReplacedFile()
    {
        QFETCH(int, umask);
        QFETCH(int, existingMode);
        QFETCH(int, expected);
        TempFiles files;
        const std::string output = existingMode < 0 ? files.Path("track.wav") : files.Write("track.wav", "old");
        if (existingMode >= 0)
            QCOMPARE(::chmod(output.c_str(), static_cast<mode_t>(existingMode)), 0);
        const mode_t before = ::umask(static_cast<mode_t>(umask));
        try {
            RenderInto({kSparse.front()}, output);
        } catch (...) {
            ::umask(before);
            throw;
        }
        ::umask(before);
        struct stat written;
        QCOMPARE(::stat(output.c_str(), &written), 0);
        QCOMPARE(static_cast<int>(written.st_mode & 0777), expected);
        QVERIFY(DecodeSound(output).rate > 0);
    }

    void commandLineAnswers_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("done") << QStringList{"--render", "@subs", "--voice", "cs", "-o", "@out.wav"} << 0
                              << "uloženo do";
        QTest::newRow("help") << QStringList{"--help"} << 0 << "";
        QTest::newRow("no output") << QStringList{"--render", "@subs"} << 2 << "Chybí -o";
        QTest::newRow("no subtitles") << QStringList{"-o", "@out.wav"} << 2 << "Chybí --render";
        QTest::newRow("unknown option") << QStringList{"--render", "@subs", "--loud", "-o", "@out.wav"} << 2
                                        << "Neznámý argument";
        QTest::newRow("speed out of range") << QStringList{"--render", "@subs", "--speed", "17", "-o", "@out.wav"} << 2
                                            << "--speed chce celé číslo od 0 do 16";
        QTest::newRow("volume not a number") << QStringList{"--render", "@subs", "--volume", "x", "-o", "@out.wav"}
                                             << 2 << "--volume chce celé číslo";
        QTest::newRow("option without value") << QStringList{"--render", "@subs", "-o"} << 2 << "-o chce hodnotu";
        QTest::newRow("unknown format") << QStringList{"--render", "@subs", "-o", "@out.mp3"} << 2
                                        << "Neznámý druh souboru";
        QTest::newRow("film copy without film") << QStringList{"--render", "@subs", "-o", "@out.mkv"} << 2
                                                << "chybí --film";
        QTest::newRow("missing subtitles") << QStringList{"--render", "@none.txt", "-o", "@out.wav"} << 1
                                           << "nelze přečíst";
        // A file that is no subtitles is refused before anything is spoken or written.
        QTest::newRow("prose") << QStringList{"--render", "@prose.txt", "-o", "@out.wav"} << 1
                               << "není ve formátu titulků";
        QTest::newRow("empty subtitles") << QStringList{"--render", "@empty.srt", "-o", "@out.wav"} << 1
                                         << "Soubor je prázdný";
        QTest::newRow("ASS subtitles") << QStringList{"--render", "@film.ass", "--voice", "cs", "-o", "@out.wav"} << 0
                                       << "uloženo do";
        QTest::newRow("unknown voice") << QStringList{"--render", "@subs", "--voice", "Žádný takový", "-o", "@out.wav"} << 1
                                       << "Neznámý hlas";
        QTest::newRow("output not writable")
            << QStringList{"--render", "@subs", "-o", "@no-such-folder/out.wav"} << 1 << "nelze zapisovat";
        QTest::newRow("subtitles past 12 hours") << QStringList{"--render", "@late.txt", "-o", "@out.wav"} << 1
                                                 << "po více než 12 hodinách";
        QTest::newRow("film without sound")
            << QStringList{"--render", "@subs", "--film", "@silent.mkv", "-o", "@out.mkv"} << 1 << "nemá zvuk";
        // A film name is a file's, never one of FFmpeg's protocols.
        QTest::newRow("film named as a protocol")
            << QStringList{"--render", "@subs", "--film", "concat:@tone.mkv", "-o", "@out.mkv"} << 1 << "nelze otevřít";
        QTest::newRow("missing film")
            << QStringList{"--render", "@subs", "--film", "@none.mkv", "-o", "@out.mkv"} << 1 << "nelze otevřít";
        // Nothing writes to it: the copy would wait for it for ever.
        QTest::newRow("film that is a named pipe")
            << QStringList{"--render", "@subs", "--film", "@pipe.mkv", "-o", "@out.mkv"} << 1 << "nelze otevřít";
        // A playlist would pull the user's other files into the copy.
        QTest::newRow("playlist named as a film")
            << QStringList{"--render", "@subs", "--film", "@playlist.mkv", "-o", "@out.mkv"} << 1 << "nelze otevřít";
    }

    void commandLineAnswers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        TempFiles files;
        files.Write("subs", "00:00:01:Dobrý den\n00:00:03:Na shledanou\n");
        if (arguments.contains("@late.txt"))
            files.Write("late.txt", "00:00:01:Dobrý den\n12:30:00:Na shledanou\n");
        files.Write("prose.txt", "Bylo jednou jedno království.\nA v něm žil král.\n");
        files.Write("empty.srt", "");
        files.Write("film.ass", "[Script Info]\nScriptType: v4.00+\n\n[Events]\nFormat: Layer, Start, End, Style, Name, "
                                "MarginL, MarginR, MarginV, Effect, Text\n"
                                "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Dobrý den\n");
        if (arguments.contains("@silent.mkv"))
            QVERIFY(MakeFilm(QString::fromStdString(files.Path("silent.mkv")), 4, false));
        if (arguments.contains("concat:@tone.mkv") || arguments.contains("@playlist.mkv"))
            QVERIFY(MakeFilm(QString::fromStdString(files.Path("tone.mkv")), 4, true));
        if (arguments.contains("@playlist.mkv"))
            files.Write("playlist.mkv", "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4,\ntone.mkv\n#EXT-X-ENDLIST\n");
        if (arguments.contains("@pipe.mkv"))
            QVERIFY(::mkfifo(files.Path("pipe.mkv").c_str(), 0600) == 0);
        // "@name" is a file in the test's folder, after any prefix.
        for (QString& a : arguments)
            if (const qsizetype at = a.indexOf('@'); at >= 0)
                a = a.left(at) + QString::fromStdString(files.Path(a.mid(at + 1).toStdString()));

        QProcess program;
        program.setProcessEnvironment(CommandLineEnvironment());
        program.start(QStringLiteral(KAVENOR_PROGRAM), arguments);
        QVERIFY(program.waitForFinished(120000));
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        const QString err = QString::fromUtf8(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == exitCode, qPrintable(err));
        QVERIFY2(err.contains(message), qPrintable(err));
        if (exitCode == 2)
            QVERIFY2(err.contains("Použití:"), "bad arguments are answered with the usage");
        if (arguments.contains("--help"))
            QVERIFY(out.contains("--render TITULKY"));
        const bool written = QFile::exists(QString::fromStdString(files.Path("out.wav")));
        QCOMPARE(written, exitCode == 0 && !arguments.contains("--help"));
        QVERIFY(!QFile::exists(QString::fromStdString(files.Path("out.mkv"))));
    }

    // A program that finds no media module beside it or where it is installed renders nothing
    // and says why, in one line.
    void withoutItsMediaModuleNothingIsRendered()
    {
        TempFiles files;
        const std::string subtitles = files.Write("subs", "00:00:01:Dobrý den\n");
        const QString program = QString::fromStdString(files.Path("kavenor"));
        QVERIFY(QFile::copy(QStringLiteral(KAVENOR_PROGRAM), program));
        const QString output = QString::fromStdString(files.Path("out.wav"));
        QProcess run;
        run.start(program, {"--render", QString::fromStdString(subtitles), "-o", output});
        QVERIFY(run.waitForFinished(60000));
        const QString err = QString::fromUtf8(run.readAllStandardError());
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QVERIFY2(run.exitCode() == 1, qPrintable(err));
        QVERIFY2(err.contains("Knihovny pro filmy (FFmpeg a Tesseract) nelze načíst"), qPrintable(err));
        QCOMPARE(err.count('\n'), 1);
        QVERIFY(!QFile::exists(output));
    }
};

QTEST_GUILESS_MAIN(RenderTest)
#include "tst_render.moc"
