// The audio destination that plays through the desktop's sound server (PulseAudio, or PipeWire
// serving PulseAudio clients).
#pragma once

#include "platform/com/Com.h"

namespace sapi {

// No sound server answers: the destination cannot be made.
inline constexpr com::HRESULT SAPI_E_NOSOUNDSERVER = static_cast<com::HRESULT>(0x80044A01);

// The sound server went away after the destination was made: speech is lost until it is back,
// which the destination notices by itself.
inline constexpr com::HRESULT SAPI_E_SOUNDSERVERLOST = static_cast<com::HRESULT>(0x80044A10);

// Connects to the sound server and gives the destination as the interface asked for.
com::HRESULT CreatePulseAudioDest(const com::IID& iid, void** object);

} // namespace sapi
