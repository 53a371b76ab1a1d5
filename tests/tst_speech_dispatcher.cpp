// Speech Dispatcher's voices beside espeak-ng's: a private Speech Dispatcher with Festival's Czech
// voices, playing into a private PulseAudio null sink heard on its monitor; and the voice list
// when no Speech Dispatcher can be reached; the service killed and started again under the cue
// timing.
#include "platform/com/Com.h"
#include "platform/sapi/speechd/SpeechDispatcherEngine.h"
#include "platform/sapi/SpeechEngine.h"
#include "platform/sapi/espeak/TtsEngine.h"
#include "platform/sapi/espeak/VoiceProcess.h"
#include "platform/vcl/Application.h"
#include "player/PlayerLink.h"
#include "speech/SpeechLink.h"
#include "speech/TTSVar.h"
#include "support/FileDialogAnswer.h"
#include "support/services/PulseServer.h"
#include "support/doubles/ScriptedPlayer.h"
#include "support/services/SpeechDispatcherServer.h"
#include "support/SpeechSound.h"
#include "support/TempFiles.h"
#include "ui/Unit1.h"

#include "support/TestMain.h"

#include <QtTest>

#include <cstring>
#include <memory>
#include <optional>

using namespace speech;
using testsupport::MonitorRecorder;

namespace {

constexpr int kLoud = 1000;
// Long enough for Festival to start speaking on a loaded machine.
constexpr int kAnswerMs = 20000;
// Long enough for a service started again to load its Festival module on a loaded machine.
constexpr int kRestartMs = 2 * kAnswerMs;
// Longer than Festival's pauses inside a sentence and between queued texts: what follows such a
// pause belongs to the same stretch of speech.
constexpr int kPauseMs = 1500;
// Speech Dispatcher's voices arrive within the program's bound; this leaves the event loop time
// to hand them over on a loaded machine.
constexpr int kListedMs = 2 * int(sapi::kSpeechDispatcherBound.count());

const QString kDita = QStringLiteral("Czech – dita (festival)");
const QString kMachac = QStringLiteral("Czech – machac (festival)");
const char* const kLine = "Dobrý večer, tady je zpráva o počasí na zítřek.";
const QString kServiceGone = QStringLiteral("Speech Dispatcher has gone: speech is heard again once it runs");

} // namespace

class SpeechDispatcherTest : public QObject {
    Q_OBJECT

    testsupport::PulseServer sound_;
    testsupport::SpeechDispatcherServer service_;
    MonitorRecorder monitor_;
    std::unique_ptr<ui::TForm1> form_;
    QStringList errors_;

    static int EspeakVoices() { return int(sapi::VoiceProcess::Instance().Voices().size()); }

    // The voices listed once Speech Dispatcher's have been added, or it has had its time.
    QStringList ListedVoices()
    {
        vcl::Application->Guard([] { LoadVoices(); });
        const int atOnce = form_->hlaslist->Count();
        // Without a service none come: the list is read after the wait all the same.
        static_cast<void>(QTest::qWaitFor([&] { return form_->hlaslist->Count() > atOnce; }, kListedMs));
        return Names();
    }

    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < form_->hlaslist->Count(); ++i)
            names << form_->hlaslist->item(i)->text();
        return names;
    }

    // The voices listed, then the one of this name chosen and selected as the voice choice does.
    bool Select(const QString& name)
    {
        const int index = ListedVoices().indexOf(name);
        if (index < 0)
            return false;
        vcl::Application->Guard([&] {
            FetchModeInfo(index);
            form_->vyberhlasbtnClick();
        });
        return errors_.isEmpty();
    }

    // The stretch of speech that starts after sample `from`, once it has ended.
    std::optional<SpeechSound> Hear(size_t from, int gapMs = kPauseMs)
    {
        for (int waited = 0; waited < kAnswerMs; waited += 50) {
            monitor_.Pump(50);
            if (auto sound = MeasureSpeech(monitor_.Samples(), from, MonitorRecorder::kRate, kLoud, gapMs))
                return sound;
        }
        return std::nullopt;
    }

    // Waits until whatever is being said has been quiet for a while; the sample index then.
    size_t Quiet()
    {
        const size_t quiet = size_t(MonitorRecorder::kRate) * kPauseMs / 1000;
        for (int waited = 0; waited < kAnswerMs && monitor_.Size() - monitor_.EndOfLoud(kLoud) < quiet; waited += 50)
            monitor_.Pump(50);
        return monitor_.Size();
    }

    std::optional<SpeechSound> Say(const char* text)
    {
        const size_t from = Quiet();
        vcl::Application->Guard([&] { SpeakText(text); });
        return Hear(from);
    }

private slots:
    void initTestCase()
    {
        // A Czech desktop, before the engine lists its voices for the run.
        qunsetenv("LC_ALL");
        qunsetenv("LC_MESSAGES");
        qputenv("LANG", "cs_CZ.UTF-8");
        sapi::RegisterSpeechEngine();
        QString error;
        QVERIFY2(sound_.Start(&error), qPrintable(error));
        QVERIFY2(service_.Start(&error), qPrintable(error));
        QVERIFY(monitor_.Start());
        monitor_.Pump(300);
    }

    void init()
    {
        errors_.clear();
        vcl::Application->OnException = [this](const std::exception& e) { errors_ << QString::fromUtf8(e.what()); };
        form_ = std::make_unique<ui::TForm1>();
    }

    void cleanup()
    {
        vcl::Application->Guard([] { if (TTSCentral) StopSpeech(); });
        ReleaseSpeechEngine();
        delete SelectedModeInfo;
        SelectedModeInfo = nullptr;
        form_.reset();
        vcl::Application->OnException = nullptr;
    }

    void festivalVoicesFollowEspeakVoices()
    {
        const QStringList names = ListedVoices();
        QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
        const auto espeak = qsizetype(sapi::VoiceProcess::Instance().Voices().size());
        QVERIFY(espeak > 50);
        QCOMPARE(names.first(), QString("Czech"));
        QCOMPARE(names.mid(espeak), (QStringList{kDita, kMachac}));
    }

    void slowServiceDoesNotHoldTheVoiceList()
    {
        // The service is stopped while the list is filled: espeak-ng's voices are there at once,
        // and the user can choose among them.
        service_.Pause();
        auto resume = qScopeGuard([this] { service_.Resume(); });
        vcl::Application->Guard([] { LoadVoices(); });
        const QStringList espeak = Names();
        QCOMPARE(espeak.size(), EspeakVoices());
        QCOMPARE(espeak.first(), QString("Czech"));
        QCOMPARE(QString::fromUtf8(SelectedModeInfo->szModeName), QString("Czech"));
        form_->hlaslist->setFocus();
        QTest::keyClick(form_->hlaslist, Qt::Key_Down);
        QTest::keyClick(form_->hlaslist, Qt::Key_Down);
        QCOMPARE(form_->hlaslist->ItemIndex(), 2);

        // Once it answers, its voices follow espeak-ng's, which stay where they were, and so
        // does the user's choice.
        resume.dismiss();
        service_.Resume();
        QTRY_COMPARE_WITH_TIMEOUT(Names().mid(espeak.size()), (QStringList{kDita, kMachac}), kListedMs);
        QCOMPARE(Names().mid(0, espeak.size()), espeak);
        QCOMPARE(form_->hlaslist->ItemIndex(), 2);
        QCOMPARE(QString::fromUtf8(SelectedModeInfo->szModeName), espeak[2]);
        QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));

        // A voice that came late is chosen and selected as any other.
        vcl::Application->Guard([&] {
            FetchModeInfo(int(espeak.size()));
            form_->vyberhlasbtnClick();
        });
        QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
        QCOMPARE(QString::fromUtf8(SelectedModeInfo->szModeName), kDita);
    }

    void modeIdsAreStableAndDistinct()
    {
        auto modes = [] {
            com::ComPtr<ITTSEnumA> voices;
            com::OleCheck(com::CoCreateInstance(CLSID_TTSEnumerator, nullptr, CLSCTX_ALL_ENGINE, IID_ITTSEnum, voices.PutVoid()));
            std::vector<TTSMODEINFOA> all;
            // Once Speech Dispatcher's voices have arrived.
            static_cast<void>(QTest::qWaitFor([&] {
                com::OleCheck(voices->Reset());
                all.assign(1, {});
                ULONG fetched = 0;
                while (voices->Next(1, &all.back(), &fetched) == com::S_OK && fetched == 1)
                    all.emplace_back();
                all.pop_back();
                return int(all.size()) > EspeakVoices();
            }, kListedMs));
            return all;
        };
        const std::vector<TTSMODEINFOA> first = modes(), second = modes();
        QCOMPARE(first.size(), second.size());
        QVERIFY(first.size() >= 2);
        std::vector<std::string> ids;
        for (size_t i = 0; i < first.size(); ++i) {
            QVERIFY(first[i].gModeID == second[i].gModeID);
            ids.emplace_back(reinterpret_cast<const char*>(&first[i].gModeID), sizeof(com::GUID));
        }
        std::sort(ids.begin(), ids.end());
        QVERIFY(std::adjacent_find(ids.begin(), ids.end()) == ids.end());
        // The identifier names the module and the voice, not the voice's place in the list.
        QVERIFY(first[first.size() - 2].gModeID == sapi::ModeId({"festival", "czech_dita", "cs"}));
    }

    void selectedFestivalVoiceSpeaks_data()
    {
        QTest::addColumn<QString>("voice");
        QTest::newRow("dita") << kDita;
        QTest::newRow("machac") << kMachac;
    }

    void selectedFestivalVoiceSpeaks()
    {
        QFETCH(QString, voice);
        const size_t before = monitor_.Size();
        QVERIFY2(Select(voice), qPrintable(errors_.join('\n')));
        QVERIFY2(Hear(before), "the voice's confirmation was not heard");
        QVERIFY2(Say(kLine), "the line was not heard");
        QVERIFY(errors_.isEmpty());
    }

    void selectionMeasuresTheSameScalesAsEspeak()
    {
        QVERIFY2(Select(kDita), qPrintable(errors_.join('\n')));
        QCOMPARE(form_->speedtb->Min(), int(sapi::kMinSpeed));
        QCOMPARE(form_->speedtb->Max(), int(sapi::kMaxSpeed));
        QCOMPARE(form_->speedtb->Position(), int(sapi::kDefaultSpeed));
        QCOMPARE(form_->pitchtb->Min(), int(sapi::kMinPitch));
        QCOMPARE(form_->pitchtb->Max(), int(sapi::kMaxPitch));
        // Every step of a slider is a different setting of the service.
        for (uint32_t s = sapi::kMinSpeed; s < sapi::kMaxSpeed; ++s)
            QVERIFY2(sapi::SpeechDispatcherRate(s) < sapi::SpeechDispatcherRate(s + 1), qPrintable(QString::number(s)));
        for (uint16_t p = sapi::kMinPitch; p < sapi::kMaxPitch; ++p)
            QVERIFY2(sapi::SpeechDispatcherPitch(p) < sapi::SpeechDispatcherPitch(p + 1), qPrintable(QString::number(p)));
        for (uint32_t v = sapi::kMinVolumeLevel; v < 0xFF00; v += 0x100)
            QVERIFY2(sapi::SpeechDispatcherVolume(v) < sapi::SpeechDispatcherVolume(v + 0x100), qPrintable(QString::number(v, 16)));
        QCOMPARE(sapi::SpeechDispatcherRate(sapi::kDefaultSpeed), 0);
        QCOMPARE(sapi::SpeechDispatcherPitch(sapi::kDefaultPitch), 0);
        QCOMPARE(sapi::SpeechDispatcherVolume(sapi::kDefaultVolume), 100);
    }

    void queuedTextsAreAllSpoken()
    {
        QVERIFY2(Select(kDita), qPrintable(errors_.join('\n')));
        const char* const texts[] = {"Tohle je první věta na řadě.", "Tohle je druhá věta na řadě.",
                                     "Tohle je třetí věta na řadě."};
        // Each alone, then the three queued at once, as lines that fall due together: with one of
        // them dropped the queue would take a third less.
        double alone = 0;
        for (const char* text : texts) {
            const size_t from = Quiet();
            vcl::Application->Guard([&] { SpeakText(text); });
            const std::optional<SpeechSound> sound = Hear(from, kPauseMs);
            QVERIFY2(sound, text);
            alone += sound->seconds;
        }
        const size_t from = Quiet();
        vcl::Application->Guard([&] {
            for (const char* text : texts)
                SpeakText(text);
        });
        const std::optional<SpeechSound> queue = Hear(from, kPauseMs);
        QVERIFY(queue);
        QVERIFY2(queue->seconds > 0.85 * alone, qPrintable(QString("%1 s queued, %2 s alone").arg(queue->seconds).arg(alone)));
    }

    void discardSilencesAndSpeechGoesOn()
    {
        QVERIFY2(Select(kDita), qPrintable(errors_.join('\n')));
        const size_t from = Quiet();
        vcl::Application->Guard([] {
            SpeakText("Tohle je dlouhá věta, která by trvala několik sekund, kdyby ji nikdo nepřerušil.");
            SpeakText("A tohle je další dlouhá věta, která po přerušení nesmí zaznít.");
        });
        for (int waited = 0; waited < kAnswerMs && !monitor_.FirstLoud(from, kLoud); waited += 20)
            monitor_.Pump(20);
        QVERIFY2(monitor_.FirstLoud(from, kLoud), "the line was not heard");
        monitor_.Pump(500);
        const auto stop = MonitorRecorder::Clock::now();
        vcl::Application->Guard([] { StopSpeech(); });
        monitor_.Pump(3000);
        QVERIFY(errors_.isEmpty());
        // The last loud sample arrived soon after the discard (a bound many times the usual time),
        // and neither the rest of the line nor the next one followed.
        const size_t end = monitor_.EndOfLoud(kLoud);
        const auto silentAfter = std::chrono::duration_cast<std::chrono::milliseconds>(monitor_.ArrivalOf(end) - stop);
        QVERIFY2(silentAfter.count() < 1000, qPrintable(QString::number(silentAfter.count())));
        QVERIFY(monitor_.Size() - end > size_t{2 * MonitorRecorder::kRate});
        // The next line is spoken as usual.
        QVERIFY2(Say("Další řádek."), "the line after the discard was not heard");
    }

    void tagsChangeTheVoice_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<double>("slower");
        QTest::addColumn<double>("lower");
        // Twice the tempo; the lowest pitch, more than half an octave down: far beyond what one
        // synthesis differs from the next.
        QTest::newRow("speed") << QString("\\Spd=16\\") << 0.75 << 1.0;
        QTest::newRow("pitch") << QString("\\Pit=0\\") << 1.0 << 0.85;
    }

    void tagsChangeTheVoice()
    {
        QFETCH(QString, tag);
        QFETCH(double, slower);
        QFETCH(double, lower);
        QVERIFY2(Select(kDita), qPrintable(errors_.join('\n')));
        const std::optional<SpeechSound> normal = Say(kLine);
        QVERIFY(normal);
        vcl::Application->Guard([&] { InjectTag(tag.toStdString()); });
        const std::optional<SpeechSound> changed = Say(kLine);
        QVERIFY(changed);
        QVERIFY(errors_.isEmpty());
        const QString figures = QString("%1 s, %2 Hz after the tag; %3 s, %4 Hz before")
                                    .arg(changed->seconds).arg(changed->pitchHz).arg(normal->seconds).arg(normal->pitchHz);
        if (slower < 1)
            QVERIFY2(changed->seconds < slower * normal->seconds, qPrintable(figures));
        if (lower < 1)
            QVERIFY2(changed->pitchHz < lower * normal->pitchHz, qPrintable(figures));
    }

    void festivalVoiceKeepsItsOwnPitchAfterAnother_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("then");
        QTest::addColumn<double>("higher");
        // Dita speaks about an octave and a half above machac: far beyond what one synthesis
        // differs from the next.
        QTest::newRow("dita after machac") << kMachac << kDita << 1.5;
        QTest::newRow("machac after dita") << kDita << kMachac << 1 / 1.5;
    }

    void festivalVoiceKeepsItsOwnPitchAfterAnother()
    {
        QFETCH(QString, first);
        QFETCH(QString, then);
        QFETCH(double, higher);
        QVERIFY2(Select(first), qPrintable(errors_.join('\n')));
        const std::optional<SpeechSound> before = Say(kLine);
        QVERIFY(before);
        // What is heard first of the voice chosen next: its confirmation.
        const size_t from = Quiet();
        QVERIFY2(Select(then), qPrintable(errors_.join('\n')));
        const std::optional<SpeechSound> after = Hear(from);
        QVERIFY(after);
        const QString figures = QString("%1 Hz, then %2 Hz").arg(before->pitchHz).arg(after->pitchHz);
        if (higher > 1)
            QVERIFY2(after->pitchHz > higher * before->pitchHz, qPrintable(figures));
        else
            QVERIFY2(after->pitchHz < higher * before->pitchHz, qPrintable(figures));
    }

    void festivalVoiceOffersNoVolume()
    {
        // Its module would take the volume and not apply it: the slider keeps its first range.
        QVERIFY2(Select(kDita), qPrintable(errors_.join('\n')));
        QCOMPARE(form_->volumetb->Min(), 0);
        QCOMPARE(form_->volumetb->Max(), 10);
        QCOMPARE(form_->volumetb->Position(), 0);
        QVERIFY(form_->volumetb->Enabled());
    }

    void textsAreSpokenAsPlainText_data()
    {
        QTest::addColumn<QByteArray>("text");
        // The service refuses text that is not UTF-8.
        QTest::newRow("Windows-1250") << QByteArray("\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2 \xFAp\xECl \xEF\xE1" "belsk\xE9 \xF3" "dy.");
        // As markup this would be a pause and nothing else.
        QTest::newRow("markup") << QByteArray("<speak><break time=\"3s\"/></speak>");
        // As markup this would not parse.
        QTest::newRow("markup characters") << QByteArray("Tom & Jerry <3 ano > ne");
    }

    void textsAreSpokenAsPlainText()
    {
        QFETCH(QByteArray, text);
        QVERIFY2(Select(kDita), qPrintable(errors_.join('\n')));
        const std::optional<SpeechSound> heard = Say(text.constData());
        QVERIFY2(heard, "the text was not heard");
        QVERIFY2(heard->seconds > 0.5, qPrintable(QString::number(heard->seconds)));
    }

    void serviceThatGoesAwayEndsNothing()
    {
        // A service of this test's own, stopped while its voice is selected.
        const QByteArray shared = qgetenv("SPEECHD_ADDRESS");
        {
            testsupport::SpeechDispatcherServer own;
            QString error;
            QVERIFY2(own.Start(&error), qPrintable(error));
            QVERIFY2(Select(kDita), qPrintable(errors_.join('\n')));
            own.Stop();
        }
        qputenv("SPEECHD_ADDRESS", shared);
        // A text that cannot be handed over is refused (one taken before the loss showed waits
        // for the service); nothing else fails.
        vcl::Application->Guard([] { SpeakText("Nikdo to neuslyší."); });
        vcl::Application->Guard([] {
            InjectTag("\\Spd=10\\");
            StopSpeech();
        });
        vcl::Application->Guard([] { SpeakText("Ani tohle."); });
        monitor_.Pump(1000);
        for (const QString& error : errors_)
            QCOMPARE(error, kServiceGone);
        errors_.clear();
        // The program goes on with a voice of a service that answers.
        QVERIFY2(Select(kMachac), qPrintable(errors_.join('\n')));
        QVERIFY2(Say(kLine), "the line was not heard");
    }

    void serviceStartedAgainSpeaksTheHeldLineAndLaterOnes()
    {
        // Only the test starts the service again: one that the voice started in its place would
        // take the socket first, so the voice's own start of it is turned off.
        const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
        QTemporaryDir config;
        QVERIFY(QDir().mkpath(config.filePath(QStringLiteral("speech-dispatcher"))));
        QVERIFY(testsupport::WriteFile(config.filePath(QStringLiteral("speech-dispatcher/speechd.conf")),
                                       "DisableAutoSpawn\n"));
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        const auto restore = qScopeGuard([savedConfig] {
            if (savedConfig.isNull())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", savedConfig);
        });
        ScriptedPlayerClass playerClass("BSPlayer");
        ScriptedPlayerWindow& player = *playerClass.Window();
        player::PlayerWindow = win32::FindWindowA("BSPlayer", nullptr);
        const size_t before = monitor_.Size();
        QVERIFY2(Select(kDita), qPrintable(errors_.join('\n')));
        QVERIFY2(Hear(before), "the voice's confirmation was not heard");
        TempFiles files;
        const std::string path = files.Write("cues.txt", "00:00:01:Tohle je první řádek.\n"
                                                         "00:00:02:Tohle je řádek, který čekal.\n"
                                                         "00:00:30:A tohle je řádek po nich.\n\n");
        AnswerFileDialog([path](QFileDialog& d) { TypeFileName(d, path); });
        vcl::Application->Guard([this] { form_->Button2Click(); });
        const auto tick = [this] {
            vcl::Application->Guard([this] { form_->TimerTimer(); });
            monitor_.Pump(100);
        };

        // The service is killed; two lines fall due at the ticks that follow. The first may be
        // taken before the loss shows (it waits for the service then); a line is held and the
        // loss told once.
        service_.Kill();
        player.position = 2500;
        for (int waited = 0; waited < kAnswerMs && errors_.isEmpty(); waited += 100)
            tick();
        // The ticks that follow offer the held line again and tell nothing more.
        for (int i = 0; i < 10; ++i)
            tick();
        QCOMPARE(errors_, QStringList{kServiceGone});
        const int held = ui::PendingCue.DueTime;
        QVERIFY(held == 1000 || held == 2000);

        // Started again on the same socket: the held line is handed over and heard, then the next.
        QString error;
        QVERIFY2(service_.StartAgain(&error), qPrintable(error));
        const size_t back = monitor_.Size();
        for (int waited = 0; waited < kRestartMs && ui::PendingCue.DueTime != 30000; waited += 100)
            tick();
        QCOMPARE(ui::PendingCue.DueTime, 30000);
        QVERIFY2(Hear(back), "the held line was not heard");
        const size_t later = Quiet();
        player.position = 31000;
        tick();
        QVERIFY2(Hear(later), "the line after the held one was not heard");
        QCOMPARE(errors_, QStringList{kServiceGone});
    }

    void noSpeechDispatcherListsEspeakVoicesAlone()
    {
        testsupport::NoSpeechDispatcher none;
        const QStringList names = ListedVoices();
        QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
        QCOMPARE(names.size(), qsizetype(sapi::VoiceProcess::Instance().Voices().size()));
        QCOMPARE(names.filter("(festival)"), QStringList());
        QCOMPARE(names.first(), QString("Czech"));
    }
};

KAVENOR_TEST_MAIN_ON_PRIVATE_BUS(SpeechDispatcherTest)

#include "tst_speech_dispatcher.moc"
