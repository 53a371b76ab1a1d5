/*
 * Clamps speed, pitch and volume to their ranges, with tag changes passing through the same
 * setters as direct ones, and turns a level into a sample factor.
 */
#include "platform/sapi/VoiceSettings.h"

#include <algorithm>
#include <cmath>

namespace sapi {

namespace {

template <class T>
T Clamp(int64_t value, T low, T high)
{
    // Clamping at 64 bits before narrowing keeps a pitch of 70000 from wrapping to 4464.
    return static_cast<T>(std::clamp<int64_t>(value, low, high));
}

} // namespace

void Settings::SetSpeed(int64_t value)
{
    speed = Clamp<uint32_t>(value, kMinSpeed, kMaxSpeed);
}

void Settings::SetPitch(int64_t value)
{
    pitch = Clamp<uint16_t>(value, kMinPitch, kMaxPitch);
}

void Settings::SetVolume(uint32_t value)
{
    const uint32_t left = Clamp<uint16_t>(value & 0xFFFF, kMinVolumeLevel, 0xFFFF);
    const uint32_t right = Clamp<uint16_t>(value >> 16, kMinVolumeLevel, 0xFFFF);
    volume = left | (right << 16);
}

double VolumeGain(uint32_t level)
{
    // Level 0xFD00 is two steps down: -4 dB, a factor of about 0.63.
    const double stepsDown = (0xFF00 - std::min<double>(level, 0xFF00)) / 0x100;
    return std::pow(10.0, -2.0 * stepsDown / 20.0);
}

void ApplyTags(const TagChange& change, Settings& s)
{
    if (change.speed)
        s.SetSpeed(*change.speed);
    if (change.pitch)
        s.SetPitch(*change.pitch);
    if (change.volume) {
        // A 16-bit level sets both channels; a larger value is left and right words.
        const int64_t v = std::clamp<int64_t>(*change.volume, 0, 0xFFFFFFFF);
        // 0x8000 becomes 0x80008000; SetVolume then raises levels that are too low.
        s.SetVolume(v <= 0xFFFF ? static_cast<uint32_t>(v | (v << 16)) : static_cast<uint32_t>(v));
    }
}

} // namespace sapi
