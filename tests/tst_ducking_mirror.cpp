// The film lowered under the voice when the player's own volume is its stream's level, as VLC's
// is: the viewer's volume steps in the player while a line is read. On real parts: a private
// PulseAudio, the program's window with the espeak-ng voice, and a player of the test's own
// that mirrors its stream's level into its volume and steps from there, as VLC does.
#include "ducking/DuckingSetting.h"
#include "platform/sapi/SpeechEngine.h"
#include "platform/vcl/Application.h"
#include "platform/win32/MprisWindow.h"
#include "speech/SpeechLink.h"
#include "support/services/PulseServer.h"
#include "support/services/SinkInputs.h"
#include "support/TestMain.h"
#include "support/UserFolders.h"
#include "support/WindowVoice.h"
#include "ui/Program.h"
#include "ui/Unit1.h"

#include <QDeadlineTimer>
#include <QProcess>

using testsupport::SinkInputOf;

namespace {

// Far beyond what each takes, for a loaded machine.
constexpr int kBoundMs = 15000;
constexpr uint32_t kFull = 65536;
// Long enough to outlast the steps on a loaded machine; silenced once they are done.
const char* const kLongLine = "Dobrý večer, vítejte u filmu, který vám dnes přečteme celý od začátku až do konce, "
                              "pomalu a zřetelně, slovo za slovem, větu za větou. Nejprve vám povíme, o čem film "
                              "je, kdo v něm hraje a kde se natáčel, a potom už začneme číst první řádky.";

} // namespace

class DuckingMirrorTest : public QObject {
    Q_OBJECT

    testsupport::PulseServer sound_;
    UserFolders folder_;
    QProcess player_;
    QStringList said_;
    qint64 stream_ = 0; // the process that plays the player's stream

    // The player's stream's level, of the full level's 65536; 0 while it plays none.
    uint32_t Level()
    {
        const auto input = SinkInputOf(stream_);
        return input ? input->volume.front() : 0;
    }
    static bool Lowered(uint32_t level, uint32_t user) { return level > 0 && level < user * 0.65; }

    // Waits until the player has said a line that `fits`, counting from line `from`.
    template <class Fits>
    bool PlayerSaid(Fits fits, qsizetype from = 0)
    {
        return QTest::qWaitFor(
            [&] {
                while (player_.canReadLine())
                    said_ << QString::fromUtf8(player_.readLine()).trimmed();
                for (qsizetype i = from; i < said_.size(); ++i)
                    if (fits(said_[i]))
                        return true;
                return false;
            },
            kBoundMs);
    }
    // The times the player was asked its volume while it showed less than `below`.
    qsizetype AskedBelow(double below) const
    {
        return std::count_if(said_.begin(), said_.end(), [&](const QString& line) {
            return line.startsWith(QLatin1String("asked ")) && line.mid(6).toDouble() < below;
        });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder_.Valid());
        QString error;
        QVERIFY2(sound_.Start(&error), qPrintable(error));
        sapi::RegisterSpeechEngine();
        win32::RegisterMprisPlayerWindows();
    }

    void cleanup()
    {
        if (ui::Form1)
            ui::End();
        player_.closeWriteChannel();
        player_.kill();
        player_.waitForFinished();
        said_.clear();
    }

    // Four steps down while the voice speaks land from the level before lowering, the film
    // staying lowered under them; after the line the film is where the viewer meant it.
    void viewersStepsWhileLoweredLandFromTheLevelBefore()
    {
        QVERIFY(ducking::SaveDuckingWanted(true));
        player_.start(QStringLiteral("/usr/bin/python3"),
                      {qEnvironmentVariable("KAVENOR_SOURCE_DIR") + "/tests/support/doubles/mirroring_player.py"});
        QVERIFY(PlayerSaid([](const QString& l) { return l.startsWith(QLatin1String("ready ")); }));
        stream_ = said_.last().mid(6).toLongLong();
        QCOMPARE(Level(), kFull);
        QVERIFY(ui::StartUp());
        QVERIFY(testsupport::SelectVoiceInWindow("Czech"));
        QTRY_COMPARE_WITH_TIMEOUT(Level(), kFull, kBoundMs); // back after the spoken confirmation

        vcl::Application->Guard([] { speech::SpeakText(kLongLine); });
        QTRY_VERIFY_WITH_TIMEOUT(Lowered(Level(), kFull), kBoundMs);
        // The program has seen the player's volume show the lowered level, twice: the first
        // answer has been taken in before the second question.
        QVERIFY2(PlayerSaid([&](const QString&) { return AskedBelow(0.65) >= 2; }),
                 qPrintable(said_.join(QLatin1Char(' '))));

        for (int i = 0; i < 4; ++i) {
            const qsizetype from = said_.size();
            player_.write("down\n");
            QVERIFY(PlayerSaid([](const QString& l) { return l.startsWith(QLatin1String("stepped ")); }, from));
            // Lowered again under the level meant, which the player takes as its volume.
            QVERIFY2(PlayerSaid([](const QString& l) { return l.startsWith(QLatin1String("mirrored ")); }, from),
                     qPrintable(said_.mid(from).join(QLatin1Char(' '))));
        }
        const uint32_t meant = kFull * 4 / 5;
        QVERIFY(ui::Form1);
        QVERIFY2(Lowered(Level(), meant) && Level() > meant / 2, qPrintable(QString::number(Level())));

        vcl::Application->Guard([] { speech::StopSpeech(); });
        QTRY_VERIFY2_WITH_TIMEOUT(Level() > meant - kFull / 100, qPrintable(QString::number(Level())), kBoundMs);
        // Where the viewer meant it, never above.
        QVERIFY2(Level() <= meant + kFull / 100, qPrintable(QString::number(Level())));
    }
};

KAVENOR_TEST_MAIN_ON_PRIVATE_BUS(DuckingMirrorTest)
#include "tst_ducking_mirror.moc"
