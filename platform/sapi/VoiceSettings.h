// A voice's speed, pitch and volume as the attribute calls and the control tags see them, the
// same for every engine: each engine turns them into its own units.
#pragma once

#include "platform/sapi/ControlTags.h"
#include "platform/sapi/espeak/TtsEngine.h"

#include <cstdint>

namespace sapi {

// A value beyond a range lands on its end (the ranges are in TtsEngine.h).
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
