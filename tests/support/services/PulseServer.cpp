/*
 * Runs a PulseAudio daemon with a null sink and records that sink's monitor through parec. Start()
 * needs a PrivateBus made first, and sets PULSE variables in this process so that clients started
 * later reach this daemon. Pump() is the one place where sound is collected: it turns bytes into
 * samples and notes when each block came, and the search and timing methods read only what it
 * stored. Nothing clears those stores, so indices stay valid when the recorder starts again.
 */
#include "support/services/PulseServer.h"

#include "support/services/ChildProcesses.h"
#include "support/services/PrivateBus.h"
#include "support/TempFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstdlib>

namespace testsupport {

PulseServer::~PulseServer()
{
    Stop();
}

bool PulseServer::Start(QString* error)
{
    // The daemon claims its names on the session bus and ends when a desktop's sound server
    // holds them already.
    const PrivateBus* bus = PrivateBus::Current();
    if (!bus) {
        *error = QStringLiteral("the test starts no private session bus for pulseaudio");
        return false;
    }
    if (!dir_.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString root = dir_.path();
    const QString socket = root + "/native";
    const QString config = root + "/client.conf";
    // Clients must not start a daemon of their own when this one is gone, as after Kill().
    WriteFile(config, "autospawn = no\n");
    qputenv("PULSE_RUNTIME_PATH", (root + "/runtime").toUtf8());
    qputenv("PULSE_STATE_PATH", (root + "/state").toUtf8());
    qputenv("PULSE_CLIENTCONFIG", config.toUtf8());
    qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
    // Clients would otherwise read, or make, the cookie in the user's own configuration.
    qputenv("PULSE_COOKIE", (root + "/cookie").toUtf8());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromStdString(bus->Address()));
    daemon_.setProcessEnvironment(environment);
    daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    EndWithTest(daemon_);
    daemon_.start(QStringLiteral("pulseaudio"),
                  {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                   "-L", "module-native-protocol-unix socket=" + socket +
                             " auth-anonymous=1 auth-cookie-enabled=0",
                   "-L", "module-null-sink sink_name=test"});
    if (!daemon_.waitForStarted(5000)) {
        *error = QStringLiteral("pulseaudio does not start: ") + daemon_.errorString();
        return false;
    }
    // Running out of tries is no error here: the last pactl call of the method decides.
    for (int i = 0; i < 100; ++i) {
        if (QFileInfo::exists(socket) && Pactl({"info"}))
            break;
        if (daemon_.state() != QProcess::Running) {
            *error = QStringLiteral("pulseaudio ended at start");
            return false;
        }
        QThread::msleep(50);
    }
    // A null sink renders far ahead unless some reader asks for low latency.
    keepLowLatency_.setStandardOutputFile(QProcess::nullDevice());
    EndWithTest(keepLowLatency_);
    keepLowLatency_.start(QStringLiteral("parec"),
                          {"-d", "test.monitor", "--latency-msec=10", "--raw"});
    keepLowLatency_.waitForStarted(5000);
    // waitForStarted() tells only that parec runs; the pause gives it time to connect before the
    // sink is suspended and resumed.
    QThread::msleep(200);
    Pactl({"suspend-sink", "test", "1"});
    Pactl({"suspend-sink", "test", "0"});
    return Pactl({"info"}) ? true : (*error = QStringLiteral("pulseaudio does not answer"), false);
}

void PulseServer::Stop()
{
    for (QProcess* p : {&keepLowLatency_, &daemon_}) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(3000)) {
            p->kill();
            p->waitForFinished(3000);
        }
    }
}

void PulseServer::Kill()
{
    daemon_.kill();
    daemon_.waitForFinished(3000);
    Stop();
}

bool PulseServer::Pactl(const QStringList& arguments)
{
    QProcess pactl;
    pactl.setStandardOutputFile(QProcess::nullDevice());
    pactl.setStandardErrorFile(QProcess::nullDevice());
    pactl.start(QStringLiteral("pactl"), arguments);
    // exitCode() means something only after a normal exit, so a crash is ruled out first.
    return pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit &&
           pactl.exitCode() == 0;
}

MonitorRecorder::~MonitorRecorder()
{
    Stop();
}

bool MonitorRecorder::Start(const QString& sink)
{
    EndWithTest(parec_);
    // Pump() decodes exactly this format, two bytes a sample on one channel, and PlayedAt() counts
    // on kRate; change them together.
    parec_.start(QStringLiteral("parec"),
                 {"-d", sink + ".monitor", "--raw", "--format=s16le", "--channels=1",
                  "--rate=" + QString::number(kRate), "--latency-msec=10"});
    return parec_.waitForStarted(5000);
}

void MonitorRecorder::Stop()
{
    if (parec_.state() == QProcess::NotRunning)
        return;
    parec_.terminate();
    if (!parec_.waitForFinished(3000)) {
        parec_.kill();
        parec_.waitForFinished(3000);
    }
}

void MonitorRecorder::Pump(int ms)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        // At least 1 ms: the time left can round to 0 or turn negative once the end has passed,
        // and -1 would wait without limit.
        parec_.waitForReadyRead(std::max<int>(1, static_cast<int>(left.count())));
        const QByteArray data = parec_.readAllStandardOutput();
        if (data.isEmpty())
            continue;
        arrivals_.push_back({samples_.size(), Clock::now()});
        pending_.append(data);
        // A block can end inside a sample: of 5 bytes, 4 make two samples and the fifth waits for
        // the next block.
        const qsizetype whole = pending_.size() / 2 * 2;
        for (qsizetype i = 0; i < whole; i += 2)
            samples_.push_back(static_cast<int16_t>(static_cast<uint8_t>(pending_[i]) |
                                                    (static_cast<uint8_t>(pending_[i + 1]) << 8)));
        pending_.remove(0, whole);
    }
}

std::optional<size_t> MonitorRecorder::FirstLoud(size_t from, int threshold) const
{
    for (size_t i = from; i < samples_.size(); ++i)
        if (std::abs(samples_[i]) > threshold)
            return i;
    return std::nullopt;
}

size_t MonitorRecorder::EndOfLoud(int threshold) const
{
    // The result fits as a start for FirstLoud(): if the last loud sample is 7 it is 8, and with
    // none it is 0.
    for (size_t i = samples_.size(); i > 0; --i)
        if (std::abs(samples_[i - 1]) > threshold)
            return i;
    return 0;
}

MonitorRecorder::Clock::time_point MonitorRecorder::ArrivalOf(size_t index) const
{
    Clock::time_point when{};
    // Blocks are in order, so the last one starting at or before the index holds it: with starts
    // 0, 441 and 882, index 500 takes the second's time.
    for (const auto& [first, time] : arrivals_) {
        if (first > index)
            break;
        when = time;
    }
    return when;
}

MonitorRecorder::Clock::time_point MonitorRecorder::PlayedAt(size_t index) const
{
    const auto span = [](size_t samples) {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(samples) / kRate));
    };
    Clock::time_point start = Clock::time_point::max();
    // A block starting at sample 22050 that came at 1.3 s implies a start at 0.3 s; one at 44100
    // that came at 2.1 s implies 0.1 s. The minimum wins, so sample 11025 played at 0.6 s.
    for (const auto& [first, time] : arrivals_)
        start = std::min(start, time - span(first));
    return start + span(index);
}

} // namespace testsupport
