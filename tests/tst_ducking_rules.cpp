// The rules behind lowering the film: the level's course over time under the voice, the record a
// run keeps of what it lowered, and the one kept setting.
#include "ducking/DuckLevel.h"
#include "ducking/DuckRecord.h"
#include "ducking/DuckingSetting.h"
#include "ducking/LoopWaker.h"
#include "ducking/MirroredVolume.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using ducking::DuckLevel;
using Clock = DuckLevel::Clock;
using std::chrono::milliseconds;

namespace {

// One stretch of voice: heard from `start` until `end`, ms from the run's start.
struct Heard {
    int start;
    int end;
};

// The level every 10 ms over `ms`, the voice heard in the stretches given, each reported when it
// starts (as the engines do when their first sound goes to the speaker).
std::vector<double> Course(const std::vector<Heard>& voice, int ms, bool wanted = true)
{
    DuckLevel level;
    const Clock::time_point zero = Clock::now();
    Clock::time_point until{};
    std::vector<double> course;
    for (int t = 0; t <= ms; t += 10) {
        for (const Heard& h : voice)
            if (t >= h.start && t < h.end)
                until = zero + milliseconds(h.end);
        course.push_back(level.At(zero + milliseconds(t), until, wanted));
    }
    return course;
}

pa_cvolume Mono(pa_volume_t level)
{
    pa_cvolume volume;
    pa_cvolume_set(&volume, 1, level);
    return volume;
}

pa_cvolume Lowered(const pa_cvolume& user)
{
    pa_cvolume out;
    pa_sw_cvolume_multiply_scalar(&out, &user, pa_sw_volume_from_dB(-12.0));
    return out;
}

// A volume step of a player whose volume is its stream's level: 5 % of the full level, from the
// level it shows.
constexpr int kStep = PA_VOLUME_NORM / 20;

double LargestStep(const std::vector<double>& course)
{
    double largest = 0;
    for (size_t i = 1; i < course.size(); ++i)
        largest = std::max(largest, std::abs(course[i] - course[i - 1]));
    return largest;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<Heard>)

class DuckingRulesTest : public QObject {
    Q_OBJECT

private slots:
    void levelFollowsTheVoice_data()
    {
        QTest::addColumn<std::vector<Heard>>("voice");
        QTest::addColumn<int>("lowAt");    // fully down by then
        QTest::addColumn<int>("lowUntil"); // and still fully down then
        QTest::addColumn<int>("backAt");   // back at the film's own level by then
        QTest::newRow("one line") << std::vector<Heard>{{0, 1000}} << 150 << 1590 << 2100;
        QTest::newRow("close lines, 400 ms apart") << std::vector<Heard>{{0, 800}, {1200, 2000}} << 150 << 2590
                                                   << 3100;
        QTest::newRow("a line as the film comes back")
            << std::vector<Heard>{{0, 500}, {1250, 1800}} << 150 << 1000 << 2900;
    }
    void levelFollowsTheVoice()
    {
        QFETCH(std::vector<Heard>, voice);
        QFETCH(int, lowAt);
        QFETCH(int, lowUntil);
        QFETCH(int, backAt);
        const std::vector<double> course = Course(voice, backAt);
        QCOMPARE(course.at(size_t(lowAt / 10)), -12.0);
        QCOMPARE(course.at(size_t(lowUntil / 10)), -12.0);
        QCOMPARE(course.back(), 0.0);
        // Never a jump: at most 1.2 dB a step going down, less going up.
        QVERIFY2(LargestStep(course) <= 1.2 + 1e-9, qPrintable(QString::number(LargestStep(course))));
        QVERIFY(*std::min_element(course.begin(), course.end()) >= -12.0);
    }

    void closeLinesDoNotPump()
    {
        // 500 ms of silence between lines: the film stays down, no rise in between.
        const std::vector<double> course = Course({{0, 700}, {1200, 1900}, {2400, 3000}}, 3000);
        for (size_t i = 15; i < course.size(); ++i)
            QCOMPARE(course[i], -12.0);
    }

    void levelMovesAtMostOnceAStepHoweverOftenAsked()
    {
        // Each move is a call to the sound server; the voice reports many times a step.
        DuckLevel level;
        const Clock::time_point zero = Clock::now();
        int moves = 0;
        double before = 0;
        for (int t = 0; t <= 200; ++t) {
            const double now = level.At(zero + milliseconds(t), zero + milliseconds(1000), true);
            moves += now != before;
            before = now;
        }
        QCOMPARE(level.Db(), -12.0);
        QVERIFY2(moves <= 11, qPrintable(QString::number(moves)));
    }

    void voiceServiceStillSpeakingHoldsTheFilmDown()
    {
        DuckLevel level;
        const Clock::time_point zero = Clock::now();
        for (int t = 0; t <= 5000; t += 10)
            level.At(zero + milliseconds(t), Clock::time_point::max(), true);
        QCOMPARE(level.Db(), -12.0);
        QCOMPARE(level.NextChange(Clock::time_point::max()), Clock::time_point::max());
    }

    void notWantedNeverLowers()
    {
        const std::vector<double> course = Course({{0, 1000}}, 2000, false);
        QCOMPARE(*std::min_element(course.begin(), course.end()), 0.0);
    }

    // The player's steps while the film is lowered, each taken from the level it shows: where the
    // viewer meant the film to be, as a fraction of its full level.
    void playersStepsAreMeantFromTheLevelBeforeLowering_data()
    {
        QTest::addColumn<int>("user");  // the level before lowering, in % of the full level
        QTest::addColumn<int>("steps"); // down when below 0
        QTest::addColumn<int>("meant");
        QTest::newRow("four steps down from the full level") << 100 << -4 << 80;
        QTest::newRow("one step down from 80 %") << 80 << -1 << 75;
        QTest::newRow("two steps up from 60 %") << 60 << 2 << 70;
        QTest::newRow("up from the full level stays there") << 100 << 3 << 100;
        QTest::newRow("up from 90 % stops at the full level") << 90 << 4 << 100;
        QTest::newRow("above the full level, up stays there") << 150 << 1 << 150;
        QTest::newRow("above the full level, down from there") << 150 << -2 << 140;
        QTest::newRow("down from 10 % towards silence") << 10 << -3 << 0;
    }
    void playersStepsAreMeantFromTheLevelBeforeLowering()
    {
        QFETCH(int, user);
        QFETCH(int, steps);
        QFETCH(int, meant);
        pa_cvolume level = Mono(pa_volume_t(PA_VOLUME_NORM * user / 100));
        for (int i = 0; i < std::abs(steps); ++i) {
            // The player shows the lowered level, steps from it, and is lowered again under the
            // level meant.
            const pa_cvolume shown = Lowered(level);
            const int64_t next = int64_t(shown.values[0]) + (steps < 0 ? -kStep : kStep);
            const pa_cvolume stepped = Mono(pa_volume_t(std::clamp<int64_t>(next, 0, PA_VOLUME_NORM)));
            level = ducking::LevelMeant(level, shown, stepped);
        }
        // Within a rounding of each step; towards silence a step from a shown level already near
        // it moves less than a step.
        QVERIFY2(std::abs(int(level.values[0]) - int(PA_VOLUME_NORM) * meant / 100) <=
                     (meant == 0 ? int(PA_VOLUME_NORM) / 50 : 4),
                 qPrintable(QString::number(100.0 * level.values[0] / PA_VOLUME_NORM)));
    }

    void playerVolumeShowingTheLoweredLevelIsTold_data()
    {
        QTest::addColumn<double>("playerVolume");
        QTest::addColumn<int>("user"); // the stream's levels, of the full level's 65536
        QTest::addColumn<int>("set");
        QTest::addColumn<bool>("shows");
        QTest::newRow("VLC's volume of a lowered stream") << 0.629959 << 65536 << 41285 << true;
        QTest::newRow("VLC's volume of a lowered stream at 80 %") << 0.503967 << 52429 << 33028 << true;
        QTest::newRow("mpv's own volume over its lowered stream") << 1.0 << 65536 << 41285 << false;
        QTest::newRow("said during the fall, stream further down") << 0.8 << 65536 << 41285 << false;
        QTest::newRow("a stream at the user's level") << 0.8 << 52429 << 52429 << false;
    }
    void playerVolumeShowingTheLoweredLevelIsTold()
    {
        QFETCH(double, playerVolume);
        QFETCH(int, user);
        QFETCH(int, set);
        QFETCH(bool, shows);
        QCOMPARE(ducking::ShowsLoweredLevel(playerVolume, Mono(pa_volume_t(user)), Mono(pa_volume_t(set))), shows);
    }

    void levelAtRestAsksForNoWakeUp()
    {
        DuckLevel level;
        QCOMPARE(level.NextChange(Clock::now()), Clock::time_point::max());
    }

    // Asked between two rounds of the loop, after it looked at what it was asked and before it
    // prepares the next round, a wake-up still ends that round's poll, and only that one.
    void wakeUpBeforeTheLoopPreparesIsKept()
    {
        pa_mainloop* loop = pa_mainloop_new();
        QVERIFY(loop);
        {
            ducking::LoopWaker waker(loop);
            waker.Wake();
            const int bound = 2000000; // µs; the poll returns at once when woken
            QCOMPARE(pa_mainloop_prepare(loop, bound), 0);
            QVERIFY(pa_mainloop_poll(loop) > 0);
            QVERIFY(pa_mainloop_dispatch(loop) > 0);
            QCOMPARE(pa_mainloop_prepare(loop, 0), 0);
            QCOMPARE(pa_mainloop_poll(loop), 0);
            QCOMPARE(pa_mainloop_dispatch(loop), 0);
        }
        pa_mainloop_free(loop);
    }

    void recordReadsBackWhatWasWritten()
    {
        ducking::DuckRecord record;
        record.serverCookie = "0a1b2c3d";
        record.streams.push_back({7, 4242, "front-left,front-right", {52428, 52000}, 13000,
                                  "sink-input-by-application-name:Firefox Web Browser"});
        record.streams.push_back({12, 77, "mono", {65536}, 16383, ""});
        const auto read = ducking::ParseRecord(ducking::FormatRecord(record));
        QVERIFY(read);
        QCOMPARE(read->serverCookie, record.serverCookie);
        QCOMPARE(read->streams.size(), size_t(2));
        for (size_t i = 0; i < 2; ++i) {
            QCOMPARE(read->streams[i].index, record.streams[i].index);
            QCOMPARE(read->streams[i].process, record.streams[i].process);
            QCOMPARE(read->streams[i].channelMap, record.streams[i].channelMap);
            QCOMPARE(read->streams[i].level, record.streams[i].level);
            QCOMPARE(read->streams[i].floor, record.streams[i].floor);
            QCOMPARE(read->streams[i].restoreId, record.streams[i].restoreId);
        }
    }

    void damagedRecordIsRefused_data()
    {
        QTest::addColumn<std::string>("text");
        QTest::newRow("empty") << std::string();
        QTest::newRow("no server line") << std::string("stream 1 9 mono 10 1 100 x\n");
        QTest::newRow("no server named") << std::string("server \nstream 1 9 mono 10 1 100 x\n");
        QTest::newRow("fewer levels than channels") << std::string("server 1\nstream 1 9 mono 10 2 100\n");
        QTest::newRow("no channels") << std::string("server 1\nstream 1 9 mono 10 0 x\n");
        QTest::newRow("not a number") << std::string("server 1\nstream one 9 mono 10 1 100 x\n");
        QTest::newRow("no process") << std::string("server 1\nstream 1 mono 10 1 100 x\n");
        QTest::newRow("cut short") << std::string("server 1\nstream 1 9 mono\n");
    }
    void damagedRecordIsRefused()
    {
        QFETCH(std::string, text);
        QVERIFY(!ducking::ParseRecord(text));
    }

    void onlyRecordsOfEndedRunsAreLeftBehind()
    {
        QTemporaryDir folder;
        const std::string path = folder.path().toStdString();
        ducking::DuckRecord record{"1", {{1, 9, "mono", {65536}, 16000, ""}}};
        ducking::WriteRecord(path, record); // this process's own: it runs
        // Process 1 runs, but it is not the program that wrote the record.
        std::ofstream(path + "/ducked-1-kavenor") << ducking::FormatRecord(record);
        // Another program's running process, which Kavenor itself is to a test.
        const std::string init = [] {
            std::ifstream comm("/proc/1/comm");
            std::string name;
            std::getline(comm, name);
            return name;
        }();
        std::ofstream(path + "/ducked-1-" + init) << ducking::FormatRecord(record);
        std::ofstream(path + "/unrelated") << "x";
        const auto left = ducking::RecordsLeftBehind(path);
        QCOMPARE(left, std::vector<std::string>{path + "/ducked-1-kavenor"});
        ducking::WriteRecord(path, {"1", {}}); // nothing lowered: no record
        QVERIFY(!QFile::exists(QString::fromStdString(ducking::RecordPath(path))));
    }

    // The record holds the sound server's cookie and is trusted at the next start: it is kept
    // where no other user can read it, put files beside it or have it written through a link.
    void recordIsKeptForThisUserAlone_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("kept");
        QTest::newRow("not there yet") << "absent" << true;
        QTest::newRow("this user's, open to all") << "open" << true;
        QTest::newRow("another user's, made first") << "other" << false;
        QTest::newRow("a link to a folder") << "link" << false;
    }
    void recordIsKeptForThisUserAlone()
    {
        QFETCH(QString, folder);
        QFETCH(bool, kept);
        if (folder == "other" && geteuid() != 0)
            QSKIP("only root can give a folder to another user");
        QTemporaryDir dir;
        const std::string base = dir.path().toStdString();
        const std::string records = base + "/kavenor";
        const std::string victim = base + "/victim"; // a file of the user's
        std::ofstream(victim) << "the user's own";
        if (folder == "link") {
            QCOMPARE(mkdir((base + "/elsewhere").c_str(), 0700), 0);
            QCOMPARE(symlink((base + "/elsewhere").c_str(), records.c_str()), 0);
        } else if (folder != "absent") {
            QCOMPARE(mkdir(records.c_str(), 0700), 0);
            QCOMPARE(chmod(records.c_str(), 0777), 0);
            // What another user could plant there: links where the record is written.
            QCOMPARE(symlink(victim.c_str(), (ducking::RecordPath(records) + ".new").c_str()), 0);
            QCOMPARE(symlink(victim.c_str(), ducking::RecordPath(records).c_str()), 0);
            if (folder == "other")
                QCOMPARE(lchown(records.c_str(), 65534, 65534), 0);
        }
        QCOMPARE(ducking::OwnFolder(records), kept);
        const ducking::DuckRecord record{"0a1b2c3d", {{1, 9, "mono", {65536}, 16000, ""}}};
        ducking::WriteRecord(records, record);
        std::ifstream in(victim);
        std::string text;
        std::getline(in, text);
        QCOMPARE(text, std::string("the user's own"));
        struct stat status {};
        const bool written = lstat(ducking::RecordPath(records).c_str(), &status) == 0 && S_ISREG(status.st_mode);
        QCOMPARE(written, kept);
        if (!kept)
            return;
        QCOMPARE(status.st_mode & 0777, 0600u);
        QCOMPARE(lstat(records.c_str(), &status), 0);
        QCOMPARE(status.st_mode & 0777, 0700u);
        const auto read = ducking::ReadRecord(ducking::RecordPath(records));
        QVERIFY(read);
        QCOMPARE(read->serverCookie, record.serverCookie);
    }

    // A record is believed only from a regular file of the user's own.
    void recordIsReadFromTheUsersOwnFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("read");
        QTest::newRow("the user's") << "own" << true;
        QTest::newRow("a link to the user's") << "link" << false;
        QTest::newRow("another user's") << "other" << false;
        QTest::newRow("a named pipe") << "pipe" << false;
    }
    void recordIsReadFromTheUsersOwnFile()
    {
        QFETCH(QString, file);
        QFETCH(bool, read);
        if (file == "other" && geteuid() != 0)
            QSKIP("only root can give a file to another user");
        QTemporaryDir dir;
        const std::string own = dir.filePath("own").toStdString();
        const std::string path = dir.filePath("record").toStdString();
        std::ofstream(own) << ducking::FormatRecord({"0a1b2c3d", {{1, 9, "mono", {65536}, 16000, ""}}});
        if (file == "own" || file == "other")
            QCOMPARE(rename(own.c_str(), path.c_str()), 0);
        if (file == "other")
            QCOMPARE(chown(path.c_str(), 65534, 65534), 0);
        if (file == "link")
            QCOMPARE(symlink(own.c_str(), path.c_str()), 0);
        if (file == "pipe")
            QCOMPARE(mkfifo(path.c_str(), 0600), 0); // never waited on
        QCOMPARE(ducking::ReadRecord(path).has_value(), read);
    }

    void settingIsKeptInTheConfigurationFolder()
    {
        QTemporaryDir folder;
        qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
        QVERIFY(ducking::LoadDuckingWanted()); // on by default
        QVERIFY(ducking::SaveDuckingWanted(false));
        QCOMPARE(QString::fromStdString(ducking::SettingPath()), folder.filePath("kavenor/kavenor.conf"));
        QVERIFY(!ducking::LoadDuckingWanted());
        QVERIFY(ducking::SaveDuckingWanted(true));
        QVERIFY(ducking::LoadDuckingWanted());
        qunsetenv("XDG_CONFIG_HOME");
        qputenv("HOME", folder.path().toUtf8());
        QCOMPARE(QString::fromStdString(ducking::SettingPath()), folder.filePath(".config/kavenor/kavenor.conf"));
    }
};

QTEST_GUILESS_MAIN(DuckingRulesTest)
#include "tst_ducking_rules.moc"
