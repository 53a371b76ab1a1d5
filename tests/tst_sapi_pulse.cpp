// The speech engine playing through a real PulseAudio daemon with a null sink, heard on the
// sink's monitor; its voice beside a screen reader's speech on the same server; and the
// program's error when no sound server runs.
#include "platform/com/Com.h"
#include "platform/sapi/SpeechEngine.h"
#include "platform/vcl/Application.h"
#include "speech/SpeechLink.h"
#include "speech/TTSVar.h"
#include "support/services/PulseServer.h"
#include "support/SpeechSound.h"
#include "ui/Unit1.h"

#include "support/TestMain.h"

#include <QtTest>

#include <cmath>
#include <memory>
#include <vector>

using namespace speech;
using testsupport::MonitorRecorder;

namespace {

// The same threshold serves FirstLoud and EndOfLoud, so the start and the end of a sound are
// judged by one measure.
constexpr int kLoud = 1000;

// Plays a tone of that length on the sink as a program of that name would, from a process of
// its own, until the tone has played out.
void PlayTone(QProcess& player, QTemporaryFile& tone, const QString& programName, const QString& sink, int ms)
{
    const int rate = MonitorRecorder::kRate;
    std::vector<int16_t> samples(static_cast<size_t>(rate) * ms / 1000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * static_cast<double>(i) / rate));
    QVERIFY(tone.open());
    tone.write(reinterpret_cast<const char*>(samples.data()), static_cast<qint64>(samples.size() * sizeof(int16_t)));
    tone.close();
    player.start(QStringLiteral("pacat"), {"--client-name=" + programName, "-d", sink, "--raw", "--format=s16le",
                                           "--channels=1", "--rate=" + QString::number(rate), "--latency-msec=20",
                                           tone.fileName()});
    QVERIFY(player.waitForStarted(5000));
}

// Whether the sound server has a recording stream of that name.
bool ServerRecords(const QString& name)
{
    QProcess pactl;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C");
    pactl.setProcessEnvironment(environment);
    pactl.start(QStringLiteral("pactl"), {"list", "source-outputs"});
    return pactl.waitForFinished(5000) &&
           pactl.readAllStandardOutput().contains(("media.name = \"" + name + "\"").toUtf8());
}

} // namespace

class SapiPulseTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ui::TForm1> form_;
    // Exceptions raised inside Guard end up here through OnException instead of failing the test,
    // so a test has to check this list after its guarded calls.
    QStringList errors_;

    // The program's start: the voices listed, then the Czech voice chosen and selected.
    void SelectCzech()
    {
        vcl::Application->Guard([] { LoadVoices(); });
        QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
        const auto czech = form_->hlaslist->findItems("Czech", Qt::MatchExactly);
        QCOMPARE(czech.size(), 1);
        const int index = form_->hlaslist->row(czech[0]);
        // The row in hlaslist doubles as the index given to FetchModeInfo, so the list must keep
        // the order in which LoadVoices filled it. SelectVoice then works on the mode just
        // fetched.
        vcl::Application->Guard([&] {
            FetchModeInfo(index);
            SelectVoice();
        });
        QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
    }

    // The sound server with a second output, "other", each output recorded; the voice selected
    // and its confirmation over.
    void SelectCzechBesideAnotherOutput(testsupport::PulseServer& server, MonitorRecorder& voice,
                                        MonitorRecorder& other)
    {
        QString error;
        QVERIFY2(server.Start(&error), qPrintable(error));
        QVERIFY(server.Pactl({"load-module", "module-null-sink", "sink_name=other"}));
        QVERIFY(voice.Start());
        QVERIFY(other.Start("other"));
        // A null sink renders far ahead until a reader that asks for low latency sees it resumed.
        other.Pump(200);
        QVERIFY(server.Pactl({"suspend-sink", "other", "1"}));
        QVERIFY(server.Pactl({"suspend-sink", "other", "0"}));
        SelectCzech();
        voice.Pump(2500);
    }

private slots:
    void initTestCase() { sapi::RegisterSpeechEngine(); }

    void init()
    {
        errors_.clear();
        vcl::Application->OnException = [this](const std::exception& e) { errors_ << QString::fromUtf8(e.what()); };
        form_ = std::make_unique<ui::TForm1>();
    }

    void cleanup()
    {
        // The engine state is global and outlives each test. SelectedModeInfo is set to null after
        // the delete because this runs after every test, and one that selects no voice would
        // otherwise delete the old pointer again.
        ReleaseSpeechEngine();
        delete SelectedModeInfo;
        SelectedModeInfo = nullptr;
        form_.reset();
        vcl::Application->OnException = nullptr;
    }

    void noSoundServerIsReportedClearly()
    {
        QTemporaryDir dir;
        // A socket path inside a new, empty directory makes the connection fail even on a machine
        // where a sound server is running.
        qputenv("PULSE_SERVER", ("unix:" + dir.path() + "/no-server-here").toUtf8());

        vcl::Application->Guard([] { LoadVoices(); });

        QCOMPARE(errors_, QStringList{"No sound server is running: start PulseAudio, or PipeWire with its PulseAudio service"});
        QCOMPARE(form_->hlaslist->Count(), 0);
        QVERIFY(!AudioDest && !VoiceEnum);
    }

    void speechIsHeardAndStopsAtOnce()
    {
        testsupport::PulseServer server;
        QString error;
        QVERIFY2(server.Start(&error), qPrintable(error));
        MonitorRecorder monitor;
        QVERIFY(monitor.Start());
        monitor.Pump(300);

        SelectCzech();
        // "Hlas vybrán" is heard.
        monitor.Pump(2500);
        QVERIFY2(monitor.FirstLoud(0, kLoud), "the confirmation was not heard");
        // Recorded samples must extend past the confirmation, so that its tail is not taken for
        // the start of the next line, which is searched for from the recording's size onward.
        QVERIFY(monitor.EndOfLoud(kLoud) < monitor.Size());

        // A long line, silenced while it sounds.
        const size_t before = monitor.Size();
        vcl::Application->Guard([] { SpeakText("Tohle je dlouhá věta, která by trvala několik sekund, kdyby ji nikdo nepřerušil."); });
        // Polling ends as soon as the line is heard, so the stop falls in mid-sentence; after 100
        // rounds without sound the check below fails.
        for (int i = 0; i < 100 && !monitor.FirstLoud(before, kLoud); ++i)
            monitor.Pump(20);
        QVERIFY2(monitor.FirstLoud(before, kLoud), "the line was not heard");
        monitor.Pump(300);
        // Taken before StopSpeech, so the time spent in the call itself counts towards the 200 ms
        // limit.
        const auto stop = MonitorRecorder::Clock::now();
        vcl::Application->Guard([] { StopSpeech(); });
        monitor.Pump(1500);
        QVERIFY(errors_.isEmpty());

        // The last loud sample arrived soon after the stop, and nothing followed.
        const size_t end = monitor.EndOfLoud(kLoud);
        const auto silentAfter = std::chrono::duration_cast<std::chrono::milliseconds>(monitor.ArrivalOf(end) - stop);
        QVERIFY2(silentAfter.count() < 200, qPrintable(QString::number(silentAfter.count())));
        // More than kRate samples must follow the last loud one, which rules out speech that
        // resumes later in the recording.
        QVERIFY(monitor.Size() - end > size_t{MonitorRecorder::kRate});
    }

    void voiceWaitsWhileAScreenReaderSpeaks_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<int>("toneMs");
        QTest::addColumn<bool>("heardAfterIt");
        // Orca speaks through Speech Dispatcher, whose streams are named after it. Its speech
        // is well within the longest wait, which a tone stretched by a busy machine would reach.
        QTest::newRow("screen reader's speech") << "speech-dispatcher-espeak-ng" << 2000 << true;
        QTest::newRow("another program's sound") << "mpv" << 4000 << false;
        QTest::newRow("screen reader that does not stop") << "speech-dispatcher-espeak-ng" << 10000 << false;
    }

    void voiceWaitsWhileAScreenReaderSpeaks()
    {
        QFETCH(QString, program);
        QFETCH(int, toneMs);
        QFETCH(bool, heardAfterIt);
        testsupport::PulseServer server;
        MonitorRecorder voice;
        MonitorRecorder other;
        SelectCzechBesideAnotherOutput(server, voice, other);
        if (QTest::currentTestFailed())
            return;
        other.Pump(0);
        const size_t afterConfirmation = voice.Size();
        const size_t toneFrom = other.Size();

        QProcess player;
        QTemporaryFile tone;
        PlayTone(player, tone, program, "other", toneMs);
        for (int i = 0; i < 250 && !other.FirstLoud(toneFrom, kLoud); ++i) {
            other.Pump(10);
            voice.Pump(10);
        }
        QVERIFY2(other.FirstLoud(toneFrom, kLoud), "the tone was not heard");
        // The voice is given a moment to notice the stream, as it has long noticed a screen
        // reader's that was there before.
        for (int i = 0; i < 20 && !ServerRecords("Screen reader's speech"); ++i)
            other.Pump(100);
        vcl::Application->Guard([] { SpeakText("Ahoj"); });
        for (int i = 0; i < toneMs / 20 + 300 && !voice.FirstLoud(afterConfirmation, kLoud); ++i) {
            voice.Pump(10);
            other.Pump(10);
        }
        QVERIFY2(voice.FirstLoud(afterConfirmation, kLoud), "the voice was not heard");
        QVERIFY(player.waitForFinished(toneMs + 10000));
        other.Pump(500);
        QVERIFY(errors_.isEmpty());

        const auto voiceBegan = voice.PlayedAt(*voice.FirstLoud(afterConfirmation, kLoud));
        const auto toneEnded = other.PlayedAt(other.EndOfLoud(kLoud));
        QCOMPARE(voiceBegan > toneEnded, heardAfterIt);
    }

    void voiceJustBegunIsSaidAgainWholeAfterTheScreenReader()
    {
        testsupport::PulseServer server;
        MonitorRecorder voice;
        MonitorRecorder other;
        SelectCzechBesideAnotherOutput(server, voice, other);
        if (QTest::currentTestFailed())
            return;
        const auto line = [] { vcl::Application->Guard([] { SpeakText("Dobrý večer všem divákům"); }); };
        // The line alone, to know how long it is.
        const size_t alone = voice.Size();
        line();
        voice.Pump(3000);
        const auto whole = MeasureSpeech(voice.Samples(), alone, MonitorRecorder::kRate, kLoud);
        QVERIFY2(whole, "the line was not heard");

        // The screen reader starts to speak once the line has begun.
        const size_t before = voice.Size();
        line();
        for (int i = 0; i < 200 && !voice.FirstLoud(before, kLoud); ++i)
            voice.Pump(10);
        QVERIFY2(voice.FirstLoud(before, kLoud), "the line was not heard");
        voice.Pump(500);
        QProcess player;
        QTemporaryFile tone;
        PlayTone(player, tone, "speech-dispatcher-espeak-ng", "other", 2000);
        QVERIFY(player.waitForFinished(15000));
        other.Pump(200);
        voice.Pump(3000);
        QVERIFY(errors_.isEmpty());

        // After the screen reader the line is heard whole, from its start.
        const auto toneEnded = other.PlayedAt(other.EndOfLoud(kLoud));
        size_t afterTone = before;
        while (afterTone < voice.Size() && voice.PlayedAt(afterTone) < toneEnded)
            afterTone += MonitorRecorder::kRate / 100;
        const auto again = MeasureSpeech(voice.Samples(), afterTone, MonitorRecorder::kRate, kLoud);
        QVERIFY2(again, "nothing of the line was heard after the screen reader");
        QVERIFY2(again->seconds > 0.9 * whole->seconds,
                 qPrintable(QString("%1 s of %2 s").arg(again->seconds).arg(whole->seconds)));
    }
};

KAVENOR_TEST_MAIN_ON_PRIVATE_BUS(SapiPulseTest)

#include "tst_sapi_pulse.moc"
