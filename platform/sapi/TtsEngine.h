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

// The voice settings' ranges, in the attribute calls' units: espeak-ng's own speed (words per
// minute) and pitch ranges.
inline constexpr uint32_t kMinSpeed = 80;   // words per minute
inline constexpr uint32_t kMaxSpeed = 450;
inline constexpr uint32_t kDefaultSpeed = 175;
inline constexpr uint16_t kMinPitch = 0;
inline constexpr uint16_t kMaxPitch = 100;
inline constexpr uint16_t kDefaultPitch = 50;
inline constexpr uint32_t kDefaultVolume = 0xFFFFFFFF; // both channels full

} // namespace sapi
