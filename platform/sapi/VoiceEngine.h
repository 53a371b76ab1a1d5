// A voice engine: what the voice enumerator asks of each synthesizer whose voices it lists, and
// what a rendering asks of the one that makes samples. Each engine is a row of one table; the
// enumerator lists the rows' voices row by row, in the order the rows were registered.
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

// Samples for a rendering: one voice's lines made as fast as the engine can, apart from the live
// voice, and never heard. Only espeak-ng's voices render.
class LineSynthesis {
public:
    virtual ~LineSynthesis() = default;
    virtual uint32_t SampleRate() const = 0;

    // Mono samples, from the line's first sound on; false when no more are wanted.
    using SampleHandler = std::function<bool(const int16_t* samples, int count)>;
    // From any thread. Makes the text (as the program gives it, UTF-8 or Windows-1250) in the
    // voice with the settings' pitch at this rate, after the lines asked for before it: its
    // samples go to onSamples as they are made, and ended runs once no more follow, whole being
    // false when part of the line was lost. Making stops early once wanted, asked between
    // samples and after every Interrupt, says no.
    virtual void Make(const std::string& text, const Settings& settings, int wordsPerMinute,
                      SampleHandler onSamples, std::function<bool()> wanted,
                      std::function<void(bool whole)> ended) = 0;
    // From any thread: a line being made may no longer be wanted.
    virtual void Interrupt() = 0;
};

// A synthesis of its own for the voice (espeak-ng's identifier and language), or null when it
// does not start.
std::unique_ptr<LineSynthesis> StartLineSynthesis(const std::string& voiceIdentifier, const std::string& language);

} // namespace sapi
