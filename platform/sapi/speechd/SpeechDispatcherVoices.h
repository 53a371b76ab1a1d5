// The voices of Speech Dispatcher, the desktop's speech service (Festival, RHVoice, Piper and
// other synthesizers plug into it as output modules), offered beside espeak-ng's own.
#pragma once

#include "platform/com/Com.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sapi {

// Speech Dispatcher does not answer, or cannot be started.
inline constexpr com::HRESULT SAPI_E_NOSPEECHDISPATCHER = static_cast<com::HRESULT>(0x80044A05);
// Speech Dispatcher has gone since the voice was selected: texts are taken again once it is back.
inline constexpr com::HRESULT SAPI_E_SPEECHDISPATCHERLOST = static_cast<com::HRESULT>(0x80044A11);

// How long the program waits for Speech Dispatcher to answer, starting it included: a service that
// hangs must not hang the window.
inline constexpr std::chrono::milliseconds kSpeechDispatcherBound{2000};

// One voice of one output module, as Speech Dispatcher lists it.
struct SpeechDispatcherVoice {
    std::string module;   // e.g. "festival"
    std::string name;     // e.g. "czech_dita"
    std::string language; // e.g. "cs" or "en-US"
};

// Speech Dispatcher's voices listed on a thread of its own, begun when this is made, so that
// nobody waits while the service answers or is started (on demand as its clients usually do,
// unless the user's configuration forbids that). Made and destroyed on the UI thread.
class SpeechDispatcherListing {
public:
    SpeechDispatcherListing();
    ~SpeechDispatcherListing();
    // Has `listed` run on the UI thread with the voices of every output module, module by module
    // in the service's order, once they are listed. It never runs when no Speech Dispatcher
    // answered within the bound from the listing's beginning, nor after this listing is gone.
    void OnListed(std::function<void(std::vector<SpeechDispatcherVoice>)> listed);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

// The voice's name in the voice list, "Czech – dita (festival)": the language, the voice's own
// name without the language it may begin with, the module.
std::string ModeName(const SpeechDispatcherVoice& voice);

// The voice's mode identifier: the same for the same module and voice in every run.
com::GUID ModeId(const SpeechDispatcherVoice& voice);

} // namespace sapi
