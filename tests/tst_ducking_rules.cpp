// The rules behind lowering the film: the level's course over time under the voice, the record a
// run keeps of what it lowered, and the one kept setting.
#include "ducking/DuckLevel.h"
#include "ducking/DuckRecord.h"
#include "ducking/DuckingSetting.h"
#include "ducking/LoopWaker.h"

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
