// The speech engine playing through a real PulseAudio daemon with a null sink, heard on the
// sink's monitor; and the program's error when no sound server runs.
#include "platform/com/Com.h"
#include "platform/sapi/SpeechEngine.h"
#include "platform/vcl/Application.h"
#include "speech/SpeechLink.h"
#include "speech/TTSVar.h"
#include "support/services/PulseServer.h"
#include "ui/Unit1.h"

#include "support/TestMain.h"

#include <QtTest>

#include <memory>

using namespace speech;
using testsupport::MonitorRecorder;

namespace {

constexpr int kLoud = 1000;

} // namespace

class SapiPulseTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ui::TForm1> form_;
    QStringList errors_;

    // The program's start: the voices listed, then the Czech voice chosen and selected.
    void SelectCzech()
    {
        vcl::Application->Guard([] { LoadVoices(); });
        QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
        const auto czech = form_->hlaslist->findItems("Czech", Qt::MatchExactly);
        QCOMPARE(czech.size(), 1);
        const int index = form_->hlaslist->row(czech[0]);
        vcl::Application->Guard([&] {
            FetchModeInfo(index);
            SelectVoice();
        });
        QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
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
        ReleaseSpeechEngine();
        delete SelectedModeInfo;
        SelectedModeInfo = nullptr;
        form_.reset();
        vcl::Application->OnException = nullptr;
    }

    void noSoundServerIsReportedClearly()
    {
        QTemporaryDir dir;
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
        QVERIFY(monitor.EndOfLoud(kLoud) < monitor.Size());

        // A long line, silenced while it sounds.
        const size_t before = monitor.Size();
        vcl::Application->Guard([] { SpeakText("Tohle je dlouhá věta, která by trvala několik sekund, kdyby ji nikdo nepřerušil."); });
        for (int i = 0; i < 100 && !monitor.FirstLoud(before, kLoud); ++i)
            monitor.Pump(20);
        QVERIFY2(monitor.FirstLoud(before, kLoud), "the line was not heard");
        monitor.Pump(300);
        const auto stop = MonitorRecorder::Clock::now();
        vcl::Application->Guard([] { StopSpeech(); });
        monitor.Pump(1500);
        QVERIFY(errors_.isEmpty());

        // The last loud sample arrived soon after the stop, and nothing followed.
        const size_t end = monitor.EndOfLoud(kLoud);
        const auto silentAfter = std::chrono::duration_cast<std::chrono::milliseconds>(monitor.ArrivalOf(end) - stop);
        QVERIFY2(silentAfter.count() < 200, qPrintable(QString::number(silentAfter.count())));
        QVERIFY(monitor.Size() - end > size_t{MonitorRecorder::kRate});
    }
};

KAVENOR_TEST_MAIN_ON_PRIVATE_BUS(SapiPulseTest)

#include "tst_sapi_pulse.moc"
