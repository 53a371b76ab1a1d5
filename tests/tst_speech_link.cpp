// The speech link against recording engine objects registered in the COM class registry: the
// calls, their arguments and order, the result test, and what stays after each failure.
#include "platform/com/Com.h"
#include "platform/vcl/Application.h"
#include "speech/Speech.h"
#include "speech/SpeechLink.h"
#include "speech/TTSVar.h"
#include "ui/Unit1.h"

#include <QtTest>

#include <cstring>
#include <map>
#include <memory>

using namespace speech;
using com::HRESULT;
using com::ULONG;

namespace {

// What the recording objects saw, and which of their calls are to fail.
struct Recorder {
    QStringList log;
    struct TextCall {
        VOICECHARSET charset;
        com::DWORD flags;
        QByteArray bytes;
        com::DWORD size;
        void* sink;
        com::IID iid;
    };
    std::vector<TextCall> texts;
    std::vector<TTSMODEINFOA> modes;
    IUnknown* audio = nullptr;
    int centralsMade = 0;
    std::map<QString, std::pair<int, HRESULT>> failures; // call → (nth call, code)
    std::map<QString, int> counts;

    void FailAt(const QString& call, int nth, HRESULT code) { failures[call] = {nth, code}; }
    HRESULT Outcome(const QString& call)
    {
        const int n = ++counts[call];
        auto it = failures.find(call);
        return it != failures.end() && it->second.first == n ? it->second.second : com::S_OK;
    }
};
Recorder* rec = nullptr;

template <class Interface>
class Recorded : public Interface {
public:
    explicit Recorded(QString name, const com::IID& iid) : name_(std::move(name)), iid_(iid) {}
    HRESULT QueryInterface(const com::IID& iid, void** object) override
    {
        if (iid == com::IID_IUnknown || iid == iid_) {
            *object = this;
            AddRef();
            return com::S_OK;
        }
        *object = nullptr;
        return com::E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        const ULONG left = --refs_;
        if (left == 0) {
            rec->log << "Release " + name_;
            delete this;
        }
        return left;
    }

protected:
    QString name_;

private:
    com::IID iid_;
    ULONG refs_ = 1;
};

class FakeAudio : public Recorded<IAudioMultiMediaDevice> {
public:
    FakeAudio() : Recorded("audio", IID_IAudioMultiMediaDevice) {}
};

class FakeAttributes : public Recorded<ITTSAttributesA> {
public:
    FakeAttributes() : Recorded("attributes", IID_ITTSAttributes) {}
    HRESULT PitchGet(uint16_t*) override { return com::S_OK; }
    HRESULT PitchSet(uint16_t) override { return com::S_OK; }
    HRESULT SpeedGet(uint32_t*) override { return com::S_OK; }
    HRESULT SpeedSet(uint32_t) override { return com::S_OK; }
    HRESULT VolumeGet(uint32_t*) override { return com::S_OK; }
    HRESULT VolumeSet(uint32_t) override { return com::S_OK; }
};

class FakeCentral : public Recorded<ITTSCentralA> {
public:
    explicit FakeCentral(int n) : Recorded("central#" + QString::number(n), com::IID_IUnknown) {}
    HRESULT QueryInterface(const com::IID& iid, void** object) override
    {
        if (iid != IID_ITTSAttributes)
            return Recorded::QueryInterface(iid, object);
        rec->log << "QueryInterface attributes";
        *object = nullptr;
        if (HRESULT hr = rec->Outcome("QueryInterface"); com::Failed(hr))
            return hr;
        *object = static_cast<ITTSAttributesA*>(new FakeAttributes);
        return com::S_OK;
    }
    HRESULT Inject(const char* tag) override
    {
        rec->log << QStringLiteral("Inject ") + tag;
        return rec->Outcome("Inject");
    }
    HRESULT TextData(VOICECHARSET charset, com::DWORD flags, SDATA text, void* sink,
                     com::IID iid) override
    {
        rec->log << "TextData";
        rec->texts.push_back({charset, flags,
                              QByteArray(static_cast<const char*>(text.pData), text.dwSize),
                              text.dwSize, sink, iid});
        return rec->Outcome("TextData");
    }
    HRESULT AudioReset() override
    {
        rec->log << "AudioReset";
        return rec->Outcome("AudioReset");
    }
};

class FakeEnum : public Recorded<ITTSEnumA> {
public:
    FakeEnum() : Recorded("enum", IID_ITTSEnum) {}
    HRESULT Next(ULONG wanted, TTSMODEINFOA* modes, ULONG* fetched) override
    {
        rec->log << "Next " + QString::number(wanted);
        if (HRESULT hr = rec->Outcome("Next"); com::Failed(hr))
            return hr;
        if (next_ >= rec->modes.size()) {
            *fetched = 0;
            return com::S_FALSE;
        }
        modes[0] = rec->modes[next_++];
        *fetched = 1;
        return com::S_OK;
    }
    HRESULT Reset() override
    {
        rec->log << "Reset";
        next_ = 0;
        return rec->Outcome("Reset");
    }
    HRESULT Select(com::GUID modeId, ITTSCentralA** central, IUnknown* audio) override
    {
        rec->log << "Select " + QString::fromStdString(com::GuidToString(modeId)) +
                        (audio && audio == rec->audio ? " audio" : " other");
        *central = nullptr;
        if (HRESULT hr = rec->Outcome("Select"); com::Failed(hr))
            return hr;
        *central = new FakeCentral(++rec->centralsMade);
        return com::S_OK;
    }

private:
    size_t next_ = 0;
};

com::GUID ModeId(int n)
{
    return {0x11110000u + static_cast<uint32_t>(n), 0x2222, 0x3333, {4, 4, 5, 5, 6, 6, 7, static_cast<uint8_t>(n)}};
}

// A mode whose unread fields are filled too, so that a copy of the whole record shows.
TTSMODEINFOA Mode(int n, const QByteArray& name)
{
    TTSMODEINFOA mode;
    std::memset(&mode, 0x40 + n, sizeof mode);
    mode.gModeID = ModeId(n);
    std::memset(mode.szModeName, 0, TTSI_NAMELEN);
    std::memcpy(mode.szModeName, name.constData(), std::min<size_t>(name.size(), TTSI_NAMELEN));
    return mode;
}

QString Guid(int n)
{
    return QString::fromStdString(com::GuidToString(ModeId(n)));
}

bool SameRecord(const TTSMODEINFOA* a, const TTSMODEINFOA& b)
{
    return a && std::memcmp(a, &b, sizeof b) == 0;
}

bool IsEmptyRecord(const TTSMODEINFOA* a)
{
    static const TTSMODEINFOA empty{};
    return a && std::memcmp(a, &empty, sizeof empty) == 0;
}

QStringList Repeat(const QString& call, int n)
{
    QStringList calls;
    for (int i = 0; i < n; ++i)
        calls << call;
    return calls;
}

} // namespace

class TestSpeechLink : public QObject {
    Q_OBJECT

    std::unique_ptr<Recorder> recorder_;
    std::unique_ptr<ui::TForm1> form_;
    QStringList errors_;

    // Runs a step as an event handler does; the message of the error it raised, if any, is kept.
    void Step(const std::function<void()>& step) { vcl::Application->Guard(step); }

    void UseModes(std::vector<TTSMODEINFOA> modes) { rec->modes = std::move(modes); }
    void ThreeVoices() { UseModes({Mode(0, "Anna"), Mode(1, "Jan"), Mode(2, "Eva")}); }

private slots:
    void init()
    {
        recorder_ = std::make_unique<Recorder>();
        rec = recorder_.get();
        errors_.clear();
        vcl::Application->OnException = [this](const std::exception& e) { errors_ << QString::fromUtf8(e.what()); };
        com::RegisterClassFactory(CLSID_MMAudioDest, [](const com::IID& iid, void** object) {
            rec->log << "Create audio " + QString::fromStdString(com::GuidToString(iid));
            *object = nullptr;
            if (HRESULT hr = rec->Outcome("CreateAudio"); com::Failed(hr))
                return hr;
            auto* audio = new FakeAudio;
            rec->audio = audio;
            *object = static_cast<IAudioMultiMediaDevice*>(audio);
            return com::S_OK;
        });
        com::RegisterClassFactory(CLSID_TTSEnumerator, [](const com::IID& iid, void** object) {
            rec->log << "Create enum " + QString::fromStdString(com::GuidToString(iid));
            *object = nullptr;
            if (HRESULT hr = rec->Outcome("CreateEnum"); com::Failed(hr))
                return hr;
            *object = static_cast<ITTSEnumA*>(new FakeEnum);
            return com::S_OK;
        });
        form_ = std::make_unique<ui::TForm1>();
        ThreeVoices();
    }

    void cleanup()
    {
        ReleaseSpeechEngine();
        delete SelectedModeInfo;
        SelectedModeInfo = nullptr;
        form_.reset();
        vcl::Application->OnException = nullptr;
        rec = nullptr;
    }

    void loadVoices_data()
    {
        QTest::addColumn<QList<QByteArray>>("names");
        QTest::newRow("three voices") << QList<QByteArray>{"Anna", "Jan", "Eva"};
        QTest::newRow("a name filling its field") << QList<QByteArray>{QByteArray(TTSI_NAMELEN, 'N'), "Jan"};
        QTest::newRow("an empty name") << QList<QByteArray>{"", "Jan"};
        QTest::newRow("Czech name in Windows-1250") << QList<QByteArray>{"Jarmila \xE8" "esky"};
        QTest::newRow("no voice installed") << QList<QByteArray>{};
    }

    void loadVoices()
    {
        QFETCH(QList<QByteArray>, names);
        std::vector<TTSMODEINFOA> modes;
        for (int i = 0; i < names.size(); ++i)
            modes.push_back(Mode(i, names[i]));
        UseModes(modes);

        Step([] { LoadVoices(); });

        QVERIFY(errors_.isEmpty());
        QStringList expected{"Create audio " + QString::fromStdString(com::GuidToString(IID_IAudioMultiMediaDevice)),
                             "Create enum " + QString::fromStdString(com::GuidToString(IID_ITTSEnum)), "Reset"};
        expected << Repeat("Next 1", names.size() + 1);
        if (!names.isEmpty())
            expected << "Reset" << "Next 1";
        QCOMPARE(rec->log, expected);

        vcl::TListBox* list = ui::Form1->hlaslist;
        QCOMPARE(list->Count(), names.size());
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(list->item(i)->text(), vcl::ToQString(names[i].toStdString()));
        if (names.isEmpty()) {
            QCOMPARE(list->ItemIndex(), -1);
            QVERIFY(!SelectedModeInfo);
        } else {
            QCOMPARE(list->ItemIndex(), 0);
            QVERIFY(SameRecord(SelectedModeInfo, modes[0]));
        }
        QVERIFY(AudioDest);
        QVERIFY(VoiceEnum);
    }

    void fetchModeInfo_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("nexts");
        QTest::addColumn<int>("stored"); // the mode kept, or -1 for the empty record
        QTest::newRow("first") << 0 << 1 << 0;
        QTest::newRow("third") << 2 << 3 << 2;
        QTest::newRow("below zero: nothing fetched") << -1 << 0 << -1;
        QTest::newRow("one past the last voice") << 3 << 4 << -1;
        QTest::newRow("far past the last voice") << 7 << 8 << -1;
    }

    void fetchModeInfo()
    {
        QFETCH(int, index);
        QFETCH(int, nexts);
        QFETCH(int, stored);
        Step([] { LoadVoices(); });
        rec->log.clear();

        Step([&] { FetchModeInfo(index); });

        QVERIFY(errors_.isEmpty());
        QCOMPARE(rec->log, QStringList{"Reset"} + Repeat("Next 1", nexts));
        if (stored >= 0)
            QVERIFY(SameRecord(SelectedModeInfo, rec->modes[stored]));
        else
            QVERIFY(IsEmptyRecord(SelectedModeInfo));
    }

    void fetchWithoutEnumerator()
    {
        Step([] { FetchModeInfo(0); });
        QVERIFY(errors_.isEmpty());
        QVERIFY(rec->log.isEmpty());
        QVERIFY(!SelectedModeInfo);
    }

    void selectVoice()
    {
        Step([] { LoadVoices(); });
        Step([] { FetchModeInfo(1); });
        rec->log.clear();

        Step([] { SelectVoice(); });

        QVERIFY(errors_.isEmpty());
        QCOMPARE(rec->log, (QStringList{"Select " + Guid(1) + " audio", "TextData", "QueryInterface attributes"}));
        QCOMPARE(rec->texts.at(0).bytes, QByteArray("Hlas vybrán") + '\0');
        QVERIFY(TTSCentral);
        QVERIFY(TTSAttributes);

        // A second selection lets go of the first speaking object before it asks for the next.
        rec->log.clear();
        Step([] { SelectVoice(); });
        QVERIFY(errors_.isEmpty());
        QCOMPARE(rec->log, (QStringList{"Release central#1", "Select " + Guid(1) + " audio", "TextData",
                                        "Release attributes", "QueryInterface attributes"}));
    }

    void speakText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("plain") << QByteArray("Ahoj");
        QTest::newRow("Windows-1250 bytes") << QByteArray("P\xF8\xEDli\x9A \xBEslu\x9Dou\xE8k\xFD");
        QTest::newRow("a tag inside") << QByteArray("a \\Vol=0\\ b");
    }

    void speakText()
    {
        QFETCH(QByteArray, text);
        Step([] { LoadVoices(); });
        Step([] { SelectVoice(); });
        rec->texts.clear();

        Step([&] { SpeakText(text.toStdString()); });

        QVERIFY(errors_.isEmpty());
        QCOMPARE(rec->texts.size(), size_t{1});
        const Recorder::TextCall& call = rec->texts[0];
        QCOMPARE(call.charset, CHARSET_TEXT);
        QCOMPARE(call.flags, com::DWORD{0});
        QCOMPARE(call.size, static_cast<com::DWORD>(text.size() + 1));
        QCOMPARE(call.bytes, text + '\0');
        QCOMPARE(call.sink, nullptr);
        QVERIFY(call.iid == IID_ITTSBufNotifySink);
    }

    void injectTagAndStopSpeech()
    {
        Step([] { LoadVoices(); });
        Step([] { SelectVoice(); });
        rec->log.clear();

        Step([] { InjectTag("\\Spd=150\\"); });
        Step([] { StopSpeech(); });

        QVERIFY(errors_.isEmpty());
        QCOMPARE(rec->log, (QStringList{"Inject \\Spd=150\\", "AudioReset"}));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("nth");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("marked");
        QTest::addColumn<int>("kept");      // mode in SelectedModeInfo, -1 for none
        QTest::addColumn<QString>("objects"); // engine objects that exist afterwards
        QTest::addColumn<QString>("absent");  // a call that must not have been made

        QTest::newRow("creating the audio destination") << "CreateAudio" << 1 << "load" << 0 << -1 << -1 << "" << "Create enum";
        QTest::newRow("creating the enumerator") << "CreateEnum" << 1 << "load" << 0 << -1 << -1 << "audio" << "Reset";
        QTest::newRow("Reset while listing") << "Reset" << 1 << "load" << 0 << -1 << -1 << "audio enum" << "Next 1";
        QTest::newRow("third Next while listing") << "Next" << 3 << "load" << 2 << -1 << -1 << "audio enum" << "";
        QTest::newRow("Reset in FetchModeInfo") << "Reset" << 4 << "load fetch fetch" << 3 << 0 << 1 << "audio enum" << "";
        QTest::newRow("Next in FetchModeInfo") << "Next" << 9 << "load fetch fetch" << 3 << 0 << 1 << "audio enum" << "";
        QTest::newRow("Select") << "Select" << 1 << "load select" << 3 << 0 << 0 << "audio enum" << "TextData";
        QTest::newRow("TextData of the confirmation") << "TextData" << 1 << "load select" << 3 << 0 << 0 << "audio enum central" << "QueryInterface attributes";
        QTest::newRow("QueryInterface") << "QueryInterface" << 1 << "load select" << 3 << 0 << 0 << "audio enum central" << "";
        QTest::newRow("TextData") << "TextData" << 2 << "load select speak" << 3 << 0 << 0 << "audio enum central attributes" << "";
        QTest::newRow("Inject") << "Inject" << 1 << "load select inject" << 3 << 0 << 0 << "audio enum central attributes" << "";
        QTest::newRow("AudioReset") << "AudioReset" << 1 << "load select stop" << 3 << 0 << 0 << "audio enum central attributes" << "";
    }

    void failures()
    {
        QFETCH(QString, call);
        QFETCH(int, nth);
        QFETCH(QString, steps);
        QFETCH(int, entries);
        QFETCH(int, marked);
        QFETCH(int, kept);
        QFETCH(QString, objects);
        QFETCH(QString, absent);
        rec->FailAt(call, nth, com::E_FAIL);
        int fetches = 0;

        for (const QString& step : steps.split(' ')) {
            if (step == "load")
                Step([] { LoadVoices(); });
            else if (step == "fetch")
                Step([&] { FetchModeInfo(++fetches); });
            else if (step == "select")
                Step([] { SelectVoice(); });
            else if (step == "speak")
                Step([] { SpeakText("Ahoj"); });
            else if (step == "inject")
                Step([] { InjectTag("\\Pit=50\\"); });
            else if (step == "stop")
                Step([] { StopSpeech(); });
        }

        QCOMPARE(errors_, QStringList{"Unspecified error"});
        QCOMPARE(ui::Form1->hlaslist->Count(), entries);
        QCOMPARE(ui::Form1->hlaslist->ItemIndex(), marked);
        if (kept < 0)
            QVERIFY(!SelectedModeInfo);
        else
            QVERIFY(SameRecord(SelectedModeInfo, rec->modes[kept]));
        QCOMPARE(bool(AudioDest), objects.contains("audio"));
        QCOMPARE(bool(VoiceEnum), objects.contains("enum"));
        QCOMPARE(bool(TTSCentral), objects.contains("central"));
        QCOMPARE(bool(TTSAttributes), objects.contains("attributes"));
        if (!absent.isEmpty())
            QVERIFY2(!rec->log.join('|').contains(absent), qPrintable(rec->log.join(", ")));
    }

    void resultTest_data()
    {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("described") << quint32(com::REGDB_E_CLASSNOTREG) << "Class not registered";
        QTest::newRow("described, full stop trimmed") << quint32(com::E_INVALIDARG) << "The parameter is incorrect";
        QTest::newRow("described, blanks and line break trimmed") << quint32(0x80044A50) << "Zvuk chyb\xC3\xAD";
        QTest::newRow("engine's own code") << quint32(0x80044A7F) << "OLE error 80044A7F";
        QTest::newRow("hex letters upper case") << quint32(0x8004ABCD) << "OLE error 8004ABCD";
        QTest::newRow("S_FALSE passes") << quint32(com::S_FALSE) << "";
        QTest::newRow("top bit clear passes") << quint32(0x7FFFFFFF) << "";
    }

    void resultTest()
    {
        QFETCH(quint32, code);
        QFETCH(QString, message);
        com::RegisterErrorDescription(static_cast<HRESULT>(0x80044A50), "Zvuk chyb\xC3\xAD. \r\n");
        Step([] { LoadVoices(); });
        rec->FailAt("Select", 1, static_cast<HRESULT>(code));

        Step([] { SelectVoice(); });

        QCOMPARE(errors_, message.isEmpty() ? QStringList{} : QStringList{message});
        QCOMPARE(bool(TTSCentral), message.isEmpty());
    }

    void releaseOrder()
    {
        Step([] { LoadVoices(); });
        Step([] { SelectVoice(); });
        rec->log.clear();

        ReleaseSpeechEngine();

        QCOMPARE(rec->log, (QStringList{"Release attributes", "Release audio", "Release enum", "Release central#1"}));
        QVERIFY(!TTSAttributes && !AudioDest && !VoiceEnum && !TTSCentral);
    }

    void releaseSkipsObjectsNeverMade()
    {
        Step([] { LoadVoices(); });
        rec->log.clear();
        ReleaseSpeechEngine();
        QCOMPARE(rec->log, (QStringList{"Release audio", "Release enum"}));
    }

    void callsWithoutSpeakingObjectRaise()
    {
        UseModes({});
        Step([] { LoadVoices(); });
        rec->log.clear();

        Step([] { SelectVoice(); });
        Step([] { SpeakText("Ahoj"); });
        Step([] { InjectTag("\\Vol=0\\"); });
        Step([] { StopSpeech(); });

        QCOMPARE(errors_, Repeat("Invalid pointer", 4));
        QVERIFY(rec->log.isEmpty());
    }
};

int main(int argc, char** argv)
{
    vcl::TApplication app(argc, argv);
    com::CoInitialize(nullptr);
    TestSpeechLink test;
    const int result = QTest::qExec(&test, argc, argv);
    com::CoUninitialize();
    return result;
}

#include "tst_speech_link.moc"
