// What the speech engine asks of the audio destination it is handed: a place to put 16-bit
// stereo frames that plays them in the order written, and can drop what is not yet heard.
#pragma once

#include "speech/Speech.h"

#include <atomic>
#include <cstdint>

namespace sapi {

// {6F1D2C40-8A3B-4E1B-9C55-4B61766E6F72}
inline constexpr com::IID IID_IAudioSink = {0x6F1D2C40, 0x8A3B, 0x4E1B, {0x9C, 0x55, 0x4B, 0x61, 0x76, 0x6E, 0x6F, 0x72}};

class IAudioSink : public com::IUnknown {
public:
    // Prepares for frames of two interleaved 16-bit channels (left, right) at this rate.
    virtual com::HRESULT Open(uint32_t sampleRate) = 0;
    // Whether frames written now would be heard: S_OK, or the failure that keeps them from the
    // speaker for as long as it lasts. Never waits.
    virtual com::HRESULT Check() = 0;
    // Queues frames behind those written before; never waits for them to be heard.
    virtual com::HRESULT Write(const int16_t* frames, uint32_t frameCount) = 0;
    // A text is complete: play what was written even when it is shorter than a buffer.
    virtual com::HRESULT EndOfText() = 0;
    // Drops every frame that has not been heard yet.
    virtual com::HRESULT Discard() = 0;
    // How long the frames written and not yet heard will take to play.
    virtual uint32_t PendingMs() = 0;
};

// An audio destination is a sound device to the program and a sink to the engine.
class AudioDestination : public com::ComObject<speech::IAudioMultiMediaDevice, IAudioSink> {
public:
    com::HRESULT QueryInterface(const com::IID& iid, void** object) override;

protected:
    AudioDestination() = default;
};

} // namespace sapi
