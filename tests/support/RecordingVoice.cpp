/*
 * Stands in for a speaking object by storing its calls in public lists and counters for a test to
 * read.
 */
#include "support/RecordingVoice.h"

std::vector<std::string> RecordingVoice::Texts() const
{
    std::vector<std::string> texts;
    for (const auto& call : textCalls)
        texts.push_back(call.bytes.substr(0, call.bytes.size() - 1));
    return texts;
}

com::HRESULT RecordingVoice::QueryInterface(const com::IID& iid, void** object)
{
    // Only the base interface is answered, with a reference added for the caller.
    if (iid == com::IID_IUnknown) {
        AddRef();
        *object = this;
        return com::S_OK;
    }
    *object = nullptr;
    return com::E_NOINTERFACE;
}

com::HRESULT RecordingVoice::Inject(const char* tag)
{
    injected.emplace_back(tag);
    return com::S_OK;
}

com::HRESULT RecordingVoice::TextData(speech::VOICECHARSET charset, speech::DWORD flags,
                                      speech::SDATA text, void* sink, speech::IID sinkInterface)
{
    // A refused text is not recorded, so textCalls holds accepted ones only.
    if (com::Failed(textResult))
        return textResult;
    // The bytes are copied, so the record outlives the caller's buffer.
    textCalls.push_back({charset, flags,
                         std::string(static_cast<const char*>(text.pData), text.dwSize), sink,
                         sinkInterface});
    return com::S_OK;
}

com::HRESULT RecordingVoice::AudioReset()
{
    ++resets;
    return com::S_OK;
}
