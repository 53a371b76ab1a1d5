// "Program › Uložit předčítání…" as the user meets it: waiting for a voice and a subtitle file,
// then a save dialog and a progress dialog; the file holds every line at its time, a named pipe
// as the film is refused at once, and Cancel in the progress dialog leaves nothing behind.
#include "cues/CueReader.h"
#include "support/FileDialogAnswer.h"
#include "support/services/LiveRig.h"
#include "support/films/MediaProbe.h"
#include "support/MessageBoxWatcher.h"
#include "support/films/PictureSubtitleFilm.h"
#include "support/films/TestFilms.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Clicks the progress dialog's Cancel as soon as it shows; counts the polls that ran meanwhile,
// which only a window that keeps answering runs.
class CancelClicker {
public:
    CancelClicker()
    {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            ++polls_;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible() || w->windowTitle() != QStringLiteral("Ukládání předčítání"))
                    continue;
                for (QPushButton* button : w->findChildren<QPushButton*>())
                    if (button->text() == QStringLiteral("Zrušit") && !clicked_) {
                        clicked_ = true;
                        QTest::mouseClick(button, Qt::LeftButton);
                    }
            }
        });
        poll_.start(20);
    }
    bool Clicked() const { return clicked_; }
    int Polls() const { return polls_; }

private:
    QTimer poll_;
    bool clicked_ = false;
    int polls_ = 0;
};

} // namespace

class RenderWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LiveRig> rig_;

    void SaveAs(const std::string& output)
    {
        AnswerFileDialog([output](QFileDialog& d) { TypeFileName(d, output); });
        rig_->Form().Ulozitpredcitani1->Action()->trigger();
    }

private slots:
    void init()
    {
        rig_ = std::make_unique<LiveRig>();
        QString error;
        QVERIFY2(rig_->Start(10, &error), qPrintable(error));
        QVERIFY(!rig_->Form().Ulozitpredcitani1->Enabled());
        QVERIFY2(rig_->SelectVoice("Czech"), "the voice's confirmation was not heard");
        QVERIFY(!rig_->Form().Ulozitpredcitani1->Enabled());
    }

    void cleanup() { rig_.reset(); }

    void savedTrackHoldsEveryLineAtItsTime()
    {
        QVERIFY(rig_->OpenSubtitles("00:00:01:Dobrý večer\n00:00:04:Kde je nádraží\n00:00:07:Tady vlevo\n"));
        QVERIFY(rig_->Form().Ulozitpredcitani1->Enabled());
        QTemporaryDir folder;
        const std::string output = folder.filePath("track.flac").toStdString();
        MessageBoxWatcher boxes;
        SaveAs(output);
        QVERIFY2(boxes.Boxes().isEmpty(), qPrintable(boxes.Boxes().value(0).text));
        const std::vector<double> onsets = testsupport::SoundOnsets(testsupport::DecodeSound(output), 0.002f, 400);
        QCOMPARE(onsets.size(), size_t{3});
        for (size_t i = 0; i < onsets.size(); ++i)
            QVERIFY2(std::fabs(onsets[i] - (1000.0 + 3000.0 * static_cast<double>(i))) <= 20.0,
                     qPrintable(QStringLiteral("line %1 heard at %2 ms").arg(i).arg(onsets[i])));
        // The live reading goes on from the cue that was pending.
        QCOMPARE(ui::PendingCue.DueTime, 1000);
        QCOMPARE(ui::PendingCue.Text, std::string("Dobrý večer"));
    }

    void savingWhileAFilmsPictureIsRecognisedKeepsThePlace()
    {
        const ScopedDesktopLocale czech("cs_CZ.UTF-8");
        const std::string film = QDir(rig_->Folder()).filePath("pictures.mkv").toStdString();
        QVERIFY(testsupport::WritePictureRegionsFilm(
            film, {500, 1'000, 3'000},
            {testsupport::DotsOverTheFrame(), {{"Jedna.", 100, 450}}, {{"Tři.", 100, 450}}}));
        QVERIFY(rig_->OpenFile(QString::fromStdString(film)));
        QVERIFY(ui::SubtitleReader.CueAwaited());
        QTemporaryDir folder;
        MessageBoxWatcher boxes;
        SaveAs(folder.filePath("track.flac").toStdString());
        QVERIFY2(boxes.Boxes().isEmpty(), qPrintable(boxes.Boxes().value(0).text));
        // The rendering read a film of its own: the live reading still awaits its first line,
        // and takes that up once it is recognised, not a line past the rendering's last.
        QVERIFY(ui::SubtitleReader.CueAwaited());
        for (QDeadlineTimer deadline(30000); ui::SubtitleReader.CueAwaited() && !deadline.hasExpired(); QTest::qWait(50))
            QVERIFY(ui::SubtitleReader.ReadNextCueInHand());
        QVERIFY(!ui::SubtitleReader.CueAwaited());
        QCOMPARE(ui::PendingCue.DueTime, 1000);
        QCOMPARE(ui::PendingCue.Text, std::string("Jedna."));
    }

    void filmCopyOffersTheFilmOfTheSubtitles_data()
    {
        QTest::addColumn<bool>("fromFilm");
        QTest::newRow("subtitle file: the player's film") << false;
        QTest::newRow("a film's own track: that film") << true;
    }

    void filmCopyOffersTheFilmOfTheSubtitles()
    {
        QFETCH(bool, fromFilm);
        QString film = rig_->Film();
        if (fromFilm) {
            film = MakeTestFilm(rig_->Folder(), "own.mkv", 2,
                                {{"srt", "1\n00:00:01,000 --> 00:00:02,000\nDobrý večer\n", "ces"}});
            QVERIFY2(!film.isEmpty(), "the film was not made");
            QVERIFY(rig_->OpenFile(film));
        } else {
            QVERIFY(rig_->OpenSubtitles("00:00:01:Dobrý večer\n"));
        }
        QTemporaryDir folder;
        std::string offered;
        MessageBoxWatcher boxes;
        // The save dialog's answer names a film copy; the film dialog that follows is read and
        // cancelled, which ends the command with nothing written.
        AnswerFileDialog([&offered, output = folder.filePath("copy.mkv").toStdString()](QFileDialog& d) {
            AnswerFileDialog([&offered](QFileDialog& film) {
                offered = film.selectedFiles().value(0).toStdString();
                film.reject();
            });
            TypeFileName(d, output);
        });
        rig_->Form().Ulozitpredcitani1->Action()->trigger();
        QCOMPARE(QFileInfo(QString::fromStdString(offered)).canonicalFilePath(), QFileInfo(film).canonicalFilePath());
        QVERIFY2(boxes.Boxes().isEmpty(), "a cancelled film dialog is no error");
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // A named pipe chosen as the film is refused at once: the command is over before anything
    // opens the pipe to write, which a copy waiting in open() would have to wait for.
    void namedPipeAsTheFilmIsRefusedAtOnce()
    {
        QVERIFY(rig_->OpenSubtitles("00:00:01:Dobrý večer\n"));
        QTemporaryDir folder;
        const std::string pipe = folder.filePath("film.mkv").toStdString();
        QVERIFY(::mkfifo(pipe.c_str(), 0600) == 0);
        // A writer that comes and goes, many times later than the refusal should come, ends such
        // a wait.
        QTimer writer;
        writer.setSingleShot(true);
        bool writerCame = false;
        QObject::connect(&writer, &QTimer::timeout, [&pipe, &writerCame] {
            writerCame = true;
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        });
        writer.start(30000);
        MessageBoxWatcher boxes;
        AnswerFileDialog([pipe, output = folder.filePath("copy.mkv").toStdString()](QFileDialog& d) {
            AnswerFileDialog([pipe](QFileDialog& film) { TypeFileName(film, pipe); });
            TypeFileName(d, output);
        });
        rig_->Form().Ulozitpredcitani1->Action()->trigger();
        QVERIFY2(!writerCame, "the copy waited for the pipe's writer");
        QCOMPARE(boxes.Boxes().size(), 1);
        QVERIFY2(boxes.Boxes()[0].text.contains("nelze otevřít"), qPrintable(boxes.Boxes()[0].text));
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"film.mkv"});
    }

    void cancelInTheProgressDialogLeavesNoFile()
    {
        // Hours of lines: the rendering is still going when Cancel is clicked.
        std::string lines;
        for (int s = 1; s < 5 * 3600; s += 3)
            lines += QStringLiteral("%1:%2:%3:Řádek číslo %4\n")
                         .arg(s / 3600, 2, 10, QChar('0')).arg(s / 60 % 60, 2, 10, QChar('0'))
                         .arg(s % 60, 2, 10, QChar('0')).arg(s).toStdString();
        QVERIFY(rig_->OpenSubtitles(lines));
        QTemporaryDir folder;
        MessageBoxWatcher boxes;
        CancelClicker cancel;
        SaveAs(folder.filePath("track.opus").toStdString());
        QVERIFY(cancel.Clicked());
        QVERIFY2(cancel.Polls() > 1, "the window did not answer while the dialog showed");
        QVERIFY2(boxes.Boxes().isEmpty(), "a cancel is no error");
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
};

KAVENOR_TEST_MAIN_ON_PRIVATE_BUS(RenderWindowTest)
#include "tst_render_window.moc"
