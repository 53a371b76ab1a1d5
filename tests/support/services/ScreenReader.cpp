#include "support/services/ScreenReader.h"

#include "support/services/ChildProcesses.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QThread>

namespace {

constexpr int kReadBoundMs = 20000; // a reading on a loaded machine

QJsonObject FindIn(const QJsonArray& objects, const std::function<bool(const QJsonObject&)>& matches)
{
    for (const QJsonValue& value : objects) {
        const QJsonObject object = value.toObject();
        if (matches(object))
            return object;
        const QJsonObject inside = FindIn(object.value("children").toArray(), matches);
        if (!inside.isEmpty())
            return inside;
    }
    return {};
}

void DescribeInto(const QJsonArray& objects, int depth, QString& lines)
{
    for (const QJsonValue& value : objects) {
        const QJsonObject object = value.toObject();
        if (object.value("role").toString() == QStringLiteral("list item") &&
            !ScreenReader::Has(object, QStringLiteral("selected")))
            continue; // a list's other entries say nothing here
        lines += QString(depth * 2, ' ') + QStringLiteral("%1 '%2'").arg(object.value("role").toString(),
                                                                        object.value("name").toString());
        if (object.contains("value"))
            lines += QStringLiteral(" value %1").arg(object.value("value").toDouble());
        if (ScreenReader::Has(object, QStringLiteral("focused")))
            lines += QStringLiteral(" (focused)");
        lines += '\n';
        DescribeInto(object.value("children").toArray(), depth + 1, lines);
    }
}

} // namespace

ScreenReader::~ScreenReader()
{
    for (QProcess* process : {&listener_, &launcher_}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
}

bool ScreenReader::Start(QString* error)
{
    // The launcher starts the accessibility bus itself and publishes it as org.a11y.Bus on the
    // session bus, where Qt's bridge and libatspi both look for it. It also notes the bus on the X
    // server's root window, which is why it must come after the X server; its socket is named
    // after the display, so tests on X servers of their own never share one.
    testsupport::EndWithTest(launcher_);
    // The launcher keeps what it is told in the desktop's settings; these stay in its memory.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    launcher_.setProcessEnvironment(environment);
    launcher_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    launcher_.setStandardOutputFile(QProcess::nullDevice());
    launcher_.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
                    {QStringLiteral("--launch-immediately"), QStringLiteral("--a11y=1")});
    if (!launcher_.waitForStarted(5000)) {
        *error = QStringLiteral("at-spi-bus-launcher does not start (is at-spi2-core installed?)");
        return false;
    }
    const auto up = [] {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")).value();
    };
    for (const QDeadlineTimer deadline(kReadBoundMs); !up(); QThread::msleep(50)) {
        if (deadline.hasExpired() || launcher_.state() != QProcess::Running) {
            *error = QStringLiteral("the accessibility bus never came up");
            return false;
        }
    }
    // Without a desktop saying that a screen reader runs, Qt's bridge stays off; and the
    // program must find the bus through org.a11y.Bus: with AT_SPI_BUS_ADDRESS set, Qt 6.4
    // connects to it but never registers the program.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    qunsetenv("AT_SPI_BUS_ADDRESS");
    return true;
}

bool ScreenReader::SayScreenReaderRuns(bool runs, QString* error)
{
    QDBusMessage set = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Set"));
    set << QStringLiteral("org.a11y.Status") << QStringLiteral("ScreenReaderEnabled")
        << QVariant::fromValue(QDBusVariant(runs));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(set, QDBus::Block, kReadBoundMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        *error = QStringLiteral("the accessibility bus refused the screen reader's state: ") + reply.errorMessage();
    return reply.type() != QDBusMessage::ErrorMessage;
}

QJsonArray ScreenReader::Windows(qint64 pid) const
{
    QProcess reader;
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ATSPI_TREE_SCRIPT), QString::number(pid)});
    if (!reader.waitForFinished(kReadBoundMs) || reader.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
}

bool ScreenReader::Listen(qint64 pid)
{
    testsupport::EndWithTest(listener_);
    listener_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    listener_.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ATSPI_EVENTS_SCRIPT), QString::number(pid)});
    for (const QDeadlineTimer deadline(kReadBoundMs); !listener_.canReadLine(); )
        if (deadline.hasExpired() || !listener_.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    return listener_.readLine().trimmed() == "ready";
}

QJsonArray ScreenReader::Heard()
{
    listener_.waitForReadyRead(0);
    while (listener_.canReadLine())
        heard_.append(QJsonDocument::fromJson(listener_.readLine()).object());
    return heard_;
}

QJsonArray ScreenReader::WaitFor(qint64 pid, const std::function<bool(const QJsonArray&)>& holds) const
{
    QJsonArray windows;
    for (const QDeadlineTimer deadline(kReadBoundMs); !holds(windows = Windows(pid)) && !deadline.hasExpired();)
        QThread::msleep(100);
    return windows;
}

QJsonObject ScreenReader::Find(const QJsonArray& windows, const QString& role, const QString& name)
{
    return FindIn(windows, [&](const QJsonObject& object) {
        return object.value("role").toString() == role && (name.isNull() || object.value("name").toString() == name);
    });
}

QJsonObject ScreenReader::Focused(const QJsonArray& windows)
{
    // Qt's item views call their current entry focused even while the view is disabled; a disabled
    // control holds no focus, so nothing inside one counts.
    for (const QJsonValue& value : windows) {
        const QJsonObject object = value.toObject();
        if (!Has(object, QStringLiteral("enabled")))
            continue;
        // The innermost: a dialog's panel is focused around the button that has the focus.
        const QJsonObject inside = Focused(object.value("children").toArray());
        if (!inside.isEmpty())
            return inside;
        if (Has(object, QStringLiteral("focused")))
            return object;
    }
    return {};
}

bool ScreenReader::Has(const QJsonObject& object, const QString& state)
{
    return object.value("states").toArray().contains(state);
}

QString ScreenReader::Describe(const QJsonArray& windows)
{
    QString lines;
    DescribeInto(windows, 0, lines);
    return lines;
}
