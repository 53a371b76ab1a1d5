#include "platform/sapi/VoiceHeard.h"

#include <atomic>
#include <mutex>

namespace sapi {

namespace {

// Never destroyed: an engine's thread may still report while the process ends.
std::mutex& HandlerMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

VoiceHeardHandler& Handler()
{
    static auto* handler = new VoiceHeardHandler;
    return *handler;
}

std::atomic<VoiceClock::time_point>& LastUntil()
{
    static auto* until = new std::atomic<VoiceClock::time_point>(VoiceClock::time_point{});
    return *until;
}

} // namespace

bool VoiceHeardNow()
{
    return LastUntil().load() > VoiceClock::now();
}

void SetVoiceHeardHandler(VoiceHeardHandler handler)
{
    std::lock_guard lock(HandlerMutex());
    Handler() = std::move(handler);
}

void VoiceHeardUntil(VoiceClock::time_point until)
{
    LastUntil().store(until);
    // Under the lock: a handler removed has returned from its last call.
    std::lock_guard lock(HandlerMutex());
    if (Handler())
        Handler()(until);
}

} // namespace sapi
