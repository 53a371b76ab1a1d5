// The voice enumerator and the speaking object with its attributes, speaking with espeak-ng.
#pragma once

#include "platform/com/Com.h"

#include <cstdint>
#include <string>

namespace sapi {

// The mode asked for by Select is not among the installed voices.
inline constexpr com::HRESULT SAPI_E_NOSUCHVOICE = static_cast<com::HRESULT>(0x80044A03);

// Lists the installed voices and gives the enumerator as the interface asked for.
com::HRESULT CreateVoiceEnum(const com::IID& iid, void** object);

// The mode identifier of an espeak-ng voice: the same for the same voice in every run.
com::GUID ModeIdForVoice(const std::string& identifier);

// The voice settings' ranges, in the attribute calls' units. Each is a short scale of steps that
// a listener tells apart, so that every step of a slider is heard, and its ends stay usable:
// - speed: levels 0 to 16; level 8 is espeak-ng's normal 175 words per minute and each level is
//   2^(1/8), about 9 %, faster than the one below, so eight levels halve or double the speed;
//   twice the normal speed is as fast as listeners still follow;
// - pitch: levels 0 to 9, espeak-ng's pitch 10 to 100 in steps of 10, each more than a semitone
//   higher; level 4 is espeak-ng's normal 50. Below 10 espeak-ng's voice hardly gets lower;
// - volume: SAPI's 32-bit value, the low word the left channel and the high word the right, each
//   from 0xF000 to 0xFFFF; 0xFF00 and above is full level, and each 0x100 below it is 2 dB
//   quieter, so the quietest, 30 dB down, is still clearly heard.
inline constexpr uint32_t kMinSpeed = 0;
inline constexpr uint32_t kMaxSpeed = 16;
inline constexpr uint32_t kDefaultSpeed = 8;
inline constexpr uint16_t kMinPitch = 0;
inline constexpr uint16_t kMaxPitch = 9;
inline constexpr uint16_t kDefaultPitch = 4;
inline constexpr uint16_t kMinVolumeLevel = 0xF000; // of one channel
inline constexpr uint32_t kDefaultVolume = 0xFFFFFFFF; // both channels full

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
