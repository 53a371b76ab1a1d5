// The built program as a user drives it, by the keyboard alone, on real parts: a private bus, a
// PulseAudio null sink, Xvfb and mpv playing a film. The user selects the Czech voice, opens a
// subtitle file of timed lines (Windows-1250, CR LF, the last line without a line end), presses
// Start, moves the film forward past three lines, silences a long line with Ctrl and ends the
// program from its menu. What the sink played is then checked against the film's own clock, and
// the end: exit code 0 and, in a sanitizer build, no report from the program or its synthesis
// process (leaks are reported as they end).
#include "support/TempFiles.h"
#include "support/TestMain.h"
#include "support/services/UserSession.h"

#include "platform/rtl/CodePage.h"

#include <QFile>
#include <QTemporaryDir>

using namespace std::chrono_literals;
using Clock = UserSession::Clock;

namespace {

struct Line {
    int dueMs;
    const char* text; // Windows-1250
};

// Each line is over well before the next is due, so the first sound after a due time is that
// line's; the lines differ in length, so each sound can be told by its length.
const Line kLines[] = {
    {2000, "Dobr\xfd ve\xe8" "er."},
    {5000, "Kde jsi byl cel\xfd den?"},
    {8000, "Na n\xe1" "dra\x9e\xed."},
    {12000, "Vlak m\xecl zpo\x9e" "d\xecn\xed."}, // 12 to 16 s are sought past
    {14000, "T\xf8i hodiny."},
    {16000, "\xc8" "ekal jsem venku."},
    {24000, "Potom p\xf8i\x9al pr\xf9vod\xe8\xed a dlouze n\xe1m vysv\xectloval, pro\xe8 vlak stoj\xed a kdy asi pojede d\xe1l."},
    {30000, "Dobrou noc."}, // the last line, without a line end
};
constexpr int kFilmSeconds = 34;
constexpr int kSoughtFromMs = 10500;
constexpr int kSoughtToMs = 16500;
constexpr size_t kFirstOverdue = 3, kOverdueCount = 3, kCutLine = 6;
constexpr int kCtrlAfterOnsetMs = 1500;

// Bounds for a loaded two-core machine; the figures themselves are the benchmarks' business.
constexpr auto kEarly = 60ms;      // the film's clock and the sink's, as read, may differ by this
constexpr auto kLateBound = 2000ms; // a line heard this long after its due time was not on time
constexpr auto kSilenceBound = 1000ms;

std::string SubtitleFile()
{
    std::string file;
    for (const Line& line : kLines) {
        const int s = line.dueMs / 1000;
        if (!file.empty())
            file += "\r\n";
        file += QString::asprintf("%02d:%02d:%02d:", s / 3600, s / 60 % 60, s % 60).toStdString() + line.text;
    }
    return file;
}

// The first and the last loud sample of a 16-bit mono WAV file's data, by index.
std::optional<std::pair<qsizetype, qsizetype>> LoudSamples(const QByteArray& wav)
{
    const int headerBytes = 44;
    std::optional<qsizetype> first, last;
    for (qsizetype i = headerBytes; i + 1 < wav.size(); i += 2) {
        const int16_t sample = int16_t(uint8_t(wav[i]) | (uint8_t(wav[i + 1]) << 8));
        if (std::abs(sample) > UserSession::kLoud) {
            first = first.value_or((i - headerBytes) / 2);
            last = (i - headerBytes) / 2;
        }
    }
    if (!first)
        return std::nullopt;
    return std::pair(*first, *last);
}

// How long espeak-ng's own program speaks a text with the Czech voice, first to last loud sample.
std::optional<double> ReferenceMs(const std::string& text1250)
{
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("cs"), QStringLiteral("--stdout"),
                                               QString::fromStdString(rtl::AnsiToUtf8(text1250))});
    if (!espeak.waitForFinished(30000) || espeak.exitCode() != 0)
        return std::nullopt;
    const std::optional<std::pair<qsizetype, qsizetype>> loud = LoudSamples(espeak.readAllStandardOutput());
    if (!loud)
        return std::nullopt;
    const int rate = 22050; // espeak-ng's own rate, which its WAV header states
    return double(loud->second - loud->first) / rate * 1000;
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

class EndToEndTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    UserSession session_;
    Clock::time_point ctrlFrom_{}; // the Ctrl key went out between these two
    Clock::time_point ctrlBy_{};
    std::vector<double> referenceMs_;
    bool quit_ = false;
    QString quitError_;

    Clock::time_point Due(size_t line) const { return *session_.WhenFilmReached(kLines[line].dueMs); }

    // Everything played between two moments, in milliseconds of sound.
    double HeardMsBetween(Clock::time_point from, Clock::time_point to) const
    {
        double total = 0;
        for (const UserSession::Sound& sound : session_.Sounds())
            if (sound.start >= from && sound.start < to)
                total += Ms(std::min(sound.end, to) - sound.start);
        return total;
    }

    void ListenUntilFilmAt(int filmMs)
    {
        for (int waited = 0; !session_.WhenFilmReached(filmMs) && waited < 60000; waited += 20)
            session_.Listen(20);
        QVERIFY2(session_.WhenFilmReached(filmMs), qPrintable(QString("the film never reached %1 ms").arg(filmMs)));
    }

    QString Timeline() const
    {
        QString timeline = QStringLiteral("sounds on the film's clock (ms):");
        for (const UserSession::Sound& sound : session_.Sounds())
            timeline += QString(" %1-%2").arg(session_.FilmMsAt(sound.start)).arg(session_.FilmMsAt(sound.end));
        return timeline;
    }

private slots:
    // One user's session, recorded; the functions below check what was heard.
    void initTestCase()
    {
        for (const Line& line : kLines) {
            const std::optional<double> ms = ReferenceMs(line.text);
            QVERIFY2(ms, "espeak-ng did not speak a line on its own");
            referenceMs_.push_back(*ms);
        }
        const QString film = MpvPlayer::MakeFilm(folder_.path(), kFilmSeconds);
        QVERIFY2(!film.isEmpty(), "ffmpeg made no film");
        const QString subtitles = folder_.filePath(QStringLiteral("titulky.txt"));
        QVERIFY(testsupport::WriteFile(subtitles, QByteArray::fromStdString(SubtitleFile())));

        QVERIFY2(session_.Start(film), qPrintable(session_.Error()));
        QVERIFY2(session_.Launch(folder_.path()), qPrintable(session_.Error()));
        QVERIFY2(session_.SelectCzechVoice(), qPrintable(session_.Error()));
        QVERIFY2(session_.OpenSubtitles(subtitles), qPrintable(session_.Error()));
        QVERIFY2(session_.PressStart(), qPrintable(session_.Error()));

        ListenUntilFilmAt(kSoughtFromMs);
        QVERIFY2(session_.SeekTo(kSoughtToMs), qPrintable(session_.Error()));

        ListenUntilFilmAt(kLines[kCutLine].dueMs);
        std::optional<UserSession::Sound> cut;
        for (int waited = 0; !(cut = session_.FirstSoundFrom(Due(kCutLine) - kEarly)) && waited < 10000; waited += 20)
            session_.Listen(20);
        QVERIFY2(cut, "the long line was never heard");
        session_.Listen(std::max(0, kCtrlAfterOnsetMs - int(Ms(Clock::now() - cut->start))));
        QVERIFY2(session_.PressCtrl(&ctrlFrom_, &ctrlBy_), qPrintable(session_.Error()));

        ListenUntilFilmAt(kLines[std::size(kLines) - 1].dueMs);
        session_.Listen(int(referenceMs_.back()) + int(kLateBound.count()) + 1000);
        qInfo("%s; Ctrl at %d-%d", qPrintable(Timeline()), session_.FilmMsAt(ctrlFrom_), session_.FilmMsAt(ctrlBy_));
        quit_ = session_.Quit();
        quitError_ = session_.Error();
    }

    void everyLineIsHeardInFileOrderWhenDue()
    {
        // Nothing before the first line.
        QVERIFY2(HeardMsBetween(*session_.WhenFilmReached(0), Due(0) - kEarly) == 0, qPrintable(Timeline()));
        for (size_t i = 0; i < std::size(kLines); ++i) {
            if (i >= kFirstOverdue && i < kFirstOverdue + kOverdueCount)
                continue;
            const std::optional<UserSession::Sound> heard = session_.FirstSoundFrom(Due(i) - kEarly);
            QVERIFY2(heard, qPrintable(QString("line %1 was not heard; %2").arg(i + 1).arg(Timeline())));
            const double late = Ms(heard->start - Due(i));
            QVERIFY2(heard->start - Due(i) < kLateBound,
                     qPrintable(QString("line %1 heard %2 ms after its due time; %3").arg(i + 1).arg(late).arg(Timeline())));
            if (i == kCutLine)
                continue; // cut short by Ctrl
            // Its own words, whole and once: as long as espeak-ng takes for that line alone.
            const double length = Ms(heard->end - heard->start);
            QVERIFY2(length > 0.6 * referenceMs_[i] && length < 1.6 * referenceMs_[i],
                     qPrintable(QString("line %1 sounded %2 ms, alone it takes %3 ms; %4")
                                    .arg(i + 1).arg(length).arg(referenceMs_[i]).arg(Timeline())));
        }
    }

    // The saved recording starts at the film's 0 ms: line 1 sounds in it where the timeline says.
    void theRecordingRunsOnTheFilmsClock()
    {
        const QString path = folder_.filePath(QStringLiteral("nahravka.wav"));
        QVERIFY(session_.SaveRecording(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::optional<std::pair<qsizetype, qsizetype>> loud = LoudSamples(file.readAll());
        QVERIFY2(loud, "the recording is silent");
        const std::optional<UserSession::Sound> line1 = session_.FirstSoundFrom(Due(0) - kEarly);
        QVERIFY(line1);
        const double inRecordingMs = double(loud->first) / testsupport::MonitorRecorder::kRate * 1000;
        QVERIFY2(std::abs(inRecordingMs - session_.FilmMsAt(line1->start)) < 5,
                 qPrintable(QString("line 1 sounds at %1 ms in the recording, at %2 ms on the film's clock")
                                .arg(inRecordingMs).arg(session_.FilmMsAt(line1->start))));
    }

    void forwardSeekSpeaksTheOverdueLinesOneAfterAnother()
    {
        const Clock::time_point sought = Due(kFirstOverdue); // all three fell due when the film landed
        QCOMPARE(Due(kFirstOverdue + kOverdueCount - 1), sought);
        // Nothing was said between the last line before the seek and the seek itself.
        const std::optional<UserSession::Sound> before = session_.FirstSoundFrom(Due(kFirstOverdue - 1) - kEarly);
        QVERIFY(before);
        QVERIFY2(HeardMsBetween(before->end + 1ms, sought - kEarly) == 0, qPrintable(Timeline()));

        const std::optional<UserSession::Sound> first = session_.FirstSoundFrom(sought - kEarly);
        QVERIFY2(first && first->start - sought < kLateBound, qPrintable(Timeline()));
        // All three, queued and spoken in turn: as long as the three take alone, not one of them.
        double alone = 0;
        for (size_t i = kFirstOverdue; i < kFirstOverdue + kOverdueCount; ++i)
            alone += referenceMs_[i];
        const double heard = HeardMsBetween(first->start, Due(kCutLine) - kEarly);
        QVERIFY2(heard > 0.7 * alone && heard < 1.6 * alone,
                 qPrintable(QString("after the seek %1 ms of speech, the three lines alone take %2 ms; %3")
                                .arg(heard).arg(alone).arg(Timeline())));
    }

    void theProgramEndsCleanlyFromItsMenu()
    {
        const QString reports = session_.SanitizerReports();
        QVERIFY2(reports.isEmpty(), qPrintable(reports));
        QVERIFY2(quit_, qPrintable(quitError_));
    }

    void ctrlSilencesTheLineBeingSaid()
    {
        // Ctrl came well inside the line: without it the line would sound on for seconds.
        QVERIFY(referenceMs_[kCutLine] > kCtrlAfterOnsetMs + 3 * Ms(kSilenceBound));
        std::optional<UserSession::Sound> cut = session_.FirstSoundFrom(Due(kCutLine) - kEarly);
        QVERIFY(cut);
        QVERIFY2(cut->end >= ctrlFrom_ - kEarly, qPrintable(QString("the line was over before Ctrl; %1").arg(Timeline())));
        QVERIFY2(cut->end - ctrlBy_ < kSilenceBound,
                 qPrintable(QString("sound went on %1 ms after Ctrl; %2").arg(Ms(cut->end - ctrlBy_)).arg(Timeline())));
        // What was left of the line is gone, not just paused.
        QVERIFY2(HeardMsBetween(cut->end + 1ms, Due(kCutLine + 1) - kEarly) == 0, qPrintable(Timeline()));
    }
};

KAVENOR_TEST_MAIN_ON_PRIVATE_BUS(EndToEndTest)
#include "tst_end_to_end.moc"
