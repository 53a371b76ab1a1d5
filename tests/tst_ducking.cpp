// The film lowered under the voice, on real parts: a private PulseAudio with a null sink and its
// stream memory, mpv playing a film with a steady tone to it, the program's window with the
// espeak-ng voice speaking lines. The player's stream level is read from the server over time.
#include "ducking/DuckRecord.h"
#include "ducking/Ducking.h"
#include "ducking/DuckingSetting.h"
#include "platform/sapi/SpeechEngine.h"
#include "platform/vcl/Application.h"
#include "platform/win32/MprisWindow.h"
#include "speech/SpeechLink.h"
#include "support/services/MpvPlayer.h"
#include "support/services/PulseServer.h"
#include "support/services/SinkInputs.h"
#include "support/services/SpeechDispatcherServer.h"
#include "support/TestMain.h"
#include "support/UserFolders.h"
#include "support/WindowVoice.h"
#include "ui/Program.h"
#include "ui/Unit1.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QScopeGuard>

#include <algorithm>
#include <fstream>
#include <memory>

using testsupport::SinkInputOf;

namespace {

constexpr int kUserPercent = 80;
// Far beyond what each takes, for a loaded machine.
constexpr int kBoundMs = 15000;
const char* const kLongLine =
    "Dobrý večer, vítejte u filmu, který vám dnes přečteme celý od začátku až do konce, pomalu a zřetelně.";

} // namespace

class DuckingTest : public QObject {
    Q_OBJECT

    testsupport::PulseServer sound_;
    UserFolders folder_;
    QString film_;
    std::unique_ptr<MpvPlayer> player_;
    double userDb_ = 0;

    // The player's stream below the user's level, in dB; none while it plays no stream.
    std::optional<double> Below()
    {
        const auto input = SinkInputOf(player_->ProcessId());
        if (!input)
            return std::nullopt;
        return input->Db() - userDb_;
    }

    // Reads the level while the program runs, until `done` says so or the bound passes.
    template <class Done>
    std::vector<double> Watch(Done done, int boundMs = kBoundMs)
    {
        std::vector<double> levels;
        QDeadlineTimer deadline(boundMs);
        while (!deadline.hasExpired()) {
            QTest::qWait(15);
            if (const auto level = Below())
                levels.push_back(*level);
            if (!levels.empty() && done(levels))
                break;
        }
        return levels;
    }

    static bool Lowered(const std::vector<double>& levels) { return levels.back() <= -11.5; }
    static bool AllTheWayDown(const std::vector<double>& levels) { return levels.back() <= -11.99; }
    static bool Back(const std::vector<double>& levels) { return std::abs(levels.back()) < 0.01; }

    void Speak(const char* line) { vcl::Application->Guard([line] { speech::SpeakText(line); }); }

private slots:
    void initTestCase()
    {
        QVERIFY(folder_.Valid());
        QString error;
        QVERIFY2(sound_.Start(&error), qPrintable(error));
        QVERIFY(sound_.Pactl({QStringLiteral("load-module"), QStringLiteral("module-stream-restore")}));
        film_ = MpvPlayer::MakeToneFilm(folder_.Path(), 120);
        QVERIFY(!film_.isEmpty());
        sapi::RegisterSpeechEngine();
        win32::RegisterMprisPlayerWindows();
    }

    // The film plays at the user's level; the window is up with the Czech voice selected, and the
    // film is back after the confirmation it spoke.
    void init()
    {
        QVERIFY(ducking::SaveDuckingWanted(true));
        player_ = std::make_unique<MpvPlayer>(film_, MpvPlayer::Sound::ToSoundServer);
        QVERIFY(player_->Ready());
        QVERIFY(player_->Play());
        QTRY_VERIFY_WITH_TIMEOUT(SinkInputOf(player_->ProcessId()).has_value(), kBoundMs);
        QVERIFY(testsupport::SetSinkInputVolume(SinkInputOf(player_->ProcessId())->index, kUserPercent));
        QTRY_VERIFY_WITH_TIMEOUT(SinkInputOf(player_->ProcessId())->volume.front() != 65536, kBoundMs);
        userDb_ = SinkInputOf(player_->ProcessId())->Db();
        QVERIFY(ui::StartUp());
        QVERIFY(testsupport::SelectVoiceInWindow("Czech"));
        QVERIFY(Back(Watch([](auto& l) { return l.size() > 20 && Back(l); })));
    }

    void cleanup()
    {
        if (ui::Form1)
            ui::End();
        player_.reset();
    }

    void lineLowersTheFilmWhichComesBackAfter()
    {
        Speak("Dobrý večer.");
        const auto down = Watch(Lowered);
        QVERIFY2(Lowered(down), qPrintable(QString::number(down.back())));
        // Never lower than the depth, however long it is held.
        const auto up = Watch(Back);
        QVERIFY(Back(up));
        QVERIFY(*std::min_element(up.begin(), up.end()) > -12.5);
    }

    void closeLinesKeepTheFilmDown()
    {
        Speak("Ahoj.");
        QVERIFY(Lowered(Watch(Lowered)));
        // The next line comes while the first still sounds or just after, well within the hold.
        QTest::qWait(300);
        Speak("Jak se máš?");
        QElapsedTimer sinceSecond;
        sinceSecond.start();
        const auto held = Watch([&](auto&) { return sinceSecond.elapsed() > 900; });
        QVERIFY(!held.empty());
        QVERIFY2(*std::max_element(held.begin(), held.end()) < -11,
                 qPrintable(QString::number(*std::max_element(held.begin(), held.end()))));
        QVERIFY(Back(Watch(Back)));
    }

    void ctrlSilenceLetsTheFilmBack()
    {
        Speak(kLongLine);
        QVERIFY(Lowered(Watch(Lowered)));
        vcl::Application->Guard([] { speech::StopSpeech(); });
        QElapsedTimer sinceStop;
        sinceStop.start();
        QVERIFY(Back(Watch(Back)));
        // Well before the line would have ended.
        QVERIFY2(sinceStop.elapsed() < 4000, qPrintable(QString::number(sinceStop.elapsed())));
    }

    void serviceVoiceLowersTheFilmToo()
    {
        // Speech Dispatcher plays its voices itself: when they are heard is what it tells.
        ui::End();
        testsupport::SpeechDispatcherServer service;
        QString error;
        if (!service.Start(&error))
            QSKIP(qPrintable(QStringLiteral("no Speech Dispatcher with Festival: ") + error));
        QVERIFY(ui::StartUp());
        // The service's voices join the list once it has answered.
        static_cast<void>(QTest::qWaitFor([] { return ui::Form1->hlaslist->Count() > 0 &&
            ui::Form1->hlaslist->Item(ui::Form1->hlaslist->Count() - 1).find("festival") != std::string::npos; }, kBoundMs));
        if (!testsupport::SelectVoiceInWindow("Czech – dita (festival)"))
            QSKIP("Festival's Czech voice is not listed");
        Speak("Dobrý večer.");
        QVERIFY(Lowered(Watch(Lowered)));
        QVERIFY(Back(Watch(Back)));
        ui::End();
    }

    void userLevelSetWhileLoweredWins()
    {
        Speak(kLongLine);
        QVERIFY(Lowered(Watch(Lowered)));
        const auto input = SinkInputOf(player_->ProcessId());
        QVERIFY(testsupport::SetSinkInputVolume(input->index, 50));
        vcl::Application->Guard([] { speech::StopSpeech(); });
        QTest::qWait(2000); // past the hold and the rise
        QCOMPARE(SinkInputOf(player_->ProcessId())->volume.front(), uint32_t(65536 / 2));
    }

    void menuItemOffLeavesTheFilmAlone()
    {
        vcl::TMenuItem& item = *ui::Form1->Ztiitfilmpiten1;
        QVERIFY(item.Checked());
        item.Action()->trigger();
        QVERIFY(!item.Checked());
        QVERIFY(!ducking::LoadDuckingWanted()); // remembered for the next run
        Speak("Dobrý večer, vítejte.");
        QElapsedTimer clock;
        clock.start();
        const auto levels = Watch([&](auto&) { return clock.elapsed() > 2500; });
        QVERIFY(!levels.empty());
        QCOMPARE(*std::min_element(levels.begin(), levels.end()), 0.0);
        // And a window made in the next run shows it off.
        ui::TForm1* const current = ui::Form1;
        {
            ui::TForm1 next;
            QVERIFY(!next.Ztiitfilmpiten1->Checked());
        }
        ui::Form1 = current;
    }

    void endPutsTheFilmBackAtOnce()
    {
        Speak(kLongLine);
        QVERIFY(Lowered(Watch(Lowered)));
        ui::End();
        QCOMPARE(*Below(), 0.0);
    }

    void newStreamOfTheFilmStartsAtTheUserLevel()
    {
        Speak(kLongLine);
        // Lowered all the way, and resting there: the server's memory is told the user's level
        // only after it has learnt each step, so a stream made during a step would start at it.
        QVERIFY(AllTheWayDown(Watch(AllTheWayDown)));
        QTest::qWait(300);
        // Another stream of the same kind, as the player makes when its film starts anew: the
        // server's memory gives it the level it learnt.
        MpvPlayer another(film_, MpvPlayer::Sound::ToSoundServer);
        QVERIFY(another.Ready());
        QVERIFY(another.Play());
        QTRY_VERIFY_WITH_TIMEOUT(SinkInputOf(another.ProcessId()).has_value(), kBoundMs);
        QCOMPARE(SinkInputOf(another.ProcessId())->Db(), userDb_);
    }

    // Records of ended runs that no run of the program wrote as they read: the next start puts
    // back the followed player's own stream alone, never above its full level, and nothing on
    // the word of a record of another run of the server.
    void recordPutsBackOnlyThePlayersOwnStream_data()
    {
        QTest::addColumn<QString>("record");
        QTest::newRow("another program's stream at 200 %") << "other";
        QTest::newRow("another run of the server") << "cookie";
        QTest::newRow("the player's stream at 200 %") << "loud";
    }
    void recordPutsBackOnlyThePlayersOwnStream()
    {
        QFETCH(QString, record);
        // What a record holds, from the program's own while the film is lowered.
        Speak(kLongLine);
        QVERIFY(Lowered(Watch(Lowered)));
        const std::string folder = qEnvironmentVariable("XDG_RUNTIME_DIR").toStdString() + "/kavenor";
        auto own = ducking::ReadRecord(ducking::RecordPath(folder));
        QVERIFY(own && own->streams.size() == 1);
        ui::End();
        QVERIFY(Back(Watch(Back)));

        // Another program's stream, at 30 %.
        QProcess other;
        other.start(QStringLiteral("sh"), {"-c", "exec pacat --raw --volume=19661 --client-name=other </dev/zero"});
        QVERIFY(other.waitForStarted());
        const auto stop = qScopeGuard([&] {
            other.kill();
            other.waitForFinished();
        });
        QTRY_VERIFY_WITH_TIMEOUT(SinkInputOf(other.processId()).has_value(), kBoundMs);
        const auto before = *SinkInputOf(other.processId());

        ducking::DuckRecord forged = *own;
        ducking::LoweredStream& stream = forged.streams.front();
        stream.floor = 0;
        if (record == "other") {
            stream.index = before.index;
            stream.process = uint32_t(other.processId());
            stream.channelMap = "front-left,front-right";
            stream.level = {2 * 65536, 2 * 65536};
            stream.restoreId = "sink-input-by-application-name:other";
        } else if (record == "cookie") {
            forged.serverCookie = forged.serverCookie == "00000000" ? "00000001" : "00000000";
            stream.level.assign(stream.level.size(), 65536);
        } else {
            stream.level.assign(stream.level.size(), 2 * 65536);
        }
        // Left by a run that has ended: no process of the program has that number.
        const std::string path = folder + "/ducked-1-kavenor";
        std::ofstream(path) << ducking::FormatRecord(forged);
        QVERIFY(ui::StartUp());
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(QString::fromStdString(path)), kBoundMs); // it has been read

        if (record == "loud") {
            QTRY_VERIFY_WITH_TIMEOUT(Below().value_or(0.0) > 0.0, kBoundMs);
            QTest::qWait(500);
            QCOMPARE(SinkInputOf(player_->ProcessId())->volume.front(), uint32_t(65536));
            return;
        }
        QTest::qWait(1500); // far longer than a level takes to be set
        QCOMPARE(SinkInputOf(other.processId())->volume, before.volume);
        QCOMPARE(*Below(), 0.0);
        // Nor is the level remembered for the player's next stream rewritten.
        MpvPlayer another(film_, MpvPlayer::Sound::ToSoundServer);
        QVERIFY(another.Ready());
        QVERIFY(another.Play());
        QTRY_VERIFY_WITH_TIMEOUT(SinkInputOf(another.ProcessId()).has_value(), kBoundMs);
        QCOMPARE(SinkInputOf(another.ProcessId())->Db(), userDb_);
    }
};

KAVENOR_TEST_MAIN_ON_PRIVATE_BUS(DuckingTest)
#include "tst_ducking.moc"
