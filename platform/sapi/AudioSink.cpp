/*
 * Answers which interfaces an audio destination has, adding a reference for each pointer given
 * out; IUnknown is reached through the device base, so its pointer stays the same.
 */
#include "platform/sapi/AudioSink.h"

namespace sapi {

com::HRESULT AudioDestination::QueryInterface(const com::IID& iid, void** object)
{
    if (!object)
        return com::E_POINTER;
    if (iid == com::IID_IUnknown || iid == speech::IID_IAudioMultiMediaDevice)
        *object = static_cast<speech::IAudioMultiMediaDevice*>(this);
    else if (iid == IID_IAudioSink)
        *object = static_cast<IAudioSink*>(this);
    else {
        *object = nullptr;
        return com::E_NOINTERFACE;
    }
    AddRef();
    return com::S_OK;
}

} // namespace sapi
