// A speaking object that records every text handed to it, and can be told to refuse them.
#pragma once

#include "speech/Speech.h"

#include <string>
#include <vector>

class RecordingVoice : public com::ComObject<speech::ITTSCentralA> {
public:
    struct TextCall {
        speech::VOICECHARSET charset;
        speech::DWORD flags;
        std::string bytes; // exactly the bytes passed, terminating zero included
        void* sink;
        speech::IID sinkInterface;
    };

    std::vector<TextCall> textCalls;
    std::vector<std::string> injected;
    int resets = 0;
    com::HRESULT textResult = com::S_OK;

    // The texts spoken, without their terminating zero.
    std::vector<std::string> Texts() const;

    com::HRESULT QueryInterface(const com::IID& iid, void** object) override;
    com::HRESULT Inject(const char* tag) override;
    com::HRESULT TextData(speech::VOICECHARSET charset, speech::DWORD flags, speech::SDATA text,
                          void* sink, speech::IID sinkInterface) override;
    com::HRESULT AudioReset() override;
};
