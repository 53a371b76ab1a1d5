/*
 * Runs mpv as a child process and drives it over D-Bus, finding its MPRIS name by the process id
 * that owns it. The constructor settles busName_ and trackId_, and later requests go to that name
 * through CallBus. Where a reply does not prove that a change has happened, the methods poll the
 * player's properties until it shows or a deadline passes. All of this blocks the calling thread,
 * with sleeps between the polls.
 */
#include "support/services/MpvPlayer.h"

#include "support/services/BusQueries.h"
#include "support/services/ChildProcesses.h"
#include "support/films/TestFilms.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <csignal>

using testsupport::AskBus;

namespace {

const QString MprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
constexpr int StartBoundMs = 15000;

// A call that gets no answer within 2 seconds returns an error message, so callers look at the
// reply's type. Polling loops test their deadline only between calls and can overrun it by that
// long.
QDBusMessage CallBus(const QString& service, const QString& path, const QString& interface,
                     const QString& method, const QVariantList& arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
}

// An error or an empty reply becomes an invalid QVariant, which converts to 0, an empty string or
// an empty map: a caller that must tell zero from failure has to check the conversion.
QVariant FirstArgument(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first();
}

// The MPRIS name that the process with this id owns, if any yet.
QString MprisNameOf(qint64 pid)
{
    for (const QString& name : AskBus(QStringLiteral("ListNames")).toStringList()) {
        if (name.startsWith(QLatin1String("org.mpris.MediaPlayer2.")) &&
            AskBus(QStringLiteral("GetConnectionUnixProcessID"), {name}).toLongLong() == pid)
            return name;
    }
    return {};
}

// Whether every thread of the process is stopped, as /proc reports it.
bool AllThreadsStopped(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // No entries means the process is gone or unreadable; without this test the loop would check
    // nothing and report it as stopped.
    if (threads.isEmpty())
        return false;
    for (const QString& thread : threads) {
        QFile stat(tasks.filePath(thread + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        // The state follows the command name, which is in parentheses and may hold spaces.
        const QByteArray line = stat.readAll();
        // In "1234 (mpv) S 1" the last ')' is at index 9 and the state at 11. Without a ')' the
        // sum is -1 + 2 = 1, which the test below rejects.
        const qsizetype state = line.lastIndexOf(')') + 2;
        if (state < 2 || state >= line.size() || (line[state] != 'T' && line[state] != 't'))
            return false;
    }
    return true;
}

} // namespace

QString MpvPlayer::MakeFilm(const QString& folder, int seconds)
{
    return MakeTestFilm(folder, QStringLiteral("film.mkv"), seconds);
}

QString MpvPlayer::MakeToneFilm(const QString& folder, int seconds)
{
    return MakeTestFilm(folder, QStringLiteral("tone.mkv"), seconds, {}, FilmTone{44100, 0.12});
}

MpvPlayer::MpvPlayer(const QString& film, Sound sound) : MpvPlayer(QStringList{film}, sound) {}

MpvPlayer::MpvPlayer(const QStringList& films, Sound sound)
{
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setStandardOutputFile(QProcess::nullDevice());
    testsupport::EndWithTest(process_);
    // --hr-seek makes seeks land on the exact time instead of a keyframe, which SeekTo's tolerance
    // relies on; --keep-open keeps mpv from quitting when the film ends.
    process_.start(QStringLiteral("mpv"),
                   QStringList{QStringLiteral("--no-config"), QStringLiteral("--script=/etc/mpv/scripts/mpris.so"),
                    QStringLiteral("--vo=null"),
                    sound == Sound::None ? QStringLiteral("--ao=null") : QStringLiteral("--ao=pulse"),
                    QStringLiteral("--pause"),
                    QStringLiteral("--keep-open=yes"), QStringLiteral("--hr-seek=yes"),
                    QStringLiteral("--really-quiet")} +
                       films);
    if (!process_.waitForStarted())
        return;
    // The name comes before the film is loaded: only a known length makes Position meaningful.
    QDeadlineTimer deadline(StartBoundMs);
    // Watching the process state too makes a player that dies at start fail at once, not after the
    // full bound.
    while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
        const QString name = MprisNameOf(process_.processId());
        if (!name.isEmpty()) {
            // Property sends to busName_, so it is set before the length is known; the clear() at
            // the end takes it back when no length came, and Ready() is then false.
            busName_ = name;
            const QVariantMap metadata = qdbus_cast<QVariantMap>(Property(QStringLiteral("Metadata")));
            if (metadata.contains(QStringLiteral("mpris:length"))) {
                trackId_ = qvariant_cast<QDBusObjectPath>(metadata.value(QStringLiteral("mpris:trackid"))).path();
                return;
            }
        }
        QThread::msleep(50);
    }
    busName_.clear();
}

MpvPlayer::~MpvPlayer()
{
    if (process_.state() != QProcess::NotRunning) {
        Thaw();
        process_.kill();
        process_.waitForFinished();
    }
}

// True means only that the player replied; neither Play nor Pause waits for the playback state to
// change.
bool MpvPlayer::Play()
{
    return Call(QStringLiteral("Play"));
}

bool MpvPlayer::Pause()
{
    return Call(QStringLiteral("Pause"));
}

bool MpvPlayer::SetRate(double rate)
{
    // The reply is not looked at: success is judged by reading Rate back.
    CallBus(busName_, MprisPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
            {PlayerInterface, QStringLiteral("Rate"), QVariant::fromValue(QDBusVariant(rate))});
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (qAbs(Property(QStringLiteral("Rate")).toDouble() - rate) < 1e-6)
            return true;
        QThread::msleep(20);
    }
    return false;
}

bool MpvPlayer::SeekTo(int milliseconds)
{
    // Widened before multiplying: 1500 ms gives 1500000, but as an int the product would overflow
    // above 2147483 ms, about 36 minutes.
    const qlonglong target = qlonglong(milliseconds) * 1000;
    // A player just started can drop a seek while it is still settling on its film: ask again
    // until it gets there, within many times what it takes.
    QDeadlineTimer deadline(10000);
    // A default timer has already expired, so the first pass asks at once and later passes ask
    // again after a second.
    QDeadlineTimer askAgain;
    while (!deadline.hasExpired()) {
        if (askAgain.hasExpired()) {
            if (!Call(QStringLiteral("SetPosition"), {QVariant::fromValue(QDBusObjectPath(trackId_)), target}))
                return false;
            askAgain.setRemainingTime(1000);
        }
        if (qAbs(PositionMicroseconds() - target) < 1000) {
            // mpv reports the time asked for until the frame there is shown, then that frame's
            // own time, which may be a microsecond short.
            QThread::msleep(200);
            return true;
        }
        QThread::msleep(20);
    }
    return false;
}

bool MpvPlayer::Next()
{
    const QString before = trackId_;
    if (!Call(QStringLiteral("Next")))
        return false;
    QDeadlineTimer deadline(StartBoundMs);
    while (!deadline.hasExpired()) {
        const QVariantMap metadata = qdbus_cast<QVariantMap>(Property(QStringLiteral("Metadata")));
        const QString id = qvariant_cast<QDBusObjectPath>(metadata.value(QStringLiteral("mpris:trackid"))).path();
        // The reply does not show that the next film is loaded. A different track id together with
        // a length does, and SeekTo needs the new id.
        if (metadata.contains(QStringLiteral("mpris:length")) && !id.isEmpty() && id != before) {
            trackId_ = id;
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

qlonglong MpvPlayer::PositionMicroseconds()
{
    bool ok = false;
    const qlonglong position = Property(QStringLiteral("Position")).toLongLong(&ok);
    return ok ? position : -1;
}

bool MpvPlayer::Freeze()
{
    const qint64 pid = process_.processId();
    ::kill(static_cast<pid_t>(pid), SIGSTOP);
    // The kernel stops the threads one by one as each is next scheduled; on a loaded machine one
    // of them can still answer the bus for a while.
    QDeadlineTimer deadline(10000);
    while (!AllThreadsStopped(pid)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

void MpvPlayer::Thaw()
{
    ::kill(static_cast<pid_t>(process_.processId()), SIGCONT);
}

// A frozen player needs Thaw first, since a stopped process handles SIGTERM only after it
// continues.
void MpvPlayer::Quit()
{
    const QString name = busName_;
    process_.terminate();
    process_.waitForFinished();
    testsupport::WaitUntilNameLeaves(name);
}

// Get wraps the value in a D-Bus variant, which is removed here; after a failed call the result is
// an invalid QVariant.
QVariant MpvPlayer::Property(const QString& name)
{
    const QVariant value = FirstArgument(
        CallBus(busName_, MprisPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("Get"), {PlayerInterface, name}));
    return qvariant_cast<QDBusVariant>(value).variant();
}

bool MpvPlayer::Call(const QString& method, const QVariantList& arguments)
{
    return CallBus(busName_, MprisPath, PlayerInterface, method, arguments).type() ==
           QDBusMessage::ReplyMessage;
}
