// A voice's speed, pitch and volume as the attribute calls and the control tags see them, the
// same for every engine: each engine turns them into its own units.
#pragma once

#include "platform/sapi/ControlTags.h"

#include <cstdint>

namespace sapi {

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

// A value beyond a range lands on its end.
struct Settings {
    uint32_t speed = kDefaultSpeed;
    uint16_t pitch = kDefaultPitch;
    uint32_t volume = kDefaultVolume;

    void SetSpeed(int64_t value);
    void SetPitch(int64_t value);
    // Left and right level in the low and high word.
    void SetVolume(uint32_t value);

    bool operator==(const Settings&) const = default;
};

// The factor a channel's level puts on the samples: full from 0xFF00 up, 2 dB less per 0x100 below.
double VolumeGain(uint32_t level);

// Applies a control tag's changes to the settings.
void ApplyTags(const TagChange& change, Settings& s);

} // namespace sapi
