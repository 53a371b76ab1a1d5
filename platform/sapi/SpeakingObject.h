// What the speaking objects of both engines share: the interfaces they give and the texts they
// take.
#pragma once

#include "platform/com/Com.h"
#include "speech/Speech.h"

#include <cstring>
#include <string>

namespace sapi {

// The speaking object as the interface asked for: itself, or its attributes.
template <class Object>
com::HRESULT QuerySpeakingObject(Object* self, const com::IID& iid, void** object)
{
    if (!object)
        return com::E_POINTER;
    if (iid == com::IID_IUnknown)
        *object = static_cast<speech::ITTSCentralA*>(self);
    else if (iid == speech::IID_ITTSAttributes)
        *object = static_cast<speech::ITTSAttributesA*>(self);
    else {
        *object = nullptr;
        return com::E_NOINTERFACE;
    }
    self->AddRef();
    return com::S_OK;
}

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
