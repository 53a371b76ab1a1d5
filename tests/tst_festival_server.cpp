// The Festival server the program serves for Speech Dispatcher's Festival module: it speaks for
// this user, and runs nothing another user of the machine sends it.
#include "platform/sapi/speechd/FestivalServer.h"

#include "support/TempFiles.h"
#include "support/TestMain.h"
#include "support/services/FreePort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A socket listening on a port of the kernel's choice on the loopback address; closed with it.
class Listener {
public:
    Listener()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(fd_, 1) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~Listener() { close(fd_); }
    int Port() const { return port_; }

private:
    int fd_ = socket(AF_INET, SOCK_STREAM, 0);
    int port_ = 0;
};

// Sends one Scheme command as Festival's clients do and prints what comes back until Festival
// says OK or the connection ends.
const char* const kClient = R"(
import socket, sys
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=120)
s.sendall(sys.argv[2].encode() + b"\n")
got = b""
while not got.endswith(b"OK\n"):
    try:
        part = s.recv(4096)
    except ConnectionResetError:
        part = b""
    if not part:
        break
    got += part
sys.stdout.write(got.decode("latin-1"))
)";

} // namespace

class FestivalServerTest : public QObject {
    Q_OBJECT

private slots:
    void servesThisUserAlone_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("served");
        QTest::newRow("this user") << QString() << true;
        QTest::newRow("another user") << QString("65534") << false;
    }

    void servesThisUserAlone()
    {
        QFETCH(QString, user);
        QFETCH(bool, served);
        if (!user.isEmpty() && geteuid() != 0)
            QSKIP("only root can connect as another user");
        QTemporaryDir dir;
        const QString mark = dir.path() + "/mark";
        const int port = testsupport::FreePort();
        QVERIFY(sapi::ServeFestival(port));

        // The command a Festival server runs for anyone it takes: a file is made, then an answer.
        const QString command = QString("(begin (system \"touch %1\") (+ 2 3))").arg(mark);
        const QString python = QStringLiteral("/usr/bin/python3");
        QStringList arguments{"-c", kClient, QString::number(port), command};
        if (!user.isEmpty())
            arguments = QStringList{"--reuid=" + user, "--regid=" + user, "--clear-groups", python} + arguments;
        QProcess client;
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.start(user.isEmpty() ? python : QStringLiteral("setpriv"), arguments);
        QVERIFY(client.waitForFinished(180000));
        const QString answer = QString::fromLatin1(client.readAllStandardOutput());
        QCOMPARE(answer.startsWith("LP\n5\n"), served);
        QCOMPARE(QFileInfo::exists(mark), served);
    }

    void portThatAnswersIsLeftAlone()
    {
        const Listener other;
        QVERIFY(other.Port() != 0);
        QVERIFY(!sapi::ServeFestival(other.Port()));
        QVERIFY(sapi::PortIsThisUsers(other.Port()));
    }

    // Another user's program on the module's port before this one came: the module would send
    // that program this user's texts, so no Festival voice is to be offered.
    void portTakenByAnotherUserIsNotThisUsers()
    {
        if (geteuid() != 0)
            QSKIP("only root can listen as another user");
        if (access("/usr/lib/speech-dispatcher-modules/sd_festival", X_OK) != 0)
            QSKIP("Speech Dispatcher's Festival module is not installed");
        QProcess other;
        other.start(QStringLiteral("setpriv"),
                    {"--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/python3", "-c",
                     "import socket, sys\n"
                     "s = socket.socket()\n"
                     "s.bind(('127.0.0.1', 0))\n"
                     "s.listen()\n"
                     "print(s.getsockname()[1], flush=True)\n"
                     "sys.stdin.read()\n"});
        QVERIFY(other.waitForReadyRead(30000));
        const int port = other.readLine().trimmed().toInt();
        QVERIFY(port != 0);
        QVERIFY(!sapi::PortIsThisUsers(port));
        // The module's port, as a user's own configuration sets it.
        QTemporaryDir config;
        QVERIFY(QDir(config.path()).mkpath("speech-dispatcher/modules"));
        QVERIFY(testsupport::WriteFile(config.filePath("speech-dispatcher/modules/festival.conf"),
                                       QByteArray("FestivalServerPort ") + QByteArray::number(port) + "\n"));
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        QVERIFY(!sapi::ServeFestivalForSpeechDispatcher());
        qunsetenv("XDG_CONFIG_HOME");
        other.closeWriteChannel();
        QVERIFY(other.waitForFinished());
    }
};

KAVENOR_TEST_MAIN(FestivalServerTest)

#include "tst_festival_server.moc"
