/*
 * Runs a Festival server and a speech-dispatcher for a test, with their configuration, socket and
 * logs in one temporary folder. Start brings up Festival, waits for its port, writes the
 * configuration that names that port, then starts speech-dispatcher and waits for its socket file.
 * SPEECHD_ADDRESS is set only after that, so a client that reads it must come after Start. Kill,
 * Pause and Resume act on speech-dispatcher alone, and StartAgain reuses what Start wrote.
 * NoSpeechDispatcher does the opposite: it points the environment at a socket nobody serves until
 * it is destroyed.
 */
#include "support/services/SpeechDispatcherServer.h"

#include "support/services/ChildProcesses.h"
#include "support/services/FreePort.h"
#include "support/TempFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Tries one TCP connection on the loopback address and closes it at once. A refusal only means
// that the server does not listen yet, so the caller tries again.
bool Accepts(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool accepted = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return accepted;
}

// Asks with SIGTERM, waits up to 3 seconds and only then kills. A process held by Pause does not
// act on SIGTERM while stopped, so it ends through the kill.
void End(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace

SpeechDispatcherServer::~SpeechDispatcherServer()
{
    Stop();
}

bool SpeechDispatcherServer::Start(QString* error)
{
    if (!dir_.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString root = dir_.path();
    const int port = FreePort();
    // Festival serves this port to this machine only.
    WriteFile(root + "/festival.scm", QStringLiteral("(set! server_port %1)\n"
                                                     "(set! server_access_list '(\"localhost\" \"127.0.0.1\"))\n")
                                          .arg(port).toUtf8());
    // The services run in the C locale: the test's desktop language may not be installed, and
    // speech-dispatcher does not start in a locale it cannot set.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        environment.remove(QString::fromLatin1(name));
    festival_.setProcessEnvironment(environment);
    dispatcher_.setProcessEnvironment(environment);
    festival_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    festival_.setStandardOutputFile(QProcess::nullDevice());
    EndWithTest(festival_);
    festival_.start(QStringLiteral("festival"), {"--server", root + "/festival.scm"});
    if (!festival_.waitForStarted(5000)) {
        *error = QStringLiteral("festival does not start: ") + festival_.errorString();
        return false;
    }
    // At most 200 rounds with a 50 ms pause, so Festival gets about 10 seconds to open its port.
    for (int i = 0; i < 200 && !Accepts(port); ++i) {
        if (festival_.state() != QProcess::Running) {
            *error = QStringLiteral("the festival server ended at start");
            return false;
        }
        QThread::msleep(50);
    }

    // mkpath makes the config folder above modules too, and speechd.conf is written there next.
    QDir().mkpath(root + "/config/modules");
    QDir().mkpath(root + "/log");
    WriteFile(root + "/config/speechd.conf",
              QStringLiteral("LogLevel 3\n"
                             "LogDir \"%1/log\"\n"
                             "AudioOutputMethod \"pulse\"\n"
                             "AddModule \"festival\" \"sd_festival\" \"festival.conf\"\n"
                             "DefaultModule festival\n"
                             "DefaultLanguage \"cs\"\n")
                  .arg(root).toUtf8());
    WriteFile(root + "/config/modules/festival.conf",
              QStringLiteral("FestivalServerHost \"localhost\"\nFestivalServerPort %1\n").arg(port).toUtf8());
    dispatcher_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    dispatcher_.setStandardOutputFile(QProcess::nullDevice());
    // Started again while the voice looks for it, the service must not hold what the voice waits on.
    EndWithTestInheritingNothing(dispatcher_);
    if (!StartDispatcher(error))
        return false;
    qputenv("SPEECHD_ADDRESS", ("unix_socket:" + Socket()).toUtf8());
    return true;
}

QString SpeechDispatcherServer::Socket() const
{
    return dir_.path() + "/speechd.sock";
}

// Relies on the configuration files and process settings that Start made. The socket file's
// appearance is the sign that the service is up.
bool SpeechDispatcherServer::StartDispatcher(QString* error)
{
    const QString root = dir_.path();
    // A socket left by a killed service is not this one's.
    QFile::remove(Socket());
    // Single: it stays in the foreground, a child of the test; no timeout: it waits for clients.
    dispatcher_.start(QStringLiteral("speech-dispatcher"),
                      {"-s", "-t", "0", "-C", root + "/config", "-c", "unix_socket", "-S", Socket(),
                       "-P", root + "/speechd.pid", "-L", root + "/log"});
    if (!dispatcher_.waitForStarted(5000)) {
        *error = QStringLiteral("speech-dispatcher does not start: ") + dispatcher_.errorString();
        return false;
    }
    for (int i = 0; i < 200 && !QFileInfo::exists(Socket()); ++i) {
        if (dispatcher_.state() != QProcess::Running) {
            *error = QStringLiteral("speech-dispatcher ended at start; its log is in ") + root + "/log";
            // Keeps the folder after the test, so that the log named in the error can still be
            // read.
            dir_.setAutoRemove(false);
            return false;
        }
        QThread::msleep(50);
    }
    // The loop also ends when its rounds run out, so the file is looked for once more. The comma
    // expression sets the error and then gives false.
    return QFileInfo::exists(Socket()) ? true : (*error = QStringLiteral("speech-dispatcher opens no socket"), false);
}

// The killed service cannot remove its socket file, so StartDispatcher does that. The wait lets
// QProcess notice the end; until then the same object cannot be started again.
void SpeechDispatcherServer::Kill()
{
    dispatcher_.kill();
    dispatcher_.waitForFinished(3000);
}

void SpeechDispatcherServer::Pause()
{
    // Never pid 0, which would signal this process's whole group.
    if (const auto pid = pid_t(dispatcher_.processId()); pid > 0)
        ::kill(pid, SIGSTOP);
}

void SpeechDispatcherServer::Resume()
{
    // Never pid 0, which would signal this process's whole group.
    if (const auto pid = pid_t(dispatcher_.processId()); pid > 0)
        ::kill(pid, SIGCONT);
}

// Needs an earlier Start for the configuration, and a service that has ended, as after Kill.
bool SpeechDispatcherServer::StartAgain(QString* error)
{
    return StartDispatcher(error);
}

// The dispatcher goes first, so that its Festival module does not lose its server while it still
// runs.
void SpeechDispatcherServer::Stop()
{
    End(dispatcher_);
    End(festival_);
}

NoSpeechDispatcher::NoSpeechDispatcher()
    : savedAddress_(qgetenv("SPEECHD_ADDRESS")), savedConfig_(qgetenv("XDG_CONFIG_HOME"))
{
    QDir().mkpath(dir_.path() + "/speech-dispatcher");
    WriteFile(dir_.path() + "/speech-dispatcher/speechd.conf", "DisableAutoSpawn\n");
    qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
    qputenv("SPEECHD_ADDRESS", ("unix_socket:" + dir_.path() + "/no-service-here").toUtf8());
}

NoSpeechDispatcher::~NoSpeechDispatcher()
{
    for (const auto& [name, saved] : {std::pair{"SPEECHD_ADDRESS", savedAddress_}, std::pair{"XDG_CONFIG_HOME", savedConfig_}}) {
        // A null array means that the variable was not set, while one set to nothing comes back
        // empty but not null, so each is restored as it was.
        if (saved.isNull())
            qunsetenv(name);
        else
            qputenv(name, saved);
    }
}

} // namespace testsupport
