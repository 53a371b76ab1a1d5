// What a screen reader finds of a running program. Start() brings up the accessibility bus on the
// test's private session bus; programs started after it register there, and Windows() reads one
// program's windows through libatspi, as Orca reads them (support/services/atspi_tree.py, with Debian's
// python3, which has the Atspi bindings).
//
// Each object read is a JSON object: "role" and "name" as the reader says them ("frame",
// "slider"...), "states" (nicks such as "focused", "enabled"), "value" for an object with a
// value, "text" for one with text, "labelledBy" and "labelFor" (the names at the other end of
// those relations) and "children".
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <functional>

class ScreenReader {
public:
    ~ScreenReader();

    // Starts the accessibility bus; call it once the X server runs, before the program starts.
    bool Start(QString* error);

    // Says on the accessibility bus, as a desktop does, whether a screen reader runs.
    bool SayScreenReaderRuns(bool runs, QString* error);

    // The windows of the program with this process id, as read now.
    QJsonArray Windows(qint64 pid) const;
    // Reads until `holds` is true of what is read, or a bound passes; the last reading.
    QJsonArray WaitFor(qint64 pid, const std::function<bool(const QJsonArray&)>& holds) const;

    // From now on, records the focus, showing and value events of the program with this process id as
    // the reader gets them (support/services/atspi_events.py); false when it cannot listen.
    bool Listen(qint64 pid);
    // Each event recorded so far, in order: "event", "detail", "role", "name".
    QJsonArray Heard();

    // The first object, depth first, with this role and (when given) this name; empty when none.
    static QJsonObject Find(const QJsonArray& windows, const QString& role, const QString& name = {});
    // The object that has the keyboard focus, in an enabled control; empty when none.
    static QJsonObject Focused(const QJsonArray& windows);
    static bool Has(const QJsonObject& object, const QString& state);
    // What the reader found, as lines of "role 'name' value", for messages.
    static QString Describe(const QJsonArray& windows);

private:
    QProcess launcher_;
    QProcess listener_;
    QJsonArray heard_;
};
