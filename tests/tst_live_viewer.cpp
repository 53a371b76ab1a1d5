// The viewer's acts in the player, on real parts: a pause silences the line and playing on says
// it again; a jump back reads the lines there again; a jump far ahead skips the passed lines;
// a film played faster is read faster.
#include "support/TestMain.h"
#include "support/services/LiveRig.h"
#include "viewer/PlayerFollow.h"

#include <QtTest>

using namespace std::chrono_literals;
using Clock = LiveRig::Clock;

namespace {

// Where the film is on the steady clock, from one read of the player's own position.
struct FilmClock {
    Clock::time_point at;
    int ms;
    Clock::time_point When(int filmMs) const { return at + std::chrono::milliseconds(filmMs - ms); }
};

FilmClock ReadFilmClock(MpvPlayer& player)
{
    const Clock::time_point at = Clock::now();
    return {at, int(player.PositionMicroseconds() / 1000)};
}

// Nothing loud arrived from `from` until `until`.
bool QuietBetween(const LiveRig& rig, Clock::time_point from, Clock::time_point until)
{
    const auto heard = rig.FirstSoundAfter(from);
    return !heard || *heard >= until;
}

// How long the first sound after a moment lasted, to the first stretch of 300 ms without sound;
// nothing when there was none.
std::optional<double> SoundLengthMsAfter(const LiveRig& rig, Clock::time_point moment)
{
    const testsupport::MonitorRecorder& monitor = rig.Monitor();
    size_t from = 0;
    while (from < monitor.Size() && monitor.ArrivalOf(from) < moment)
        ++from;
    const auto first = monitor.FirstLoud(from, LiveRig::kLoud);
    if (!first)
        return std::nullopt;
    const size_t gap = testsupport::MonitorRecorder::kRate * 3 / 10;
    size_t last = *first;
    for (size_t i = *first; i < monitor.Size() && i - last < gap; ++i)
        if (std::abs(monitor.Samples()[i]) > LiveRig::kLoud)
            last = i;
    return double(last - *first) * 1000.0 / testsupport::MonitorRecorder::kRate;
}

// Lines every two seconds from 1 s to `lastSecond`, each of its own.
std::string LinesEveryTwoSeconds(int lastSecond)
{
    std::string lines;
    for (int s = 1; s <= lastSecond; s += 2)
        lines += QString::asprintf("00:00:%02d:Řádek číslo %d\n", s, s).toStdString();
    return lines;
}

// A line that takes espeak-ng's Czech voice several seconds.
const char* const kLongLine = "Potom přišel průvodčí a dlouze nám vysvětloval, proč vlak stojí, kdy asi pojede dál "
                              "a kde na nás v příští stanici čeká autobus.";

} // namespace

class LiveViewerTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<LiveRig> rig_;

    bool StartReading(int filmSeconds, const std::string& subtitles)
    {
        rig_ = std::make_unique<LiveRig>();
        QString error;
        if (!rig_->Start(filmSeconds, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        if (!rig_->SelectVoice("Czech") || !rig_->OpenSubtitles(subtitles))
            return false;
        rig_->PressStart();
        return rig_->Form().Timer->Enabled();
    }

private slots:
    void cleanup() { rig_.reset(); }

    void pauseMidLineSilencesItAndPlayingOnSaysItAgain()
    {
        QVERIFY(StartReading(20, std::string("00:00:01:") + kLongLine + "\n00:00:15:Konec.\n\n"));
        rig_->Listen(2000);
        QVERIFY2(rig_->FirstSoundAfter(rig_->WhenFilmAt(1000) - 20ms), "the long line was not heard");

        QVERIFY(rig_->Player().Pause());
        const Clock::time_point paused = Clock::now();
        rig_->Listen(2500);
        QVERIFY2(QuietBetween(*rig_, paused + 1000ms, Clock::now()), "the line went on over the paused film");

        QVERIFY(rig_->Player().Play());
        const FilmClock film = ReadFilmClock(rig_->Player());
        rig_->Listen(2500);
        const auto again = rig_->FirstSoundAfter(film.at);
        QVERIFY2(again, "the cut line was not said again when the film played on");
        QVERIFY2(*again < film.When(15000), "what was heard was the next line, not the cut one");
    }

    void pauseOfKavenorsOwnLetsTheLineGoOn()
    {
        QVERIFY(StartReading(20, std::string("00:00:01:") + kLongLine + "\n00:00:15:Konec.\n\n"));
        rig_->Listen(1500);
        QVERIFY2(rig_->FirstSoundAfter(rig_->WhenFilmAt(1000) - 20ms), "the long line was not heard");

        viewer::MarkOwnPause();
        QVERIFY(rig_->Player().Pause());
        const Clock::time_point paused = Clock::now();
        rig_->Listen(2000);
        QVERIFY2(rig_->FirstSoundAfter(paused + 1000ms), "the line stopped at a pause of Kavenor's own");
    }

    void jumpBackReadsTheLinesThereAgain()
    {
        QVERIFY(StartReading(30, "00:00:01:Jedna.\n00:00:03:Dva.\n00:00:05:Tři.\n00:00:25:Konec.\n\n"));
        rig_->Listen(6500);
        QVERIFY2(rig_->FirstSoundAfter(rig_->WhenFilmAt(5000) - 20ms), "the third line was not heard");

        QVERIFY(rig_->Player().SeekTo(2000));
        const FilmClock film = ReadFilmClock(rig_->Player());
        rig_->Listen(4000);
        // The line at 1 s, passed by the jump, stays unspoken; those after it are heard again.
        QVERIFY2(QuietBetween(*rig_, film.at, film.When(3000) - 20ms), "a line was heard before the one due");
        const auto second = rig_->FirstSoundAfter(film.When(3000) - 20ms);
        QVERIFY2(second, "the line at 3 s was not read again");
        QVERIFY2(*second < film.When(5000) - 20ms, "the line at 3 s was not heard before the one at 5 s");
        QVERIFY2(rig_->FirstSoundAfter(film.When(5000) - 20ms), "the line at 5 s was not read again");
    }

    void jumpFarAheadSkipsThePassedLines()
    {
        QVERIFY(StartReading(40, LinesEveryTwoSeconds(19) + "00:00:30:Konec.\n\n"));
        rig_->Listen(1500);
        QVERIFY2(rig_->FirstSoundAfter(rig_->WhenFilmAt(1000) - 20ms), "the first line was not heard");

        QVERIFY(rig_->Player().SeekTo(25000));
        const FilmClock film = ReadFilmClock(rig_->Player());
        rig_->Listen(6000);
        // The nine lines from 3 s to 19 s were passed: the voice waits for the one at 30 s.
        QVERIFY2(QuietBetween(*rig_, film.at + 1000ms, film.When(30000) - 20ms), "a passed line was read");
        QVERIFY2(rig_->FirstSoundAfter(film.When(30000) - 20ms), "the line at 30 s was not heard");
    }

    void filmPlayedFasterIsReadFaster()
    {
        const std::string line = "Vlak dnes přijede do stanice později než obvykle";
        QVERIFY(StartReading(30, "00:00:01:" + line + "\n00:00:12:" + line + "\n00:00:28:Konec.\n\n"));
        rig_->Listen(5000);
        const auto atOwnSpeed = SoundLengthMsAfter(*rig_, rig_->WhenFilmAt(1000) - 20ms);
        QVERIFY2(atOwnSpeed, "the line at the film's own speed was not heard");

        QVERIFY(rig_->Player().SetRate(1.5));
        const FilmClock film = ReadFilmClock(rig_->Player());
        // From about 5 s on, the film reaches the second line at 12 s within 5 s.
        rig_->Listen(8000);
        const auto faster = SoundLengthMsAfter(*rig_, film.at);
        QVERIFY2(faster, "the line at 1.5 times the speed was not heard");
        qInfo("the same line sounded %.0f ms at the film's own speed, %.0f ms at 1.5 times", *atOwnSpeed, *faster);
        QVERIFY2(*faster < 0.85 * *atOwnSpeed, "the voice did not follow the film's speed");
    }
};

KAVENOR_TEST_MAIN_ON_PRIVATE_BUS(LiveViewerTest)
#include "tst_live_viewer.moc"
