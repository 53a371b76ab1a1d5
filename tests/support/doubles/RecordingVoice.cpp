/*
 * Plays a speaking object: it stores the texts it accepts, counts audio resets and, when made with
 * an engine, passes its calls through Called, which writes the log line and returns the engine's
 * scripted outcome. Without an engine the fallback given by the method is the answer and nothing
 * is logged. The engine is held by plain pointer and used even in the destructor, so it must
 * outlive the voice.
 */
#include "support/doubles/RecordingVoice.h"

#include "support/doubles/RecordingEngine.h"

RecordingVoice::RecordingVoice(RecordingEngine& engine, QString name)
    : engine_(&engine), name_(std::move(name))
{
}

RecordingVoice::~RecordingVoice()
{
    if (engine_)
        engine_->log << "Release " + name_;
}

std::vector<std::string> RecordingVoice::Texts() const
{
    std::vector<std::string> texts;
    // Drops the last byte, taken to be the terminating zero; for an empty record the length wraps
    // round and substr gives an empty text.
    for (const auto& call : textCalls)
        texts.push_back(call.bytes.substr(0, call.bytes.size() - 1));
    return texts;
}

com::HRESULT RecordingVoice::Called(const QString& call, const QString& entry,
                                    com::HRESULT otherwise)
{
    if (!engine_)
        return otherwise;
    engine_->log << entry;
    return engine_->Outcome(call);
}

com::HRESULT RecordingVoice::QueryInterface(const com::IID& iid, void** object)
{
    *object = nullptr;
    if (iid == com::IID_IUnknown) {
        // The caller gets a reference of its own to release.
        AddRef();
        *object = this;
        return com::S_OK;
    }
    if (iid != speech::IID_ITTSAttributes || !engine_)
        return com::E_NOINTERFACE;
    if (com::HRESULT hr = Called("QueryInterface", "QueryInterface attributes", com::S_OK);
        com::Failed(hr))
        return hr;
    *object = engine_->MakeAttributes();
    return com::S_OK;
}

com::HRESULT RecordingVoice::Inject(const char* tag)
{
    return Called("Inject", QStringLiteral("Inject ") + QString::fromUtf8(tag), com::S_OK);
}

com::HRESULT RecordingVoice::TextData(speech::VOICECHARSET charset, speech::DWORD flags,
                                      speech::SDATA text, void* sink, speech::IID sinkInterface)
{
    const std::string bytes(static_cast<const char*>(text.pData), text.dwSize);
    // Reading up to the first zero keeps the terminator out of the log line.
    const QString entry = "TextData " + QString::fromUtf8(bytes.c_str());
    if (com::HRESULT hr = Called("TextData", entry, textResult); com::Failed(hr))
        return hr;
    // A refused text is not stored, so textCalls holds what was accepted.
    textCalls.push_back({charset, flags, bytes, sink, sinkInterface});
    return com::S_OK;
}

com::HRESULT RecordingVoice::AudioReset()
{
    ++audioResets;
    return Called("AudioReset", "AudioReset", com::S_OK);
}
