// A voice's speed, pitch and volume as the attribute calls and the control tags see them, the
// same for every engine: each engine turns them into its own units.
#pragma once

#include "platform/sapi/TtsEngine.h"

#include <cstdint>
#include <optional>
#include <string>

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

// A control tag's changes; a setting the tag does not name stays as it is.
struct TagChange {
    std::optional<int64_t> speed, pitch, volume;

    void ApplyTo(Settings& s) const;
};

// "\Spd=150\", "\Pit=50\", "\Vol=51200\", one or more in a row; anything else is passed over.
TagChange ParseTags(const std::string& text);

} // namespace sapi
