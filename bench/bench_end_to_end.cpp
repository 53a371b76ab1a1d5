// The built program as a user runs it, driven by the keyboard on private services (bus, PulseAudio
// null sink, Xvfb, mpv), and beside it, on the same film, player and sound server in the same run,
// the plain alternative a Linux user would script: the player's position every 100 ms and
// espeak-ng for each line that has fallen due. Prints:
// - launch to the main window shown, each launch starting Speech Dispatcher as on a desktop where
//   nothing else keeps it running; then, read as a screen reader does, how many voices the list
//   shows and when Speech Dispatcher's had arrived;
// - a line's due time on the film's clock to its first sound on the sink, at random phases of the
//   100 ms tick (the film is paused for a random while after each line), split into where the
//   time goes: the wait for the tick that sees the line due, that tick's position query, and
//   from the player's answer to the first sound (synthesis and the sound path);
// - Ctrl to silence;
// - processor and memory while waiting between lines.
#include "support/services/ChildProcesses.h"
#include "Figures.h"
#include "support/services/PrivateBus.h"
#include "support/services/ScreenReader.h"
#include "support/services/UserSession.h"
#include "support/services/XServer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <map>
#include <csignal>
#include <random>
#include <thread>
#include <unordered_set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = UserSession::Clock;
using namespace std::chrono_literals;

constexpr int kLaunches = 10;
constexpr int kVoiceLaunches = 3;
constexpr int kCues = 36;
constexpr int kCueSpacingMs = 2000;
constexpr int kCtrlLines = 10;
constexpr int kCtrlSpacingMs = 5000;
constexpr int kCtrlAfterOnsetMs = 800;
constexpr int kWaitMs = 15000;
constexpr auto kEarly = 60ms;
// The null sink plays digital silence: anything above this is the voice, its quiet edges too.
constexpr int kAudible = 100;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

QString Stamp(int ms)
{
    const int s = ms / 1000;
    return QString::asprintf("%02d:%02d:%02d:", s / 3600, s / 60 % 60, s % 60);
}

// Processor time and resident memory of a process and all its descendants; exited children
// that it waited for count too, as a shell's commands do. Resident memory counts a library's
// pages once in each process that maps them; the proportional size shares them out, so a tree
// of processes that map the same libraries is not counted twice over, but it also shares them
// with unrelated processes elsewhere on the machine. The tree's own pages, each counted once
// however many of its processes map it, lie between the two: the memory the tree holds.
struct Usage {
    double cpuSeconds = 0;
    double residentMb = 0;
    double proportionalMb = 0;
    double ownPagesMb = 0; // 0 when the page frames cannot be read (they need root)
    QStringList processes; // each one's name and resident memory
};

// The proportional set size of one process in MB, or 0 when it cannot be read.
double ProportionalMb(qint64 pid)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : rollup.readAll().split('\n'))
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// Adds the page frames that back the resident pages of one process.
void AddResidentFrames(qint64 pid, std::unordered_set<uint64_t>& frames)
{
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    QFile pagemap(QStringLiteral("/proc/%1/pagemap").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly) || !pagemap.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return;
    const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
    constexpr uint64_t kPresent = 1ull << 63;
    constexpr uint64_t kFrame = (1ull << 55) - 1;
    uint64_t from = 0, to = 0;
    std::vector<uint64_t> entries(4096);
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> range = line.split(' ').value(0).split('-');
        bool fromOk = false, toOk = false;
        if (range.size() == 2) {
            from = range[0].toULongLong(&fromOk, 16);
            to = range[1].toULongLong(&toOk, 16);
            if (!fromOk || !toOk)
                from = to = 0;
            continue;
        }
        // Only the mappings that hold resident pages are looked up, in pieces (a sanitizer build
        // reserves terabytes); the vsyscall page lies beyond what pagemap describes.
        if (!line.startsWith("Rss:") || line.simplified().split(' ').value(1) == "0" || from >= 0xffffffffff600000ull)
            continue;
        for (uint64_t at = from; at < to; at += entries.size() * page) {
            const uint64_t count = std::min<uint64_t>(entries.size(), (to - at) / page);
            if (!pagemap.seek(qint64(at / page * sizeof(uint64_t))))
                break;
            const qint64 got = pagemap.read(reinterpret_cast<char*>(entries.data()), qint64(count * sizeof(uint64_t)));
            if (got <= 0)
                break;
            for (qint64 i = 0; i < got / qint64(sizeof(uint64_t)); ++i)
                if ((entries[size_t(i)] & kPresent) && (entries[size_t(i)] & kFrame))
                    frames.insert(entries[size_t(i)] & kFrame);
        }
    }
}

Usage UsageOfTree(qint64 root)
{
    std::map<qint64, std::vector<qint64>> children;
    std::map<qint64, std::vector<unsigned long long>> fields; // utime stime cutime cstime
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // Fields after the command's name, which may hold spaces: state is field 3.
        const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (f.size() < 15)
            continue;
        children[f[1].toLongLong()].push_back(pid);
        fields[pid] = {f[11].toULongLong(), f[12].toULongLong(), f[13].toULongLong(), f[14].toULongLong()};
    }
    Usage usage;
    const double tick = double(sysconf(_SC_CLK_TCK));
    const double page = double(sysconf(_SC_PAGESIZE));
    std::unordered_set<uint64_t> frames;
    std::vector<qint64> todo{root};
    while (!todo.empty()) {
        const qint64 pid = todo.back();
        todo.pop_back();
        for (unsigned long long t : fields[pid])
            usage.cpuSeconds += double(t) / tick;
        QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
        QFile name(QStringLiteral("/proc/%1/comm").arg(pid));
        if (statm.open(QIODevice::ReadOnly) && name.open(QIODevice::ReadOnly)) {
            const double resident = statm.readAll().split(' ').value(1).toDouble() * page / (1024 * 1024);
            usage.residentMb += resident;
            usage.processes << QStringLiteral("%1 %2 MB").arg(QString::fromUtf8(name.readAll().trimmed())).arg(resident, 0, 'f', 1);
        }
        usage.proportionalMb += ProportionalMb(pid);
        AddResidentFrames(pid, frames);
        for (qint64 child : children[pid])
            todo.push_back(child);
    }
    usage.ownPagesMb = double(frames.size()) * page / (1024 * 1024);
    return usage;
}

// Every position query on the bus, seen by dbus-monitor: when it was asked, when the answer
// passed, and what the player answered.
class PositionQueries {
public:
    struct Query {
        QString sender;
        Clock::time_point asked;
        Clock::time_point answered;
        qlonglong us = -1;
    };

    bool Start()
    {
        testsupport::EndWithTest(monitor_);
        monitor_.start(QStringLiteral("dbus-monitor"),
                       {QStringLiteral("--session"), QStringLiteral("type='method_call',member='Get'"),
                        QStringLiteral("type='method_return'")});
        // The bus's clock is the wall clock; ours is the steady one.
        wallToSteady_ = Clock::now().time_since_epoch() -
                        std::chrono::duration_cast<Clock::duration>(std::chrono::system_clock::now().time_since_epoch());
        return monitor_.waitForStarted(5000);
    }

    // The queries answered so far, from the connection `sender` or (`others`) from all but it.
    std::vector<Query> Answered(const QString& sender, bool others)
    {
        Read();
        std::vector<Query> answered;
        for (const auto& [key, query] : queries_)
            if ((key.first == sender) != others && query.us >= 0)
                answered.push_back(query);
        std::sort(answered.begin(), answered.end(), [](const Query& a, const Query& b) { return a.asked < b.asked; });
        return answered;
    }

    // How much later than the truth dbus-monitor, a process of its own, stamps what it sees:
    // our own position queries, timed here, against its stamps of their answers. Subtracted
    // from every stamp from then on.
    double MeasureLag(MpvPlayer& player, const QString& self)
    {
        const size_t before = Answered(self, false).size();
        std::vector<Clock::time_point> answers;
        for (int i = 0; i < 40; ++i) {
            player.PositionMicroseconds();
            answers.push_back(Clock::now());
            QCoreApplication::processEvents();
            usleep(10000);
        }
        for (int i = 0; i < 50; ++i) { // dbus-monitor's output follows
            QCoreApplication::processEvents();
            usleep(10000);
        }
        const std::vector<Query> own = Answered(self, false);
        std::vector<double> lags;
        for (size_t i = 0; i < answers.size() && before + i < own.size(); ++i)
            lags.push_back(Ms(own[before + i].answered - answers[i]));
        lag_ = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double, std::milli>(bench::Percentile(lags, 0.5)));
        return Ms(lag_);
    }

private:
    void Read()
    {
        while (monitor_.canReadLine()) {
            const QString line = QString::fromUtf8(monitor_.readLine()).trimmed();
            if (line.startsWith(QLatin1String("method call ")) || line.startsWith(QLatin1String("method return ")) ||
                line.startsWith(QLatin1String("signal ")) || line.startsWith(QLatin1String("error "))) {
                header_ = Fields(line);
                arguments_.clear();
                continue;
            }
            arguments_ << line;
            if (header_.value("kind") == QLatin1String("call") && arguments_.size() == 2 &&
                arguments_[1] == QLatin1String("string \"Position\"")) {
                Query& query = queries_[{header_.value("sender"), header_.value("serial")}];
                query.sender = header_.value("sender");
                query.asked = Time(header_);
            }
            if (header_.value("kind") == QLatin1String("return") && arguments_.size() == 1) {
                auto query = queries_.find({header_.value("destination"), header_.value("reply_serial")});
                if (query != queries_.end() && line.startsWith(QLatin1String("variant"))) {
                    query->second.answered = Time(header_);
                    query->second.us = line.section(' ', -1).toLongLong();
                }
            }
        }
    }

    static QMap<QString, QString> Fields(const QString& line)
    {
        QMap<QString, QString> fields;
        fields["kind"] = line.section(' ', 1, 1);
        const QStringList words = line.split(' ');
        for (int i = 0; i < words.size(); ++i) {
            const QString word = QString(words[i]).remove(';');
            if (word.contains('='))
                fields[word.section('=', 0, 0)] = word.section('=', 1);
            if (word == QLatin1String("->") && i + 1 < words.size())
                fields["destination"] = words[i + 1].section('=', 1);
        }
        return fields;
    }

    Clock::time_point Time(const QMap<QString, QString>& header) const
    {
        const double wall = header.value("time").toDouble();
        return Clock::time_point(wallToSteady_ - lag_ +
                                 std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wall)));
    }

    QProcess monitor_;
    Clock::duration wallToSteady_{};
    Clock::duration lag_{};
    QMap<QString, QString> header_;
    QStringList arguments_;
    std::map<std::pair<QString, QString>, Query> queries_;
};

// Lines falling due one after another, each heard before the film pauses for a random while,
// so that each meets the tick at another phase.
struct CueFigures {
    std::vector<double> dueToSound, tickWait, query, answerToSound;
};

bool ListenUntilFilmAt(UserSession& session, int filmMs, Clock::time_point since)
{
    for (int waited = 0; !session.WhenFilmReached(filmMs, since) && waited < 60000; waited += 10)
        session.Listen(10);
    return session.WhenFilmReached(filmMs, since).has_value();
}

CueFigures HearCues(UserSession& session, PositionQueries& queries, const QString& except, Clock::time_point since,
                    std::mt19937& random)
{
    CueFigures figures;
    std::uniform_int_distribution<int> pause(100, 199); // a whole tick's worth of phases
    for (int i = 1; i <= kCues; ++i) {
        const int dueMs = i * kCueSpacingMs;
        if (!ListenUntilFilmAt(session, dueMs + kCueSpacingMs / 2, since))
            break;
        const Clock::time_point due = *session.WhenFilmReached(dueMs, since);
        const std::optional<UserSession::Sound> sound = session.FirstSoundFrom(due - kEarly, kAudible);
        if (sound && sound->start < due + std::chrono::milliseconds(kCueSpacingMs / 2)) {
            figures.dueToSound.push_back(Ms(sound->start - due));
            // The first answer that showed the line due is the tick that handed it on.
            for (const PositionQueries::Query& q : queries.Answered(except, true)) {
                if (q.asked < due - kEarly || (q.us + 500) / 1000 < dueMs)
                    continue;
                figures.tickWait.push_back(Ms(q.asked - due));
                figures.query.push_back(Ms(q.answered - q.asked));
                figures.answerToSound.push_back(Ms(sound->start - q.answered));
                break;
            }
        }
        if (i < kCues) {
            session.PausePlayer();
            session.Listen(pause(random));
            session.ResumePlayer();
        }
    }
    return figures;
}

void PrintCues(const char* who, const CueFigures& figures)
{
    std::printf("%s, %zu of %d lines heard:\n", who, figures.dueToSound.size(), kCues);
    bench::Print("  due time to first sound on the sink", figures.dueToSound);
    bench::Print("    wait for the tick that saw it due", figures.tickWait);
    bench::Print("    that tick's position query (bus round trip)", figures.query);
    bench::Print("    player's answer to first sound (speech, sound)", figures.answerToSound);
}

Usage UsageWhileWaiting(UserSession& session, qint64 pid, double* cpuPercent)
{
    const Usage before = UsageOfTree(pid);
    const Clock::time_point start = Clock::now();
    session.Listen(kWaitMs);
    const Usage after = UsageOfTree(pid);
    *cpuPercent = 100 * (after.cpuSeconds - before.cpuSeconds) / (Ms(Clock::now() - start) / 1000);
    return after;
}

int Fail(const char* what, const UserSession& session)
{
    std::fprintf(stderr, "bench_end_to_end: %s: %s\n", what, qPrintable(session.Error()));
    return 1;
}

// Ends the Speech Dispatcher that the program started for itself in `runtime`, its own runtime
// folder, so that the next launch starts it again; it would otherwise wait for clients a few
// seconds after the last one. False when none ran.
bool EndSpeechDispatcher(const QString& runtime)
{
    QFile pidFile(runtime + QStringLiteral("/speech-dispatcher/pid/speech-dispatcher.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return false;
    const pid_t pid = pid_t(pidFile.readAll().trimmed().toInt());
    if (pid <= 0 || ::kill(pid, SIGTERM) != 0)
        return false;
    for (int waited = 0; waited < 5000 && ::kill(pid, 0) == 0; waited += 10) {
        ::waitpid(pid, nullptr, WNOHANG); // when this process reaps orphans
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

bool WriteFile(const QString& path, const std::string& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

} // namespace

int main(int argc, char** argv)
{
    PrivateBus bus;
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const int cuesEndMs = kCues * kCueSpacingMs;
    const int ctrlStartMs = cuesEndMs + kCtrlSpacingMs;
    const int waitStartMs = ctrlStartMs + kCtrlLines * kCtrlSpacingMs;
    const int lastMs = waitStartMs + kWaitMs + 10000;
    const QString film = MpvPlayer::MakeFilm(folder.path(), lastMs / 1000 + 5);
    UserSession session;
    if (film.isEmpty() || !session.Start(film))
        return Fail("services", session);
    PositionQueries queries;
    if (!queries.Start()) {
        std::fprintf(stderr, "bench_end_to_end: dbus-monitor does not start\n");
        return 1;
    }
    const QString self = QDBusConnection::sessionBus().baseService();
    const double lag = queries.MeasureLag(session.Player(), self);
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::printf("the built program, driven by the keyboard on private services; random seed %u\n", seed);
    std::printf("dbus-monitor stamps the bus %.3f ms late (median over 40 of our own queries); taken off\n\n", lag);

    // Launch to window. Speech Dispatcher runs in a runtime folder of the program's own, where
    // no other client keeps it running.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    std::vector<double> launches;
    int serviceStarts = 0;
    for (int i = 0; i <= kLaunches; ++i) {
        if (!session.Launch(folder.path())) {
            std::fprintf(stderr, "launch %d of %d\n", i + 1, kLaunches + 1);
            return Fail("launch", session);
        }
        if (i > 0) // the first one fills the disk cache
            launches.push_back(Ms(session.WindowShownAt() - session.LaunchedAt()));
        session.EndProgram();
        serviceStarts += EndSpeechDispatcher(runtime.path());
    }
    bench::Print("launch to main window shown (xdotool polling)", launches);
    std::printf("  Speech Dispatcher started by %d of the %d launches\n", serviceStarts, kLaunches + 1);
    if (argc > 1 && QByteArray(argv[1]) == "launch") {
        // The screen reader's bus stays for the rest of the run: only here, where nothing follows.
        ScreenReader reader;
        QString error;
        if (!reader.Start(&error)) {
            std::fprintf(stderr, "bench_end_to_end: %s\n", qPrintable(error));
            return 1;
        }
        std::vector<double> lastVoice;
        std::vector<int> listed, served;
        for (int i = 0; i < kVoiceLaunches; ++i) {
            if (!session.Launch(folder.path()))
                return Fail("launch", session);
            // Speech Dispatcher's voices name their module; Festival's come with its Czech voices.
            const auto voices = [](const QJsonArray& windows) {
                std::vector<QString> names;
                const QJsonObject list = ScreenReader::Find(windows, QStringLiteral("list"));
                for (const QJsonValue& item : list.value("children").toArray())
                    names.push_back(item.toObject().value("name").toString());
                return names;
            };
            const auto fromService = [](const std::vector<QString>& names) {
                return int(std::count_if(names.begin(), names.end(),
                                         [](const QString& n) { return n.endsWith(QStringLiteral("(festival)")); }));
            };
            const QJsonArray windows = reader.WaitFor(session.ProgramId(), [&](const QJsonArray& w) {
                const std::vector<QString> names = voices(w);
                return std::any_of(names.begin(), names.end(),
                                   [](const QString& n) { return n.endsWith(QStringLiteral("(festival)")); });
            });
            const Clock::time_point read = Clock::now();
            const std::vector<QString> names = voices(windows);
            listed.push_back(int(names.size()));
            served.push_back(fromService(names));
            lastVoice.push_back(Ms(read - session.LaunchedAt()));
            session.EndProgram();
            EndSpeechDispatcher(runtime.path());
        }
        std::printf("voices listed, %d launches with a screen reader's bus:", kVoiceLaunches);
        for (int i = 0; i < kVoiceLaunches; ++i)
            std::printf(" %d (%d of Festival)", listed[size_t(i)], served[size_t(i)]);
        std::printf("\n");
        // An upper bound: the reading that first saw them ended then.
        bench::Print("launch to Festival's voices read in the list (AT-SPI)", lastVoice);
        return 0;
    }

    // The program: short lines, long lines cut by Ctrl, then a long wait.
    std::string lines;
    for (int i = 1; i <= kCues; ++i)
        lines += (Stamp(i * kCueSpacingMs) + "Ano.\r\n").toStdString();
    for (int i = 0; i < kCtrlLines; ++i)
        lines += (Stamp(ctrlStartMs + i * kCtrlSpacingMs) +
                  "Tohle je dlouha veta, ktera by trvala nekolik sekund, kdyby ji nikdo neprerusil.\r\n")
                     .toStdString();
    lines += (Stamp(lastMs) + "Konec.\r\n").toStdString();
    const QString subtitles = folder.filePath(QStringLiteral("bench.txt"));
    WriteFile(subtitles, lines);
    if (!session.Launch(folder.path()) || !session.SelectCzechVoice() || !session.OpenSubtitles(subtitles) ||
        !session.PressStart())
        return Fail("the program's session", session);
    const Clock::time_point programFrom = *session.WhenFilmReached(0);
    const CueFigures program = HearCues(session, queries, self, programFrom, random);

    std::vector<double> silenceAfter, silenceBefore, keyCall;
    for (int i = 0; i < kCtrlLines; ++i) {
        const int dueMs = ctrlStartMs + i * kCtrlSpacingMs;
        if (!ListenUntilFilmAt(session, dueMs, programFrom))
            break;
        const Clock::time_point due = *session.WhenFilmReached(dueMs, programFrom);
        std::optional<UserSession::Sound> line;
        for (int waited = 0; !(line = session.FirstSoundFrom(due - kEarly, kAudible)) && waited < 3000; waited += 10)
            session.Listen(10);
        if (!line)
            continue;
        session.Listen(std::max(0, kCtrlAfterOnsetMs - int(Ms(Clock::now() - line->start))));
        Clock::time_point after, before;
        if (!session.PressCtrl(&after, &before))
            return Fail("Ctrl", session);
        session.Listen(1000);
        const std::optional<UserSession::Sound> cut = session.FirstSoundFrom(due - kEarly, kAudible);
        if (!cut)
            continue;
        silenceAfter.push_back(Ms(cut->end - after));
        silenceBefore.push_back(Ms(cut->end - before));
        keyCall.push_back(Ms(before - after));
    }

    ListenUntilFilmAt(session, waitStartMs, programFrom);
    double programCpu = 0;
    const Usage programUsage = UsageWhileWaiting(session, session.ProgramId(), &programCpu);
    session.EndProgram();

    // The scripted alternative on the same film, from its start.
    const std::string scriptLines = lines.substr(0, lines.find(Stamp(ctrlStartMs).toStdString())) +
                                    (Stamp(lastMs) + "Konec.\r\n").toStdString();
    const QString scriptSubtitles = folder.filePath(QStringLiteral("script.txt"));
    WriteFile(scriptSubtitles, scriptLines);
    session.PausePlayer();
    session.SeekTo(0);
    QProcess script;
    testsupport::EndWithTest(script);
    script.setProcessChannelMode(QProcess::ForwardedChannels);
    script.start(QStringLiteral("bash"), {QStringLiteral(KAVENOR_SOURCE_DIR "/bench/scripted_reader.sh"),
                                          session.Player().BusName(), scriptSubtitles});
    session.Listen(500); // the script is polling
    const Clock::time_point scriptFrom = Clock::now();
    session.ResumePlayer();
    const CueFigures scripted = HearCues(session, queries, self, scriptFrom, random);
    ListenUntilFilmAt(session, cuesEndMs + 2000, scriptFrom);
    double scriptCpu = 0;
    const Usage scriptUsage = UsageWhileWaiting(session, script.processId(), &scriptCpu);
    script.kill();
    script.waitForFinished(3000);

    std::printf("\n");
    PrintCues("the program", program);
    PrintCues("the script (position every 100 ms, espeak-ng per line)", scripted);
    const double ratio = bench::Percentile(program.dueToSound, 0.5) / bench::Percentile(scripted.dueToSound, 0.5);
    std::printf("median due-to-sound, program / script: %.2f\n\n", ratio);
    bench::Print("Ctrl to last sound: from the key's call", silenceAfter);
    bench::Print("Ctrl to last sound: from the key's call having returned", silenceBefore);
    bench::Print("  (the key's call itself: xdotool key)", keyCall);
    std::printf("\nwhile waiting %d s for the next line:\n", kWaitMs / 1000);
    std::printf("  the program: %.2f %% of one core, %.1f MB resident, %.1f MB its own pages once, %.1f MB "
                "proportional\n",
                programCpu, programUsage.residentMb, programUsage.ownPagesMb, programUsage.proportionalMb);
    std::printf("  the script:  %.2f %% of one core, %.1f MB resident, %.1f MB its own pages once, %.1f MB "
                "proportional\n",
                scriptCpu, scriptUsage.residentMb, scriptUsage.ownPagesMb, scriptUsage.proportionalMb);
    std::printf("  resident by process, the program: %s\n", qPrintable(programUsage.processes.join(", ")));
    std::printf("\ngoals: due-to-sound median <= 55 ms, p95 <= 100 ms, <= 0.6 of the script's median; Ctrl to "
                "silence <= 10 ms;\n       launch to window <= 100 ms; waiting <= 0.5 %% of a core and <= 40 MB.\n");
    return 0;
}
