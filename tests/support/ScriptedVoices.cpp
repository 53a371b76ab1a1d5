/*
 * Two class factories stand in the COM registry while a ScriptedVoices lives. One makes an audio
 * object with no interfaces to query, the other a list that hands out the given names one by one.
 * Both look at the same refusal code first.
 */
#include "ScriptedVoices.h"

#include "speech/Speech.h"

#include <cstring>

namespace {

class Audio : public com::ComObject<speech::IAudioMultiMediaDevice> {
public:
    com::HRESULT QueryInterface(const com::IID&, void** object) override
    {
        *object = nullptr;
        return com::E_NOINTERFACE;
    }
};

class VoiceList : public com::ComObject<speech::ITTSEnumA> {
public:
    explicit VoiceList(std::vector<std::string> names) : names_(std::move(names)) {}

    com::HRESULT QueryInterface(const com::IID&, void** object) override
    {
        *object = nullptr;
        return com::E_NOINTERFACE;
    }
    com::HRESULT Next(com::ULONG, speech::TTSMODEINFOA* modes, com::ULONG* fetched) override
    {
        // One voice is handed out per call, whatever number is asked for; past the last, S_FALSE
        // with zero fetched ends the listing.
        if (next_ >= names_.size()) {
            *fetched = 0;
            return com::S_FALSE;
        }
        modes[0] = {};
        // Ids count from 1, so the first name gets 1.
        modes[0].gModeID.Data1 = static_cast<uint32_t>(next_ + 1);
        // The copy stops one short of the field, and the zeroed struct supplies the terminator for
        // a longer name.
        std::strncpy(modes[0].szModeName, names_[next_].c_str(), speech::TTSI_NAMELEN - 1);
        ++next_;
        *fetched = 1;
        return com::S_OK;
    }
    com::HRESULT Reset() override
    {
        next_ = 0;
        return com::S_OK;
    }
    com::HRESULT Select(com::GUID, speech::ITTSCentralA** central, com::IUnknown*) override
    {
        *central = nullptr;
        return com::E_NOTIMPL;
    }

private:
    std::vector<std::string> names_;
    size_t next_ = 0;
};

} // namespace

ScriptedVoices::ScriptedVoices(std::vector<std::string> names) : names_(std::move(names))
{
    // The lambda reads refusal_ at each creation, so a later RefuseCreation also takes effect.
    com::RegisterClassFactory(speech::CLSID_MMAudioDest, [this](const com::IID&, void** object) {
        *object = nullptr;
        if (com::Failed(refusal_))
            return refusal_;
        *object = static_cast<speech::IAudioMultiMediaDevice*>(new Audio);
        return com::S_OK;
    });
    // Each enumerator gets the names and a position of its own.
    com::RegisterClassFactory(speech::CLSID_TTSEnumerator, [this](const com::IID&, void** object) {
        *object = nullptr;
        if (com::Failed(refusal_))
            return refusal_;
        *object = static_cast<speech::ITTSEnumA*>(new VoiceList(names_));
        return com::S_OK;
    });
}

ScriptedVoices::~ScriptedVoices()
{
    com::UnregisterClassFactory(speech::CLSID_MMAudioDest);
    com::UnregisterClassFactory(speech::CLSID_TTSEnumerator);
}
