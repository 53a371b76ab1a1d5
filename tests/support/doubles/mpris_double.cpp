// A media player on the session bus as far as the player's window needs one, for tests that put
// several players on a bus: it owns the MPRIS name given as its first argument and reports the
// position given as its second (milliseconds). It writes "ready" once the name is its own.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <cstdio>

namespace {

class Player : public QDBusVirtualObject {
public:
    explicit Player(qlonglong microseconds) : microseconds_(microseconds) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QVariantList arguments = message.arguments();
        const bool ofPlayer = !arguments.isEmpty() &&
                              arguments[0].toString() == QLatin1String("org.mpris.MediaPlayer2.Player");
        if (ofPlayer && message.member() == QLatin1String("Get") && arguments.size() == 2 &&
            arguments[1].toString() == QLatin1String("Position"))
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(microseconds_))));
        else if (ofPlayer && message.member() == QLatin1String("GetAll") && arguments.size() == 1)
            connection.send(message.createReply(QVariantMap{{QStringLiteral("Position"), microseconds_}}));
        else
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, message.member()));
        return true;
    }

private:
    qlonglong microseconds_;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: mpris_double BUS-NAME POSITION-MS\n");
        return 2;
    }
    Player player(arguments[2].toLongLong() * 1000);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerVirtualObject(QStringLiteral("/org/mpris/MediaPlayer2"), &player) ||
        !bus.registerService(arguments[1])) {
        std::fprintf(stderr, "mpris_double: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
