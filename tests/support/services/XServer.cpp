/*
 * Runs Xvfb as a child process and asks xdotool which windows its display shows. Start puts the
 * display's name into this process's DISPLAY, and the xdotool processes launched by the two free
 * functions inherit it from there, so Start has to succeed before they can look at this server.
 * Those functions keep no state: each runs one xdotool process and waits up to five seconds for
 * it.
 */
#include "support/services/XServer.h"

#include "support/services/ChildProcesses.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

XServer::~XServer()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    // Terminating is only a request, so a server still running after three seconds is killed. The
    // second wait lets it end before the QProcess member is destroyed.
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

bool XServer::Start(QString* error, const QString& screen)
{
    testsupport::EndWithTest(process_);
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), screen, QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"),
                    // Without it the server resets whenever its last client leaves, and a
                    // program connecting meanwhile finds no display.
                    QStringLiteral("-noreset")});
    if (!process_.waitForStarted(5000)) {
        *error = QStringLiteral("Xvfb does not start (is the xvfb package installed?)");
        return false;
    }
    QDeadlineTimer deadline(20000);
    // Waits in steps of 100 ms, so a server that exits early ends the loop at once instead of
    // using up the 20 seconds.
    while (!process_.canReadLine() && !deadline.hasExpired() &&
           process_.state() == QProcess::Running)
        process_.waitForReadyRead(100);
    if (!process_.canReadLine()) {
        *error = QStringLiteral("Xvfb named no display");
        return false;
    }
    // Xvfb writes the bare number and a newline: "99\n" becomes ":99".
    display_ = QLatin1Char(':') + QString::fromUtf8(process_.readLine()).trimmed();
    qputenv("DISPLAY", display_.toUtf8());
    return true;
}

QStringList VisibleWindows(const QString& title, qint64 processId)
{
    QStringList arguments{QStringLiteral("search"), QStringLiteral("--onlyvisible")};
    if (processId != 0)
        arguments << QStringLiteral("--pid") << QString::number(processId);
    // xdotool takes the name as a regular expression that may match anywhere in a title. Escaping
    // and the anchors make it the whole title: "a.b" is sought as "^a\.b$".
    if (!title.isEmpty())
        arguments << QStringLiteral("--name") << QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$');
    QProcess search;
    search.start(QStringLiteral("xdotool"), arguments);
    search.waitForFinished(5000);
    return QString::fromUtf8(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

QString WindowGeometry(const QString& window)
{
    QProcess query;
    query.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), window});
    query.waitForFinished(5000);
    return QString::fromUtf8(query.readAllStandardOutput());
}
