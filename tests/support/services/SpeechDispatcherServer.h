// A Speech Dispatcher of the test's own: a Festival server on a free port, and speech-dispatcher
// with its own configuration and socket, its Festival module on that server, playing through the
// test's PulseAudio (start PulseServer first). SPEECHD_ADDRESS points this process at it.
// Both end with the test.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class SpeechDispatcherServer {
public:
    ~SpeechDispatcherServer();
    // Starts both and waits until the service answers; error says why not.
    bool Start(QString* error);
    void Stop();
    // Ends speech-dispatcher at once, as a crash does (Festival goes on); StartAgain starts it
    // anew on the same socket with the same configuration.
    void Kill();
    bool StartAgain(QString* error);
    // Stops speech-dispatcher where it is, as a busy machine can, until Resume: a client that
    // connects meanwhile waits for its answer.
    void Pause();
    void Resume();

private:
    QString Socket() const;
    bool StartDispatcher(QString* error);

    QTemporaryDir dir_;
    QProcess festival_;
    QProcess dispatcher_;
};

// Points this process, and the programs it starts, at a Speech Dispatcher that is not there and
// that may not be started: the user's configuration folder is replaced by a temporary one whose
// configuration forbids starting it. The environment is restored at the end.
class NoSpeechDispatcher {
public:
    NoSpeechDispatcher();
    ~NoSpeechDispatcher();

private:
    QTemporaryDir dir_;
    QByteArray savedAddress_, savedConfig_;
};

} // namespace testsupport
