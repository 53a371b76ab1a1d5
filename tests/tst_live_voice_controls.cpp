// The voice controls on real parts: the Czech voice of espeak-ng selected in the window, each
// slider moved by keyboard and the number it speaks heard on a PulseAudio null sink in its new
// setting; and Ctrl silencing a subtitle line while the next line still comes.
#include "support/services/LiveRig.h"
#include "support/SpeechSound.h"
#include "support/TestMain.h"

#include <QtTest>

#include <memory>

using namespace std::chrono_literals;
using testsupport::MonitorRecorder;

class LiveVoiceControlsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LiveRig> rig_;

    // Presses the keys on the control with the focus and measures what the voice says then.
    std::optional<SpeechSound> SaidAfter(std::initializer_list<Qt::Key> keys)
    {
        rig_->ListenUntilQuiet(300, 5000);
        const size_t from = rig_->Monitor().Size();
        for (Qt::Key key : keys)
            QTest::keyClick(QApplication::focusWidget(), key);
        std::optional<SpeechSound> said;
        for (int waited = 0; waited < 8000 && !said; waited += 50) {
            rig_->Listen(50);
            said = MeasureSpeech(rig_->Monitor().Samples(), from, MonitorRecorder::kRate,
                                 LiveRig::kLoud);
        }
        if (said)
            qInfo("%.0f ms, rms %.0f, pitch %.0f Hz", said->seconds * 1000, said->rms, said->pitchHz);
        return said;
    }

private slots:
    void init()
    {
        rig_ = std::make_unique<LiveRig>();
        QString error;
        QVERIFY2(rig_->Start(10, &error), qPrintable(error));
        QVERIFY2(rig_->SelectVoice("Czech"), "the selection was not heard");
    }

    void cleanup() { rig_.reset(); }

    void eachSliderIsHeardInItsNewSetting()
    {
        ui::TForm1& form = rig_->Form();
        QCOMPARE(QApplication::focusWidget(), form.speedtb);

        const auto slowest = SaidAfter({Qt::Key_Home});
        const auto fastest = SaidAfter({Qt::Key_End});
        QVERIFY(slowest && fastest);
        QCOMPARE(form.speedtb->Position(), form.speedtb->Max());
        // "osmdesát" at the lowest speed against "čtyři sta padesát" at the highest.
        QVERIFY2(fastest->seconds < slowest->seconds * 0.75,
                 qPrintable(QString("%1 s, then %2 s").arg(slowest->seconds).arg(fastest->seconds)));
        SaidAfter({Qt::Key_Home}); // slow again, so the vowels last long enough to measure

        QTest::keyClick(form.speedtb, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.pitchtb);
        const auto lowest = SaidAfter({Qt::Key_Home});
        const auto highest = SaidAfter({Qt::Key_End});
        QVERIFY(lowest && highest);
        QVERIFY2(lowest->pitchHz > 0 && highest->pitchHz > lowest->pitchHz * 1.3,
                 qPrintable(QString("%1 Hz, then %2 Hz").arg(lowest->pitchHz).arg(highest->pitchHz)));

        QTest::keyClick(form.pitchtb, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.volumetb);
        const auto loud = SaidAfter({Qt::Key_Left}); // 254
        // Four Page Up steps above the quietest end: well below the loud one, and still loud
        // enough for the recorder to tell the number from the silence around it.
        const auto quiet = SaidAfter({Qt::Key_Home, Qt::Key_PageUp, Qt::Key_PageUp,
                                      Qt::Key_PageUp, Qt::Key_PageUp});
        QCOMPARE(form.volumetb->Position(), form.volumetb->Min() + 8);
        QVERIFY(loud && quiet);
        QVERIFY2(quiet->rms < loud->rms * 0.5,
                 qPrintable(QString("rms %1, then %2").arg(loud->rms).arg(quiet->rms)));
    }

    void ctrlSilencesTheLineAndTheNextIsHeard()
    {
        QVERIFY(rig_->OpenSubtitles("00:00:01:Tohle je dlouhá věta, která by trvala několik "
                                    "sekund, kdyby ji nikdo nepřerušil.\n00:00:05:Další řádek.\n"));
        rig_->PressStart();
        const auto lineHeard = [&] { return rig_->FirstSoundAfter(rig_->WhenFilmAt(1000) - 20ms); };
        for (int waited = 0; waited < 3000 && !lineHeard(); waited += 50)
            rig_->Listen(50);
        QVERIFY2(lineHeard(), "the first line was not heard");
        rig_->Listen(500);

        const auto pressed = LiveRig::Clock::now();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Control);
        rig_->Listen(300);
        const size_t afterCtrl = rig_->Monitor().Size();
        const auto lastOfLine = rig_->Monitor().ArrivalOf(rig_->Monitor().EndOfLoud(LiveRig::kLoud));
        qInfo("Ctrl to the line's last sound: %lld ms", (long long)std::chrono::duration_cast<
                                                          std::chrono::milliseconds>(lastOfLine - pressed).count());
        QVERIFY2(lastOfLine - pressed < 300ms, "the line went on after Ctrl");

        rig_->Listen(int(std::chrono::duration_cast<std::chrono::milliseconds>(
                             rig_->WhenFilmAt(6500) - LiveRig::Clock::now()).count()));
        QVERIFY2(!rig_->Monitor().FirstLoud(afterCtrl, LiveRig::kLoud) ||
                     rig_->FirstSoundAfter(pressed + 300ms) >= rig_->WhenFilmAt(5000) - 20ms,
                 "something was heard between Ctrl and the next line");
        QVERIFY2(rig_->FirstSoundAfter(rig_->WhenFilmAt(5000) - 20ms), "the next line was not heard");
    }
};

KAVENOR_TEST_MAIN_ON_PRIVATE_BUS(LiveVoiceControlsTest)
#include "tst_live_voice_controls.moc"
