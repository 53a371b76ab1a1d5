// The interface the running program serves on the session bus, and the second start's way to it.
#include "remote/Call.h"
#include "remote/Remote.h"

#include "cues/PendingCue.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Controls.h"
#include "speech/SpeechLink.h"
#include "speech/TTSVar.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusReply>

#include <cstdio>
#include <unistd.h>

namespace remote {

namespace {

// The subtitle line handed to the voice last.
std::string lastLine;
// Paused by the interface: the timer was on and is to come on again on Resume.
bool readingPaused = false;

// What Ctrl in the main window does.
void SilenceVoice()
{
    uint16_t key = vcl::VK_CONTROL;
    ui::Form1->FormKeyDown(key, 0);
}

void RepeatLastLine()
{
    if (!speech::TTSCentral || lastLine.empty())
        return;
    speech::StopSpeech();
    speech::SpeakText(lastLine);
}

void PauseReading()
{
    SilenceVoice();
    if (!ui::Form1->Timer->Enabled())
        return;
    ui::Form1->Timer->SetEnabled(false);
    readingPaused = true;
}

// As Start does once it has found the film playing: the lines passed meanwhile are read past
// unspoken, and the timer takes up the reading from the film's position.
void ResumeReading()
{
    if (!readingPaused)
        return;
    readingPaused = false;
    try {
        cues::SkipPassedCues();
    } catch (...) {
        readingPaused = true;
        throw;
    }
    ui::Form1->Timer->SetEnabled(true);
    ui::SubtitleReader.RaiseSkippedCues();
}

// The main window, or the dialog that holds it, to the front with the keyboard.
void RaiseWindow()
{
    QWidget* window = QApplication::activeModalWidget();
    if (!window)
        window = ui::Form1;
    // Still starting up: the window comes to the front as it shows.
    if (!window->isVisible())
        return;
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->raise();
    window->activateWindow();
}

class Service : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "example.kavenor.Kavenor")

public:
    using QObject::QObject;

public slots:
    void Silence() { Run(SilenceVoice); }
    void Repeat() { Run(RepeatLastLine); }
    void Pause() { Run(PauseReading); }
    void Resume() { Run(ResumeReading); }
    void Raise() { Run(RaiseWindow); }

private:
    // Each call is an event of the main window's, run through the application's guard: an error
    // shows in the error box once the caller has had its answer.
    void Run(void (*handler)())
    {
        if (!FromThisUser() || !ui::Form1)
            return;
        vcl::Application->Guard(handler, vcl::TApplication::ErrorBox::AfterHandler);
    }

    // A bus may let other users' programs in; the voice and the reading are this user's alone.
    bool FromThisUser()
    {
        const QDBusReply<uint> caller = connection().interface()->serviceUid(message().service());
        if (caller.isValid() && caller.value() == getuid())
            return true;
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Kavenor přijímá příkazy jen od svého uživatele."));
        return false;
    }
};

} // namespace

std::optional<int> ServeOrRaiseRunning()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    // In place before the name, so a call that finds the name finds the interface too.
    auto* service = new Service(qApp);
    bus.registerObject(QString::fromLatin1(kObjectPath), service, QDBusConnection::ExportAllSlots);
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
        QString::fromLatin1(kServiceName), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return std::nullopt;
    bus.unregisterObject(QString::fromLatin1(kObjectPath));
    delete service;
    if (!reply.isValid()) {
        std::fprintf(stderr,
                     "kavenor: jméno %s na sběrnici sezení nelze získat (%s); příkazy jako --silence sem "
                     "nedojdou.\n",
                     kServiceName, qPrintable(reply.error().message()));
        return std::nullopt;
    }
    return CallRunning("Raise");
}

void LineSpoken(const std::string& text)
{
    lastLine = text;
}

} // namespace remote

#include "Service.moc"
