#include "ducking/Ducking.h"

#include "ducking/DuckingSetting.h"
#include "ducking/FilmDucker.h"
#include "platform/sapi/VoiceHeard.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/win32/MprisWindow.h"
#include "platform/win32/Windows.h"
#include "player/PlayerLink.h"

#include <cstdlib>
#include <memory>
#include <mutex>

namespace ducking {

namespace {

// How often the player's window is asked whose it is: the program follows a player started anew.
constexpr int kFollowPlayerMs = 500;
// How long the end waits for the sound server to take the film's level back.
constexpr std::chrono::milliseconds kEndBound{1000};

struct Running {
    std::unique_ptr<FilmDucker> ducker;
    std::unique_ptr<vcl::TTimer> follow;
};

Running*& TheRunning()
{
    static Running* running = nullptr;
    return running;
}

// Held while the running ducker is set, taken away or used from another thread than the UI's.
std::mutex& RunningLock()
{
    static std::mutex lock;
    return lock;
}

std::string RecordFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && runtime[0] == '/' ? std::string(runtime) + "/kavenor" : std::string();
}

void FollowPlayer(FilmDucker& ducker)
{
    win32::DWORD process = 0;
    win32::GetWindowThreadProcessId(player::PlayerWindow, &process);
    ducker.FollowPlayer(process);
    // Whether the player's volume shows the lowered film is told from it as it is lowered.
    if (const auto volume = win32::PlayerVolume())
        ducker.PlayerVolume(*volume);
}

} // namespace

void Start()
{
    if (TheRunning())
        return;
    auto* running = new Running;
    running->ducker = std::make_unique<FilmDucker>(RecordFolder());
    running->ducker->SetEnabled(Wanted());
    FilmDucker* ducker = running->ducker.get();
    FollowPlayer(*ducker);
    running->follow = std::make_unique<vcl::TTimer>(nullptr, kFollowPlayerMs);
    running->follow->OnTimer = [ducker] { FollowPlayer(*ducker); };
    running->follow->SetEnabled(true);
    sapi::SetVoiceHeardHandler([ducker](sapi::VoiceClock::time_point until) { ducker->VoiceHeardUntil(until); });
    std::lock_guard lock(RunningLock());
    TheRunning() = running;
}

bool Wanted()
{
    return LoadDuckingWanted();
}

void SetWanted(bool wanted)
{
    SaveDuckingWanted(wanted);
    if (Running* running = TheRunning())
        running->ducker->SetEnabled(wanted);
}

void End()
{
    Running* running = TheRunning();
    if (!running)
        return;
    {
        std::lock_guard lock(RunningLock());
        TheRunning() = nullptr;
    }
    sapi::SetVoiceHeardHandler({});
    running->follow.reset();
    running->ducker->Restore(kEndBound);
    delete running;
}

void PutBack()
{
    std::lock_guard lock(RunningLock());
    if (Running* running = TheRunning())
        running->ducker->Restore(kEndBound);
}

} // namespace ducking
