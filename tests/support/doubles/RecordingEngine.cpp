/*
 * Plays the speech engine through two class factories, one for the audio device and one for the
 * voice enumerator. The enumerator hands out modes and creates voices, and the attributes object
 * reads and changes the engine's settings. These objects refer back to one RecordingEngine, which
 * must outlive them, and write their calls to its log. Each then asks Outcome() whether that call
 * is to fail, so the log order and the planned failures stay tied together.
 */
#include "support/doubles/RecordingEngine.h"

#include "support/doubles/RecordingVoice.h"

#include <algorithm>
#include <cstring>

using com::HRESULT;

namespace {

QString Text(const com::GUID& guid)
{
    return QString::fromStdString(com::GuidToString(guid));
}

// A reference-counted engine object that answers for one interface and logs its release.
template <class Interface>
class Recorded : public com::ComObject<Interface> {
public:
    Recorded(RecordingEngine& engine, QString name, const com::IID& iid)
        : engine_(engine), name_(std::move(name)), iid_(iid)
    {
    }

    HRESULT QueryInterface(const com::IID& iid, void** object) override
    {
        // The pointer is cast to the interface before it becomes void*, because the caller will
        // read it back as exactly that type.
        if (iid == com::IID_IUnknown || iid == iid_) {
            *object = static_cast<Interface*>(this);
            this->AddRef();
            return com::S_OK;
        }
        *object = nullptr;
        return com::E_NOINTERFACE;
    }

protected:
    // Logged on destruction, so the entry appears once, when the object really goes, and not for
    // each reference given up.
    ~Recorded() override { engine_.log << "Release " + name_; }

    RecordingEngine& engine_;

private:
    QString name_;
    com::IID iid_;
};

class RecordingAudio : public Recorded<speech::IAudioMultiMediaDevice> {
public:
    explicit RecordingAudio(RecordingEngine& engine)
        : Recorded(engine, "audio", speech::IID_IAudioMultiMediaDevice)
    {
    }
};

class ScriptedAttributes : public Recorded<speech::ITTSAttributesA> {
public:
    explicit ScriptedAttributes(RecordingEngine& engine)
        : Recorded(engine, "attributes", speech::IID_ITTSAttributes)
    {
    }

    HRESULT PitchGet(uint16_t* pitch) override { return Get("PitchGet", engine_.pitch, pitch); }
    HRESULT PitchSet(uint16_t pitch) override { return Set("PitchSet", engine_.pitch, pitch); }
    HRESULT SpeedGet(uint32_t* speed) override { return Get("SpeedGet", engine_.speed, speed); }
    HRESULT SpeedSet(uint32_t speed) override { return Set("SpeedSet", engine_.speed, speed); }
    HRESULT VolumeGet(uint32_t* volume) override { return Get("VolumeGet", engine_.volume, volume); }
    HRESULT VolumeSet(uint32_t volume) override { return Set("VolumeSet", engine_.volume, volume); }

private:
    // On failure the caller's value is left untouched.
    template <class T>
    HRESULT Get(const QString& call, const RecordingEngine::Setting& setting, T* value)
    {
        engine_.log << call;
        const HRESULT hr = engine_.Outcome(call);
        if (com::Succeeded(hr))
            *value = static_cast<T>(setting.current);
        return hr;
    }

    // The log keeps the requested value while the setting keeps the clamped one: with a range of
    // 50 to 200, a request for 300 is logged as 300 and stored as 200.
    HRESULT Set(const QString& call, RecordingEngine::Setting& setting, uint32_t value)
    {
        engine_.log << call + " " + QString::number(value);
        const HRESULT hr = engine_.Outcome(call);
        if (com::Succeeded(hr))
            setting.current = std::clamp(value, setting.lowest, setting.highest);
        return hr;
    }
};

class RecordingEnum : public Recorded<speech::ITTSEnumA> {
public:
    explicit RecordingEnum(RecordingEngine& engine) : Recorded(engine, "enum", speech::IID_ITTSEnum) {}

    HRESULT Next(com::ULONG wanted, speech::TTSMODEINFOA* modes, com::ULONG* fetched) override
    {
        engine_.log << "Next " + QString::number(wanted);
        if (HRESULT hr = engine_.Outcome("Next"); com::Failed(hr))
            return hr;
        // The end of the list is reported as S_FALSE, which is a success code, so callers must
        // look at the fetched count or the exact result.
        if (next_ >= engine_.modes.size()) {
            *fetched = 0;
            return com::S_FALSE;
        }
        // One mode is returned per call, however many were wanted.
        modes[0] = engine_.modes[next_++];
        *fetched = 1;
        return com::S_OK;
    }

    HRESULT Reset() override
    {
        engine_.log << "Reset";
        // The position goes back to the start even when the call is set to report failure.
        next_ = 0;
        return engine_.Outcome("Reset");
    }

    HRESULT Select(com::GUID modeId, speech::ITTSCentralA** central, speech::IUnknown* audio) override
    {
        // The log tells whether the voice was given the audio object this engine made last or
        // something else, null included.
        engine_.log << "Select " + Text(modeId) +
                           (audio && audio == engine_.audio ? " audio" : " other");
        *central = nullptr;
        // Failing here leaves the caller's pointer null and uses up no voice number.
        if (HRESULT hr = engine_.Outcome("Select"); com::Failed(hr))
            return hr;
        *central = new RecordingVoice(engine_, "central#" + QString::number(++engine_.voicesMade));
        return com::S_OK;
    }

private:
    size_t next_ = 0;
};

} // namespace

RecordingEngine::RecordingEngine()
{
    // The requested interface is only logged. The object returned is the same type whatever was
    // asked for.
    com::RegisterClassFactory(speech::CLSID_MMAudioDest, [this](const com::IID& iid, void** object) {
        log << "Create audio " + Text(iid);
        *object = nullptr;
        if (HRESULT hr = Outcome("CreateAudio"); com::Failed(hr))
            return hr;
        auto* made = new RecordingAudio(*this);
        // Remembered so that Select() can recognise this device when it comes back as an argument.
        audio = made;
        *object = static_cast<speech::IAudioMultiMediaDevice*>(made);
        return com::S_OK;
    });
    com::RegisterClassFactory(speech::CLSID_TTSEnumerator, [this](const com::IID& iid, void** object) {
        log << "Create enum " + Text(iid);
        *object = nullptr;
        if (HRESULT hr = Outcome("CreateEnum"); com::Failed(hr))
            return hr;
        *object = static_cast<speech::ITTSEnumA*>(new RecordingEnum(*this));
        return com::S_OK;
    });
}

RecordingEngine::~RecordingEngine()
{
    // Both factories capture this engine, so they must not stay registered after it is gone.
    com::UnregisterClassFactory(speech::CLSID_MMAudioDest);
    com::UnregisterClassFactory(speech::CLSID_TTSEnumerator);
}

HRESULT RecordingEngine::Outcome(const QString& call)
{
    // Calls are counted by name, and a planned failure hits one of them only: set for the second
    // "Next", it lets the first and third succeed.
    const int n = ++counts_[call];
    auto it = failures_.find(call);
    if (it == failures_.end() || it->second.first != n)
        return com::S_OK;
    log.last().prepend("failed: "); // each object logs a call just before asking its outcome
    return it->second.second;
}

speech::ITTSAttributesA* RecordingEngine::MakeAttributes()
{
    return new ScriptedAttributes(*this);
}

// Replays the log to find the texts accepted since the last successful reset. Failed calls carry a
// prefix, so a refused text is not counted and a refused reset clears nothing.
QStringList RecordingEngine::Queued() const
{
    QStringList queued;
    for (const QString& entry : log) {
        if (entry == "AudioReset")
            queued.clear();
        else if (entry.startsWith("TextData "))
            queued << entry.mid(9);
    }
    return queued;
}

// Unlike the queued texts, tags are kept across an AudioReset.
QStringList RecordingEngine::Injected() const
{
    QStringList tags;
    for (const QString& entry : log)
        if (entry.startsWith("Inject "))
            tags << entry.mid(7);
    return tags;
}

com::GUID TestModeId(int n)
{
    // The number goes into both ends, so 2 gives 0x11110002 at the front and 2 in the last byte.
    return {0x11110000u + static_cast<uint32_t>(n), 0x2222, 0x3333,
            {4, 4, 5, 5, 6, 6, 7, static_cast<uint8_t>(n)}};
}

QString TestModeIdText(int n)
{
    return Text(TestModeId(n));
}

speech::TTSMODEINFOA TestMode(int n, const QByteArray& name)
{
    speech::TTSMODEINFOA mode;
    // Fields not set below hold a pattern that depends on the number, 0x41 in each byte for mode
    // 1, rather than zeros.
    std::memset(&mode, 0x40 + n, sizeof mode);
    mode.gModeID = TestModeId(n);
    std::memset(mode.szModeName, 0, speech::TTSI_NAMELEN);
    // A longer name is cut to the field, and one that fills it leaves no terminating zero.
    std::memcpy(mode.szModeName, name.constData(),
                std::min<size_t>(name.size(), speech::TTSI_NAMELEN));
    return mode;
}
