// A speaking object that records every text handed to it, and can be told to refuse them. One
// made by a RecordingEngine also writes each call into the engine's log, fails where the engine's
// script says, and hands out an attributes object that follows the engine's script.
#pragma once

#include "speech/Speech.h"

#include <QString>

#include <string>
#include <vector>

class RecordingEngine;

class RecordingVoice : public com::ComObject<speech::ITTSCentralA> {
public:
    RecordingVoice() = default;
    RecordingVoice(RecordingEngine& engine, QString name);

    struct TextCall {
        speech::VOICECHARSET charset;
        speech::DWORD flags;
        std::string bytes; // exactly the bytes passed, terminating zero included
        void* sink;
        speech::IID sinkInterface;
    };

    std::vector<TextCall> textCalls;
    int audioResets = 0;
    // What TextData answers when no engine scripts it.
    com::HRESULT textResult = com::S_OK;

    // The texts spoken, without their terminating zero.
    std::vector<std::string> Texts() const;

    com::HRESULT QueryInterface(const com::IID& iid, void** object) override;
    com::HRESULT Inject(const char* tag) override;
    com::HRESULT TextData(speech::VOICECHARSET charset, speech::DWORD flags, speech::SDATA text,
                          void* sink, speech::IID sinkInterface) override;
    com::HRESULT AudioReset() override;

protected:
    ~RecordingVoice() override;

private:
    // Logs the call with the engine, if any, and gives the result it scripts.
    com::HRESULT Called(const QString& call, const QString& entry, com::HRESULT otherwise);

    RecordingEngine* engine_ = nullptr;
    QString name_;
};
