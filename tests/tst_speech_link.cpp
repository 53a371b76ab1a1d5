// The speech link against recording engine objects registered in the COM class registry: the
// calls, their arguments and order, the result test, and what stays after each failure.
#include "platform/com/Com.h"
#include "platform/vcl/Application.h"
#include "speech/Speech.h"
#include "speech/SpeechLink.h"
#include "speech/TTSVar.h"
#include "support/doubles/RecordingEngine.h"
#include "support/doubles/RecordingVoice.h"
#include "ui/Unit1.h"

#include <QtTest>

#include <cstring>
#include <memory>

using namespace speech;
using com::HRESULT;

namespace {

// Compares the whole record byte by byte, so the unused tails of its name fields count too. A null
// pointer is simply not the same record, which lets a caller pass SelectedModeInfo unchecked.
bool SameRecord(const TTSMODEINFOA* a, const TTSMODEINFOA& b)
{
    return a && std::memcmp(a, &b, sizeof b) == 0;
}

// True only for a record that exists and is zero throughout. A null pointer gives false, which
// keeps "a fetch that found nothing" apart from "no fetch was made".
bool IsEmptyRecord(const TTSMODEINFOA* a)
{
    static const TTSMODEINFOA empty{};
    return a && std::memcmp(a, &empty, sizeof empty) == 0;
}

// For n = 0 the list is empty, which the row for an index below zero relies on: its expected log
// is a lone "Reset".
QStringList Repeat(const QString& call, int n)
{
    QStringList calls;
    for (int i = 0; i < n; ++i)
        calls << call;
    return calls;
}

} // namespace

// The link keeps its state in globals of the speech namespace, so init and cleanup must bring each
// test back to the same start. Engine calls are checked through engine_->log, raised errors
// through errors_.
class SpeechLinkTest : public QObject {
    Q_OBJECT

    std::unique_ptr<RecordingEngine> engine_;
    std::unique_ptr<ui::TForm1> form_;
    // Filled by the OnException handler that init sets, in the order the errors were raised. An
    // empty list therefore means that no guarded step raised.
    QStringList errors_;

    // Runs a step as an event handler does; the message of the error it raised, if any, is kept.
    void Step(const std::function<void()>& step) { vcl::Application->Guard(step); }

    // Tests that want other voices call this before LoadVoices, because the list and its entries
    // are built from the modes found then.
    void UseModes(std::vector<TTSMODEINFOA> modes) { engine_->modes = std::move(modes); }
    void ThreeVoices() { UseModes({TestMode(0, "Anna"), TestMode(1, "Jan"), TestMode(2, "Eva")}); }
    // The cast is unchecked and the pointer is dereferenced, so this may be used only after a
    // SelectVoice that left TTSCentral set.
    const RecordingVoice& Voice() const { return *static_cast<RecordingVoice*>(TTSCentral.Get()); }

private slots:
    // Nothing is loaded here: each test runs LoadVoices itself, so that it can first change the
    // modes or plan a failure.
    void init()
    {
        engine_ = std::make_unique<RecordingEngine>();
        errors_.clear();
        vcl::Application->OnException = [this](const std::exception& e) { errors_ << QString::fromUtf8(e.what()); };
        form_ = std::make_unique<ui::TForm1>();
        ThreeVoices();
    }

    // The order matters. The speech objects write their releases into the engine's log, so they go
    // while engine_ still lives, and the handler capturing this is taken off before the test
    // object can go.
    void cleanup()
    {
        ReleaseSpeechEngine();
        delete SelectedModeInfo;
        // Set back to null because later tests read a null pointer as "no mode was fetched", and a
        // second delete of the same record would be an error.
        SelectedModeInfo = nullptr;
        form_.reset();
        vcl::Application->OnException = nullptr;
        engine_.reset();
    }

    void loadVoices_data()
    {
        QTest::addColumn<QList<QByteArray>>("names");
        QTest::newRow("three voices") << QList<QByteArray>{"Anna", "Jan", "Eva"};
        // A name of TTSI_NAMELEN characters leaves no room for a closing zero, so the name has to
        // end at the field's end and not at the next zero byte found.
        QTest::newRow("a name filling its field") << QList<QByteArray>{QByteArray(TTSI_NAMELEN, 'N'), "Jan"};
        QTest::newRow("an empty name") << QList<QByteArray>{"", "Jan"};
        // The literal is cut in two after \xE8 because the "e" that follows is a hex digit and
        // would be read as part of the escape.
        QTest::newRow("Czech name in Windows-1250") << QList<QByteArray>{"Jarmila \xE8" "esky"};
        QTest::newRow("no voice installed") << QList<QByteArray>{};
    }

    void loadVoices()
    {
        QFETCH(QList<QByteArray>, names);
        std::vector<TTSMODEINFOA> modes;
        for (int i = 0; i < names.size(); ++i)
            modes.push_back(TestMode(i, names[i]));
        UseModes(modes);

        Step([] { LoadVoices(); });

        QVERIFY(errors_.isEmpty());
        QStringList expected{"Create audio " + QString::fromStdString(com::GuidToString(IID_IAudioMultiMediaDevice)),
                             "Create enum " + QString::fromStdString(com::GuidToString(IID_ITTSEnum)), "Reset"};
        // One Next for each voice and one more that finds the end: three voices give four calls.
        // The Reset and single Next added below come from fetching the record of the first voice.
        expected << Repeat("Next 1", names.size() + 1);
        if (!names.isEmpty())
            expected << "Reset" << "Next 1";
        QCOMPARE(engine_->log, expected);

        vcl::TListBox* list = ui::Form1->hlaslist;
        QCOMPARE(list->Count(), names.size());
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(list->item(i)->text(), vcl::ToQString(names[i].toStdString()));
        // With no voice there is nothing to mark, so no record is fetched either and the pointer
        // stays null.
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
        // Reset is still called for a negative index, but no Next follows, and the stored record
        // becomes the empty one.
        QTest::newRow("below zero: nothing fetched") << -1 << 0 << -1;
        QTest::newRow("one past the last voice") << 3 << 4 << -1;
        // The walk does not stop at the end of the list: index 7 costs eight Next calls although
        // only three can succeed. Index i takes i + 1 calls, as the enumerator is stepped one mode
        // at a time from the start.
        QTest::newRow("far past the last voice") << 7 << 8 << -1;
    }

    void fetchModeInfo()
    {
        QFETCH(int, index);
        QFETCH(int, nexts);
        QFETCH(int, stored);
        Step([] { LoadVoices(); });
        // Cleared so that the comparison below sees the calls of FetchModeInfo alone and not those
        // of the listing.
        engine_->log.clear();

        Step([&] { FetchModeInfo(index); });

        QVERIFY(errors_.isEmpty());
        QCOMPARE(engine_->log, QStringList{"Reset"} + Repeat("Next 1", nexts));
        if (stored >= 0)
            QVERIFY(SameRecord(SelectedModeInfo, engine_->modes[stored]));
        else
            QVERIFY(IsEmptyRecord(SelectedModeInfo));
    }

    // Without LoadVoices there is no enumerator, and the fetch returns quietly: no error, no call,
    // no record. The calls that need a speaking object raise instead.
    void fetchWithoutEnumerator()
    {
        Step([] { FetchModeInfo(0); });
        QVERIFY(errors_.isEmpty());
        QVERIFY(engine_->log.isEmpty());
        QVERIFY(!SelectedModeInfo);
    }

    void selectVoice()
    {
        Step([] { LoadVoices(); });
        Step([] { FetchModeInfo(1); });
        engine_->log.clear();

        Step([] { SelectVoice(); });

        QVERIFY(errors_.isEmpty());
        QCOMPARE(engine_->log, (QStringList{"Select " + TestModeIdText(1) + " audio", "TextData Hlas vybrán", "QueryInterface attributes"}));
        // sizeof of the literal includes its closing zero, so the confirmation must reach the
        // engine with that byte counted in its size.
        QCOMPARE(Voice().textCalls.at(0).bytes, std::string("Hlas vybrán", sizeof "Hlas vybrán"));
        QVERIFY(TTSCentral);
        QVERIFY(TTSAttributes);

        // A second selection lets go of the first speaking object before it asks for the next.
        engine_->log.clear();
        Step([] { SelectVoice(); });
        QVERIFY(errors_.isEmpty());
        // The two pointers are renewed differently: the old speaking object goes before Select,
        // while the old attributes interface stays until the confirmation is spoken and goes just
        // before the new query.
        QCOMPARE(engine_->log, (QStringList{"Release central#1", "Select " + TestModeIdText(1) + " audio", "TextData Hlas vybrán",
                                        "Release attributes", "QueryInterface attributes"}));
    }

    void speakText_data()
    {
        QTest::addColumn<QByteArray>("text");
        // An empty text still makes a TextData call, carrying one byte, the closing zero.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("plain") << QByteArray("Ahoj");
        QTest::newRow("Windows-1250 bytes") << QByteArray("P\xF8\xEDli\x9A \xBEslu\x9Dou\xE8k\xFD");
        // The backslashes must arrive as written; SpeakText neither escapes nor removes a tag.
        QTest::newRow("a tag inside") << QByteArray("a \\Vol=0\\ b");
    }

    void speakText()
    {
        QFETCH(QByteArray, text);
        Step([] { LoadVoices(); });
        Step([] { SelectVoice(); });

        Step([&] { SpeakText(text.toStdString()); });

        QVERIFY(errors_.isEmpty());
        QCOMPARE(Voice().textCalls.size(), size_t{2}); // the confirmation, then the text
        const RecordingVoice::TextCall& call = Voice().textCalls[1];
        QCOMPARE(call.charset, CHARSET_TEXT);
        QCOMPARE(call.flags, com::DWORD{0});
        // The size handed over counts the closing zero: "Ahoj" arrives as five bytes.
        QCOMPARE(call.bytes.size(), size_t(text.size() + 1));
        QCOMPARE(QByteArray::fromStdString(call.bytes), text + '\0');
        QCOMPARE(call.sink, nullptr);
        // The interface ID of the sink is passed even though the sink itself is null.
        QVERIFY(call.sinkInterface == IID_ITTSBufNotifySink);
    }

    void injectTagAndStopSpeech()
    {
        Step([] { LoadVoices(); });
        Step([] { SelectVoice(); });
        engine_->log.clear();

        Step([] { InjectTag("\\Spd=150\\"); });
        Step([] { StopSpeech(); });

        QVERIFY(errors_.isEmpty());
        QCOMPARE(engine_->log, (QStringList{"Inject \\Spd=150\\", "AudioReset"}));
    }

    // A row makes the nth call of one kind fail and states what is left. Calls are counted through
    // the whole run of steps, and the failing step is the last one in each row.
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
        // The third Next fails after two names were added. They stay in the list, but no entry is
        // marked and no record is fetched.
        QTest::newRow("third Next while listing") << "Next" << 3 << "load" << 2 << -1 << -1 << "audio enum" << "";
        // The listing makes two Resets, one to walk the voices and one to fetch the first record.
        // The first fetch makes the third, so the fourth belongs to the second fetch and mode 1
        // stays stored.
        QTest::newRow("Reset in FetchModeInfo") << "Reset" << 4 << "load fetch fetch" << 3 << 0 << 1 << "audio enum" << "";
        // The listing takes five Nexts (four for the walk, one for the first record) and fetching
        // index 1 takes two. The ninth is thus the second Next for index 2, and mode 1 stays
        // stored.
        QTest::newRow("Next in FetchModeInfo") << "Next" << 9 << "load fetch fetch" << 3 << 0 << 1 << "audio enum" << "";
        QTest::newRow("Select") << "Select" << 1 << "load select" << 3 << 0 << 0 << "audio enum" << "TextData";
        // The speaking object is kept when the confirmation fails, but the attributes are no
        // longer asked for.
        QTest::newRow("TextData of the confirmation") << "TextData" << 1 << "load select" << 3 << 0 << 0 << "audio enum central" << "QueryInterface attributes";
        QTest::newRow("QueryInterface") << "QueryInterface" << 1 << "load select" << 3 << 0 << 0 << "audio enum central" << "";
        // The first TextData is the confirmation made by SelectVoice, so the second is the spoken
        // text.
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
        engine_->FailAt(call, nth, com::E_FAIL);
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
            QVERIFY(SameRecord(SelectedModeInfo, engine_->modes[kept]));
        QCOMPARE(bool(AudioDest), objects.contains("audio"));
        QCOMPARE(bool(VoiceEnum), objects.contains("enum"));
        QCOMPARE(bool(TTSCentral), objects.contains("central"));
        QCOMPARE(bool(TTSAttributes), objects.contains("attributes"));
        // Looks for a part of the log's text, so "Create enum" matches the entry without its GUID.
        if (!absent.isEmpty())
            QVERIFY2(!engine_->log.join('|').contains(absent), qPrintable(engine_->log.join(", ")));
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
        // S_FALSE is not S_OK but still a success code, so the result test must look at the top
        // bit and not compare with S_OK.
        QTest::newRow("S_FALSE passes") << quint32(com::S_FALSE) << "";
        QTest::newRow("top bit clear passes") << quint32(0x7FFFFFFF) << "";
    }

    void resultTest()
    {
        QFETCH(quint32, code);
        QFETCH(QString, message);
        com::RegisterErrorDescription(static_cast<HRESULT>(0x80044A50), "Zvuk chyb\xC3\xAD. \r\n");
        Step([] { LoadVoices(); });
        // Success codes go through the same way as failures, so the last two rows show that the
        // call is carried on and TTSCentral is set.
        engine_->FailAt("Select", 1, static_cast<HRESULT>(code));

        Step([] { SelectVoice(); });

        QCOMPARE(errors_, message.isEmpty() ? QStringList{} : QStringList{message});
        QCOMPARE(bool(TTSCentral), message.isEmpty());
    }

    void releaseOrder()
    {
        Step([] { LoadVoices(); });
        Step([] { SelectVoice(); });
        engine_->log.clear();

        ReleaseSpeechEngine();

        // The speaking object goes last, after the attributes interface that was queried from it.
        QCOMPARE(engine_->log, (QStringList{"Release attributes", "Release audio", "Release enum", "Release central#1"}));
        QVERIFY(!TTSAttributes && !AudioDest && !VoiceEnum && !TTSCentral);
    }

    void releaseSkipsObjectsNeverMade()
    {
        Step([] { LoadVoices(); });
        engine_->log.clear();
        ReleaseSpeechEngine();
        QCOMPARE(engine_->log, (QStringList{"Release audio", "Release enum"}));
    }

    // With no voice installed there is neither a mode record nor a speaking object. Each of the
    // four calls raises the same error before it reaches the engine.
    void callsWithoutSpeakingObjectRaise()
    {
        UseModes({});
        Step([] { LoadVoices(); });
        engine_->log.clear();

        Step([] { SelectVoice(); });
        Step([] { SpeakText("Ahoj"); });
        Step([] { InjectTag("\\Vol=0\\"); });
        Step([] { StopSpeech(); });

        QCOMPARE(errors_, Repeat("Invalid pointer", 4));
        QVERIFY(engine_->log.isEmpty());
    }
};

// Written out because the application object must exist before init builds the form, and COM must
// be initialised around the whole run. The exit code is the one from qExec, zero when nothing
// failed.
int main(int argc, char** argv)
{
    vcl::TApplication app(argc, argv);
    com::CoInitialize(nullptr);
    SpeechLinkTest test;
    const int result = QTest::qExec(&test, argc, argv);
    com::CoUninitialize();
    return result;
}

#include "tst_speech_link.moc"
