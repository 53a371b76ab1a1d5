// espeak-ng's row of the voice engines: its voices, and the speaking object with its attributes.
#pragma once

#include "platform/sapi/VoiceEngine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace sapi {

// The engine's voices as the synthesis process lists them, for one enumerator.
std::unique_ptr<VoiceEngine> MakeEspeakEngine(std::function<void()> added);

struct Settings;
struct EspeakSettings;

// espeak-ng's words per minute at a speed level: each level 2^(1/8) faster than the one below,
// level 8 being espeak-ng's normal 175.
int WordsPerMinute(uint32_t speed);
// The settings in espeak-ng's units; pitch levels 10 apart from espeak-ng's 10.
EspeakSettings ForEspeak(const Settings& s);

// espeak-ng opens many words with silence (about 50 ms before "p", "t", "k"), and each
// millisecond of it delays the line; a sample this loud is the text's first sound.
inline constexpr int kFirstSoundLevel = 32;
// The samples from the text's first sound on: none while it has not begun.
int SkipLeadingSilence(const int16_t*& mono, int count, bool& begun);

} // namespace sapi
