// Closes the message boxes a test makes the program show, as a user would, and keeps what they
// said and when they came.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

class MessageBoxWatcher : public QObject {
    Q_OBJECT
public:
    MessageBoxWatcher();

    struct Seen {
        QString caption;
        QString text;
        qint64 afterMs; // since the watcher was made
        // What a screen reader is told of it: whether it is an alert, and the texts it reads out.
        bool alert;
        QStringList read;
    };
    const QList<Seen>& Boxes() const { return boxes_; }

private:
    void Look();

    QTimer timer_;
    QElapsedTimer clock_;
    QList<Seen> boxes_;
};
