#include "remote/Call.h"

#include "remote/Remote.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>

#include <cstdio>

namespace remote {

namespace {

// The program answers at once; a window held by a modal loop still runs the event loop.
constexpr int kAnswerBoundMs = 10000;

} // namespace

int CallRunning(const char* method)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "kavenor: Kavenor neběží (není spojení se sezením D-Bus: %s).\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kServiceName), QString::fromLatin1(kObjectPath), QString::fromLatin1(kInterfaceName),
        QString::fromLatin1(method));
    // Nothing is started for the name: the command is for a Kavenor that runs.
    call.setAutoStartService(false);
    const QDBusMessage answer = bus.call(call, QDBus::Block, kAnswerBoundMs);
    if (answer.type() != QDBusMessage::ErrorMessage)
        return 0;
    const QDBusError error(answer);
    // Without a start for the name, the bus says the name has no owner.
    if (error.type() == QDBusError::ServiceUnknown ||
        error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        std::fputs("kavenor: Kavenor neběží.\n", stderr);
    else
        std::fprintf(stderr, "kavenor: Kavenor nevyhověl: %s\n", qPrintable(error.message()));
    return 1;
}

} // namespace remote
