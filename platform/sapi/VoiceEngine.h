// A voice engine: what the voice enumerator asks of each synthesizer whose voices it lists. Each
// engine is a row of one table; the enumerator lists the rows' voices row by row, in the order
// the rows were registered.
#pragma once

#include "platform/com/Com.h"
#include "platform/sapi/VoiceSettings.h"
#include "speech/Speech.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sapi {

// The mode asked for by Select is not among the installed voices.
inline constexpr com::HRESULT SAPI_E_NOSUCHVOICE = static_cast<com::HRESULT>(0x80044A03);

// A voice as the enumerator describes it in its mode record.
struct VoiceMode {
    com::GUID modeId; // the same for the same voice in every run
    std::string maker;
    std::string product;
    std::string name; // as the voice list shows it
    std::string language;
    std::string speaker;
    uint16_t gender = 0; // 0 none, 1 male, 2 female
    uint16_t age = 0;
};

// One engine's voices as one enumerator holds them. Made, called and destroyed on the UI thread.
class VoiceEngine {
public:
    virtual ~VoiceEngine() = default;
    // Called once, after every row's engine of the enumerator has been made, so that an engine
    // that lists its voices in the background is under way while another starts. Waits for what
    // the engine needs before its voices can be listed; a failure is the enumerator's failure.
    virtual com::HRESULT Start() = 0;
    // The voices listed so far, in the engine's order. Voices listed later go after them.
    virtual const std::vector<VoiceMode>& Voices() const = 0;
    // The speaking object of Voices()[index], its sound going to `audio` unless the engine plays
    // it itself.
    virtual com::HRESULT Select(size_t index, com::IUnknown* audio, speech::ITTSCentralA** central) = 0;
};

// The mode identifier of the voice of this name (espeak-ng's identifier; an engine's own prefix
// before another engine's names): the same for the same voice in every run.
com::GUID ModeIdForVoice(const std::string& identifier);

// Makes a row's engine for one enumerator. `added` is to run on the UI thread whenever voices
// have been added to its Voices() after Start; never after the engine is gone.
using VoiceEngineMaker = std::function<std::unique_ptr<VoiceEngine>(std::function<void()> added)>;

// Adds a row to the end of the table, or puts `make` in place of the row of the same name.
void RegisterVoiceEngine(const std::string& name, VoiceEngineMaker make);

// Lists every row's voices and gives the enumerator as the interface asked for.
com::HRESULT CreateVoiceEnum(const com::IID& iid, void** object);

} // namespace sapi
