#include "platform/sapi/speechd/SpeechDispatcherVoices.h"

#include "platform/sapi/speechd/FestivalServer.h"
#include "platform/sapi/LanguageNames.h"
#include "platform/sapi/speechd/SpeechDispatcherConnection.h"
#include "platform/sapi/VoiceEngine.h"

#include <QLocale>
#include <QMetaObject>
#include <QObject>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace sapi {

namespace {

// Modules whose voices are not offered: the placeholder that speaks no text, and espeak-ng, whose
// voices the list holds already (and which lists each of them once per variant, thousands).
bool Offered(const std::string& module)
{
    return module != "dummy" && module != "espeak-ng";
}

std::vector<SpeechDispatcherVoice> ListVoices(SPDConnection* connection, bool festival)
{
    std::vector<SpeechDispatcherVoice> voices;
    char** modules = spd_list_modules(connection);
    for (char** module = modules; module && *module; ++module) {
        if (!Offered(*module) || (!festival && std::string(*module) == "festival") ||
            spd_set_output_module(connection, *module) != 0)
            continue;
        SPDVoice** listed = spd_list_synthesis_voices(connection);
        for (SPDVoice** voice = listed; voice && *voice; ++voice)
            if ((*voice)->name)
                voices.push_back({*module, (*voice)->name, (*voice)->language ? (*voice)->language : ""});
        free_spd_voices(listed);
    }
    for (char** module = modules; module && *module; ++module)
        std::free(*module);
    std::free(modules);
    return voices;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

SPDConnection* OpenSpeechDispatcher(const char* connectionName)
{
    // A service that goes away makes the next write to it fail instead of ending the program
    // with SIGPIPE; every write to the service is made on the thread that opened it.
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
    char* error = nullptr;
    // The address from SPEECHD_ADDRESS, else the user's own service; started when it is not
    // running, as the desktop's other clients do.
    SPDConnection* connection = spd_open2("kavenor", connectionName, nullptr, SPD_MODE_THREADED,
                                          nullptr, 1, &error);
    std::free(error);
    return connection;
}

// What a listing that may outlast its listing object hands back.
struct SpeechDispatcherListing::Shared {
    std::mutex mutex;
    bool finished = false;
    bool inTime = false;
    std::vector<SpeechDispatcherVoice> voices;
    // Lives on the UI thread: what is handed to it there is dropped with it.
    std::unique_ptr<QObject> receiver = std::make_unique<QObject>();
    // Empty until OnListed, and again once the listing object is gone.
    std::function<void(std::vector<SpeechDispatcherVoice>)> listed;

    // Called with the mutex held.
    void Deliver()
    {
        if (!listed || !inTime)
            return;
        QMetaObject::invokeMethod(receiver.get(), [listed = listed, voices = voices] { listed(voices); },
                                  Qt::QueuedConnection);
    }
};

SpeechDispatcherListing::SpeechDispatcherListing() : shared_(std::make_shared<Shared>())
{
    // A listing that has not ended within the bound goes on alone, and its result is dropped.
    std::thread([shared = shared_, started = std::chrono::steady_clock::now()] {
        // Before the service is started: its Festival module looks for a Festival server once, as
        // it starts.
        const bool festival = ServeFestivalForSpeechDispatcher();
        std::vector<SpeechDispatcherVoice> voices;
        if (SPDConnection* connection = OpenSpeechDispatcher("voices")) {
            voices = ListVoices(connection, festival);
            spd_close(connection);
        }
        std::lock_guard lock(shared->mutex);
        shared->voices = std::move(voices);
        shared->finished = true;
        shared->inTime = std::chrono::steady_clock::now() <= started + kSpeechDispatcherBound;
        shared->Deliver();
    }).detach();
}

SpeechDispatcherListing::~SpeechDispatcherListing()
{
    std::lock_guard lock(shared_->mutex);
    shared_->listed = nullptr;
    // Voices on their way to the UI thread go with the receiver; the thread never touches it again.
    shared_->receiver.reset();
}

void SpeechDispatcherListing::OnListed(std::function<void(std::vector<SpeechDispatcherVoice>)> listed)
{
    std::lock_guard lock(shared_->mutex);
    shared_->listed = std::move(listed);
    if (shared_->finished)
        shared_->Deliver();
}

std::string ModeName(const SpeechDispatcherVoice& voice)
{
    std::string name = voice.name;
    std::string language;
    const QLocale locale(QString::fromStdString(voice.language).replace('-', '_'));
    if (!voice.language.empty() && locale.language() != QLocale::C) {
        language = LanguageName(QLocale::languageToString(locale.language()).toStdString());
        if (voice.language.find('-') != std::string::npos)
            language += " (" + TerritoryName(QLocale::territoryToString(locale.territory()).toStdString()) + ")";
        // "czech_dita" or "cs-dita": the language is said once.
        const std::string primary = voice.language.substr(0, voice.language.find('-'));
        for (const std::string& prefix : {Lower(QLocale::languageToString(locale.language()).toStdString()), Lower(primary)}) {
            if (name.size() > prefix.size() + 1 && Lower(name.substr(0, prefix.size())) == prefix &&
                (name[prefix.size()] == '_' || name[prefix.size()] == '-')) {
                name = name.substr(prefix.size() + 1);
                break;
            }
        }
    }
    const std::string module = " (" + voice.module + ")";
    return language.empty() ? name + module : language + " \u2013 " + name + module;
}

com::GUID ModeId(const SpeechDispatcherVoice& voice)
{
    return ModeIdForVoice("speech-dispatcher:" + voice.module + "/" + voice.name);
}

} // namespace sapi
