#include "platform/sapi/VoiceSettings.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace sapi {

namespace {

template <class T>
T Clamp(int64_t value, T low, T high)
{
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
    const double stepsDown = (0xFF00 - std::min<double>(level, 0xFF00)) / 0x100;
    return std::pow(10.0, -2.0 * stepsDown / 20.0);
}

void TagChange::ApplyTo(Settings& s) const
{
    if (speed)
        s.SetSpeed(*speed);
    if (pitch)
        s.SetPitch(*pitch);
    if (volume) {
        // A 16-bit level sets both channels; a larger value is left and right words.
        const int64_t v = std::clamp<int64_t>(*volume, 0, 0xFFFFFFFF);
        s.SetVolume(v <= 0xFFFF ? static_cast<uint32_t>(v | (v << 16)) : static_cast<uint32_t>(v));
    }
}

TagChange ParseTags(const std::string& text)
{
    TagChange change;
    size_t pos = 0;
    while ((pos = text.find('\\', pos)) != std::string::npos) {
        const size_t close = text.find('\\', pos + 1);
        if (close == std::string::npos)
            break;
        const std::string tag = text.substr(pos + 1, close - pos - 1);
        pos = close;
        const size_t eq = tag.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string name = tag.substr(0, eq);
        const std::string digits = tag.substr(eq + 1);
        size_t i = 0;
        const bool negative = !digits.empty() && digits[0] == '-';
        if (negative || (!digits.empty() && digits[0] == '+'))
            i = 1;
        if (i == digits.size())
            continue;
        int64_t value = 0;
        for (; i < digits.size() && std::isdigit(static_cast<unsigned char>(digits[i])); ++i)
            value = std::min<int64_t>(value * 10 + (digits[i] - '0'), int64_t{1} << 40);
        if (i != digits.size())
            continue;
        if (negative)
            value = -value;
        if (name == "Spd")
            change.speed = value;
        else if (name == "Pit")
            change.pitch = value;
        else if (name == "Vol")
            change.volume = value;
    }
    return change;
}

} // namespace sapi
