// The voice enumerator over the table of voice engines, with rows of the test's own in place of
// the synthesizers: what it lists, in which order, and where Select goes.
#include "platform/com/Com.h"
#include "platform/sapi/SpeechEngine.h"
#include "platform/sapi/VoiceEngine.h"
#include "speech/Speech.h"
#include "support/TestMain.h"

#include <QtTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// What Select of a test's engine answers, so that the call is seen to reach it.
constexpr com::HRESULT kSelectedByTheTest = static_cast<com::HRESULT>(0x80049A01);

// One row's engine as the test sets it up and watches it.
struct Row {
    std::vector<sapi::VoiceMode> voices;
    com::HRESULT start = com::S_OK;
    std::function<void()> added; // as the enumerator gave it
    std::vector<size_t> selected;
};

class TestEngine final : public sapi::VoiceEngine {
public:
    explicit TestEngine(std::shared_ptr<Row> row) : row_(std::move(row)) {}
    com::HRESULT Start() override { return row_->start; }
    const std::vector<sapi::VoiceMode>& Voices() const override { return row_->voices; }
    com::HRESULT Select(size_t index, com::IUnknown*, speech::ITTSCentralA**) override
    {
        row_->selected.push_back(index);
        return kSelectedByTheTest;
    }

private:
    std::shared_ptr<Row> row_;
};

sapi::VoiceMode Mode(const std::string& name)
{
    sapi::VoiceMode mode;
    mode.modeId = sapi::ModeIdForVoice("test:" + name);
    mode.maker = "Test";
    mode.product = "Test engine";
    mode.name = name;
    mode.language = "cs";
    mode.speaker = name;
    return mode;
}

std::shared_ptr<Row> Register(const std::string& name, std::vector<std::string> voices)
{
    auto row = std::make_shared<Row>();
    for (const std::string& voice : voices)
        row->voices.push_back(Mode(voice));
    sapi::RegisterVoiceEngine(name, [row](std::function<void()> added) {
        row->added = std::move(added);
        return std::make_unique<TestEngine>(row);
    });
    return row;
}

// The names Next gives from where the enumerator stands until it has no more.
QStringList Rest(speech::ITTSEnumA* voiceEnum)
{
    QStringList names;
    speech::TTSMODEINFOA mode{};
    com::ULONG fetched = 0;
    while (voiceEnum->Next(1, &mode, &fetched) == com::S_OK && fetched == 1)
        names << QString::fromUtf8(mode.szModeName);
    return names;
}

// A COM object that stands for the audio destination Select is given.
class NoAudio final : public com::ComObject<com::IUnknown> {
public:
    com::HRESULT QueryInterface(const com::IID&, void** object) override
    {
        *object = nullptr;
        return com::E_NOINTERFACE;
    }
};

} // namespace

class VoiceEnginesTest : public QObject {
    Q_OBJECT

    std::shared_ptr<Row> first_;
    std::shared_ptr<Row> second_;

    com::ComPtr<speech::ITTSEnumA> Enumerator(com::HRESULT* result = nullptr)
    {
        com::ComPtr<speech::ITTSEnumA> voiceEnum;
        const com::HRESULT hr = com::CoCreateInstance(speech::CLSID_TTSEnumerator, nullptr, speech::CLSCTX_ALL_ENGINE,
                                                      speech::IID_ITTSEnum, voiceEnum.PutVoid());
        if (result)
            *result = hr;
        return voiceEnum;
    }

private slots:
    // The table holds the test's two rows alone: no synthesizer is started.
    void init()
    {
        com::RegisterClassFactory(speech::CLSID_TTSEnumerator, &sapi::CreateVoiceEnum);
        first_ = Register("test-first", {"A1", "A2"});
        second_ = Register("test-second", {"B1"});
    }

    void cleanup() { sapi::OnVoicesAdded(nullptr); }

    void listsEveryRowsVoicesInTheTablesOrder()
    {
        com::ComPtr<speech::ITTSEnumA> voiceEnum = Enumerator();
        QVERIFY(voiceEnum);
        QCOMPARE(Rest(voiceEnum.Get()), QStringList({"A1", "A2", "B1"}));
        voiceEnum->Reset();
        speech::TTSMODEINFOA modes[4]{};
        com::ULONG fetched = 0;
        QCOMPARE(voiceEnum->Next(4, modes, &fetched), com::S_FALSE);
        QCOMPARE(fetched, com::ULONG{3});
        QVERIFY(modes[2].gModeID == sapi::ModeIdForVoice("test:B1"));
    }

    void selectGoesToTheVoicesOwnEngine()
    {
        com::ComPtr<speech::ITTSEnumA> voiceEnum = Enumerator();
        QVERIFY(voiceEnum);
        NoAudio* audio = new NoAudio;
        speech::ITTSCentralA* central = nullptr;
        QCOMPARE(voiceEnum->Select(Mode("A2").modeId, &central, audio), kSelectedByTheTest);
        QCOMPARE(voiceEnum->Select(Mode("B1").modeId, &central, audio), kSelectedByTheTest);
        QCOMPARE(voiceEnum->Select(Mode("C1").modeId, &central, audio), sapi::SAPI_E_NOSUCHVOICE);
        audio->Release();
        QCOMPARE(first_->selected, std::vector<size_t>({1}));
        QCOMPARE(second_->selected, std::vector<size_t>({0}));
    }

    // The program registers its engines whenever it sets the speech engine up: a row registered
    // again is listed once, where it was.
    void aRowRegisteredAgainKeepsItsPlace()
    {
        first_ = Register("test-first", {"C1"});
        com::ComPtr<speech::ITTSEnumA> voiceEnum = Enumerator();
        QVERIFY(voiceEnum);
        QCOMPARE(Rest(voiceEnum.Get()), QStringList({"C1", "B1"}));
    }

    // A row whose voices arrive after the enumerator was made (a service that answers late)
    // puts them after every voice given before, whichever row those came from.
    void voicesListedLaterFollowTheOthers()
    {
        int told = 0;
        sapi::OnVoicesAdded([&] { ++told; });
        com::ComPtr<speech::ITTSEnumA> voiceEnum = Enumerator();
        QVERIFY(voiceEnum);
        QCOMPARE(Rest(voiceEnum.Get()), QStringList({"A1", "A2", "B1"}));
        first_->voices.push_back(Mode("A3"));
        first_->added();
        QCOMPARE(told, 1);
        QCOMPARE(Rest(voiceEnum.Get()), QStringList({"A3"}));
        voiceEnum->Reset();
        QCOMPARE(Rest(voiceEnum.Get()), QStringList({"A1", "A2", "B1", "A3"}));
        NoAudio* audio = new NoAudio;
        speech::ITTSCentralA* central = nullptr;
        QCOMPARE(voiceEnum->Select(Mode("A3").modeId, &central, audio), kSelectedByTheTest);
        audio->Release();
        QCOMPARE(first_->selected, std::vector<size_t>({2}));
    }

    void aRowThatCannotStartFailsTheEnumerator()
    {
        second_->start = com::E_FAIL;
        com::HRESULT hr = com::S_OK;
        com::ComPtr<speech::ITTSEnumA> voiceEnum = Enumerator(&hr);
        QCOMPARE(hr, com::E_FAIL);
        QVERIFY(!voiceEnum);
    }
};

KAVENOR_TEST_MAIN(VoiceEnginesTest)
#include "tst_voice_engines.moc"
