/*
 * Sends a blocking call to the bus daemon and returns the first value of its reply; the wait for a
 * name repeats that call every 20 ms.
 */
#include "support/services/BusQueries.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QThread>

namespace testsupport {

QVariant AskBus(const QString& method, const QVariantList& arguments)
{
    const QString bus = QStringLiteral("org.freedesktop.DBus");
    QDBusMessage call = QDBusMessage::createMethodCall(bus, QStringLiteral("/org/freedesktop/DBus"),
                                                       bus, method);
    call.setArguments(arguments);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first();
}

bool WaitUntilNameLeaves(const QString& name, int ms)
{
    QDeadlineTimer deadline(ms);
    // An invalid answer converts to false, so it ends the wait like a free name. The deadline is
    // looked at after asking, so even a wait of 0 ms asks once.
    while (AskBus(QStringLiteral("NameHasOwner"), {name}).toBool()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

} // namespace testsupport
