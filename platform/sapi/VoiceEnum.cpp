// The voice enumerator: the voices of every engine in the table, as the program's mode records.
#include "platform/sapi/SpeechEngine.h"
#include "platform/sapi/VoiceEngine.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

namespace sapi {

namespace {

using com::HRESULT;
using com::ULONG;

// {3A0C5E10-6B2F-4C8D-8E01-65737065616B}
constexpr com::GUID kEngineId = {0x3A0C5E10, 0x6B2F, 0x4C8D, {0x8E, 0x01, 0x65, 0x73, 0x70, 0x65, 0x61, 0x6B}};

// Our engine's layout of the 1424-byte mode description.
struct ModeRecord {
    com::GUID engineId;
    char maker[speech::TTSI_NAMELEN];
    char product[speech::TTSI_NAMELEN];
    com::GUID modeId;
    char modeName[speech::TTSI_NAMELEN];
    char language[speech::TTSI_NAMELEN];
    char speaker[speech::TTSI_NAMELEN];
    uint16_t gender; // 0 none, 1 male, 2 female
    uint16_t age;
    uint8_t reserved[1424 - 1346];
};
static_assert(sizeof(ModeRecord) == sizeof(speech::TTSMODEINFOA));
static_assert(offsetof(ModeRecord, modeId) == offsetof(speech::TTSMODEINFOA, gModeID));
static_assert(offsetof(ModeRecord, modeName) == offsetof(speech::TTSMODEINFOA, szModeName));

void CopyText(char (&field)[speech::TTSI_NAMELEN], const std::string& text)
{
    const size_t n = std::min(text.size(), sizeof field - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

ModeRecord MakeRecord(const VoiceMode& mode)
{
    ModeRecord record{};
    record.engineId = kEngineId;
    CopyText(record.maker, mode.maker);
    CopyText(record.product, mode.product);
    record.modeId = mode.modeId;
    CopyText(record.modeName, mode.name);
    CopyText(record.language, mode.language);
    CopyText(record.speaker, mode.speaker);
    record.gender = mode.gender;
    record.age = mode.age;
    return record;
}

uint64_t Fnv1a(const std::string& text, uint64_t hash)
{
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001B3ull;
    }
    return hash;
}

std::vector<std::pair<std::string, VoiceEngineMaker>>& Table()
{
    static std::vector<std::pair<std::string, VoiceEngineMaker>> table;
    return table;
}

// What runs when voices arrive at an enumerator after it was made.
std::function<void()> voicesAdded;

class VoiceEnum final : public com::ComObject<speech::ITTSEnumA> {
public:
    // Makes every row's engine before any is started: one that asks a service in the background
    // is under way while another starts its synthesis process, and nobody waits for its answer.
    VoiceEnum()
    {
        for (const auto& [name, make] : Table()) {
            const size_t row = engines_.size();
            engines_.push_back(make([this, row] { Added(row); }));
            counted_.push_back(0);
        }
    }

    HRESULT Start()
    {
        for (size_t row = 0; row < engines_.size(); ++row) {
            if (HRESULT hr = engines_[row]->Start(); com::Failed(hr))
                return hr;
            Count(row);
        }
        return com::S_OK;
    }

    HRESULT QueryInterface(const com::IID& iid, void** object) override
    {
        if (!object)
            return com::E_POINTER;
        if (iid != com::IID_IUnknown && iid != speech::IID_ITTSEnum) {
            *object = nullptr;
            return com::E_NOINTERFACE;
        }
        *object = static_cast<speech::ITTSEnumA*>(this);
        AddRef();
        return com::S_OK;
    }

    HRESULT Next(ULONG wanted, speech::TTSMODEINFOA* modes, ULONG* fetched) override
    {
        if (!modes || (!fetched && wanted != 1))
            return com::E_POINTER;
        ULONG n = 0;
        for (; n < wanted && next_ < listed_.size(); ++n, ++next_) {
            const ModeRecord record = MakeRecord(Mode(listed_[next_]));
            std::memcpy(&modes[n], &record, sizeof record);
        }
        if (fetched)
            *fetched = n;
        return n == wanted ? com::S_OK : com::S_FALSE;
    }

    HRESULT Reset() override
    {
        next_ = 0;
        return com::S_OK;
    }

    HRESULT Select(com::GUID modeId, speech::ITTSCentralA** central, com::IUnknown* audio) override
    {
        if (!central)
            return com::E_POINTER;
        *central = nullptr;
        if (!audio)
            return com::E_POINTER;
        for (const Listed& voice : listed_)
            if (Mode(voice).modeId == modeId)
                return engines_[voice.row]->Select(voice.index, audio, central);
        return SAPI_E_NOSUCHVOICE;
    }

private:
    struct Listed {
        size_t row;
        size_t index; // into the row's engine's voices
    };

    const VoiceMode& Mode(const Listed& voice) const { return engines_[voice.row]->Voices()[voice.index]; }

    // Puts the row's voices not yet listed at the end.
    void Count(size_t row)
    {
        for (; counted_[row] < engines_[row]->Voices().size(); ++counted_[row])
            listed_.push_back({row, counted_[row]});
    }

    void Added(size_t row)
    {
        const size_t before = listed_.size();
        Count(row);
        if (listed_.size() > before && voicesAdded)
            voicesAdded();
    }

    std::vector<std::unique_ptr<VoiceEngine>> engines_;
    std::vector<size_t> counted_; // of each row's voices, how many are listed
    // The voices in the order they were listed: the rows' in the table's order at the start, and
    // then what arrives, at the end. Reset starts them again in the same order.
    std::vector<Listed> listed_;
    size_t next_ = 0;
};

} // namespace

com::GUID ModeIdForVoice(const std::string& identifier)
{
    const uint64_t high = Fnv1a(identifier, 0xCBF29CE484222325ull);
    const uint64_t low = Fnv1a(identifier, high ^ 0x6B61766E6F720000ull);
    com::GUID id;
    id.Data1 = static_cast<uint32_t>(high >> 32);
    id.Data2 = static_cast<uint16_t>(high >> 16);
    // Marked as a name-based identifier of the variant of RFC 4122.
    id.Data3 = static_cast<uint16_t>((high & 0x0FFF) | 0x5000);
    for (int i = 0; i < 8; ++i)
        id.Data4[i] = static_cast<uint8_t>(low >> (56 - 8 * i));
    id.Data4[0] = static_cast<uint8_t>((id.Data4[0] & 0x3F) | 0x80);
    return id;
}

void RegisterVoiceEngine(const std::string& name, VoiceEngineMaker make)
{
    auto& table = Table();
    auto row = std::find_if(table.begin(), table.end(), [&](const auto& r) { return r.first == name; });
    if (row != table.end())
        row->second = std::move(make);
    else
        table.emplace_back(name, std::move(make));
}

void OnVoicesAdded(std::function<void()> handler)
{
    voicesAdded = std::move(handler);
}

HRESULT CreateVoiceEnum(const com::IID& iid, void** object)
{
    if (!object)
        return com::E_POINTER;
    *object = nullptr;
    auto* voiceEnum = new VoiceEnum;
    HRESULT hr = voiceEnum->Start();
    if (com::Succeeded(hr))
        hr = voiceEnum->QueryInterface(iid, object);
    voiceEnum->Release();
    return hr;
}

} // namespace sapi
