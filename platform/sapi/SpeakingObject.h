// What the speaking objects of every engine share: the interfaces they give, their attributes
// and control tags, and the texts they take.
#pragma once

#include "platform/com/Com.h"
#include "platform/sapi/ControlTags.h"
#include "platform/sapi/VoiceSettings.h"
#include "speech/Speech.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace sapi {

// What a speaking object of any engine does alike: the interfaces it gives, the control tags and
// the attributes, all kept in `state->settings` under `state->mutex`; a text takes the settings
// it is queued under. The engine speaks: TextData and AudioReset are its own.
template <class State>
class SpeakingObject : public com::ComObject<speech::ITTSCentralA, speech::ITTSAttributesA> {
public:
    com::HRESULT QueryInterface(const com::IID& iid, void** object) override
    {
        if (!object)
            return com::E_POINTER;
        if (iid == com::IID_IUnknown)
            *object = static_cast<speech::ITTSCentralA*>(this);
        else if (iid == speech::IID_ITTSAttributes)
            *object = static_cast<speech::ITTSAttributesA*>(this);
        else {
            *object = nullptr;
            return com::E_NOINTERFACE;
        }
        AddRef();
        return com::S_OK;
    }

    com::HRESULT Inject(const char* tag) override
    {
        if (!tag)
            return com::E_POINTER;
        const TagChange change = ParseTags(tag);
        return Set([&](Settings& s) { ApplyTags(change, s); });
    }

    com::HRESULT PitchGet(uint16_t* pitch) override { return Get(pitch, &Settings::pitch); }
    com::HRESULT PitchSet(uint16_t pitch) override
    {
        return Set([&](Settings& s) { s.SetPitch(pitch); });
    }
    com::HRESULT SpeedGet(uint32_t* speed) override { return Get(speed, &Settings::speed); }
    com::HRESULT SpeedSet(uint32_t speed) override
    {
        return Set([&](Settings& s) { s.SetSpeed(speed); });
    }
    com::HRESULT VolumeGet(uint32_t* volume) override
    {
        return volumeOffered_ ? Get(volume, &Settings::volume) : com::E_NOTIMPL;
    }
    com::HRESULT VolumeSet(uint32_t volume) override
    {
        return volumeOffered_ ? Set([&](Settings& s) { s.SetVolume(volume); }) : com::E_NOTIMPL;
    }

protected:
    // A voice whose engine cannot change its volume offers none, rather than a volume that
    // changes nothing.
    explicit SpeakingObject(std::shared_ptr<State> state, bool volumeOffered = true)
        : state_(std::move(state)), volumeOffered_(volumeOffered)
    {
    }

    const std::shared_ptr<State> state_;

private:
    template <class T>
    com::HRESULT Get(T* out, T Settings::*field)
    {
        if (!out)
            return com::E_POINTER;
        std::lock_guard lock(state_->mutex);
        *out = state_->settings.*field;
        return com::S_OK;
    }

    template <class F>
    com::HRESULT Set(F change)
    {
        std::lock_guard lock(state_->mutex);
        change(state_->settings);
        return com::S_OK;
    }

    const bool volumeOffered_;
};

// Only plain text is offered to TextData (tags go through Inject): S_OK for it, else the error.
inline com::HRESULT CheckPlainText(speech::VOICECHARSET charset, com::DWORD flags, const speech::SDATA& text)
{
    if (charset != speech::CHARSET_TEXT)
        return com::E_INVALIDARG;
    if (flags != 0)
        return com::E_NOTIMPL;
    if (!text.pData && text.dwSize > 0)
        return com::E_POINTER;
    return com::S_OK;
}

// The text's bytes, up to its size or its first NUL.
inline std::string TextBytes(const speech::SDATA& text)
{
    const char* bytes = static_cast<const char*>(text.pData);
    return std::string(bytes, strnlen(bytes ? bytes : "", text.dwSize));
}

} // namespace sapi
