// Subtitle files of every quality chosen in the real file dialog, and a file that goes away while
// the film runs: each time the program keeps running and says what went wrong at most once.
#include "support/CueWindowTest.h"
#include "support/FileDialogAnswer.h"
#include "support/TestMain.h"
#include "ui/Unit1.h"

#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using ui::PendingCue;

namespace {

// Lets a reader that waits in open() for a FIFO's writer go on, once the test has waited long
// enough to be sure it waits; tells afterwards whether one did.
class FifoRescue {
public:
    explicit FifoRescue(std::string path) : path_(std::move(path))
    {
        thread_ = std::thread([this] {
            for (int waited = 0; waited < 3000 && !done_; waited += 20)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            while (!done_) {
                // Opens only while a reader waits; the reader then reads the end at once.
                const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    rescued_ = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~FifoRescue() { Stop(); }
    bool Stop()
    {
        done_ = true;
        if (thread_.joinable())
            thread_.join();
        return rescued_;
    }

private:
    std::string path_;
    std::atomic<bool> done_{false};
    std::atomic<bool> rescued_{false};
    std::thread thread_;
};

} // namespace

class BadSubtitleFilesTest : public CueWindowTest {
    Q_OBJECT

private slots:

    void whatIsNoFileIsRefused_data();
    void whatIsNoFileIsRefused();
    void folderTypedInTheDialogIsOpenedAsAFolder();
    void binaryFileIsRefused();
    void oneLineOfFiftyMegabytesIsReadAndSpoken();
    void fileThatGoesAwayWhileTheFilmRunsIsReadToItsEnd_data();
    void fileThatGoesAwayWhileTheFilmRunsIsReadToItsEnd();
};

void BadSubtitleFilesTest::whatIsNoFileIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a device that never ends") << "/dev/zero";
}

// Nothing that is not a plain file is read: a FIFO would hold the window until some program
// writes to it, and a device may never end a line.
void BadSubtitleFilesTest::whatIsNoFileIsRefused()
{
    QFETCH(QString, kind);
    OpenFile(files_->Write("cues.txt", "00:00:05:Ahoj\n00:00:07:Nazdar\n"));
    form_->Timer->SetEnabled(true);

    std::string path = kind.toStdString();
    if (kind == "fifo") {
        path = files_->Path("fifo");
        QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
    }
    if (::access(path.c_str(), F_OK) != 0)
        QSKIP("this machine has no such device");
    std::optional<FifoRescue> rescue;
    if (kind == "fifo")
        rescue.emplace(path);
    OpenFile(path);

    QVERIFY2(!rescue || !rescue->Stop(), "the window waited for someone to write to the FIFO");
    QCOMPARE(errors_, QStringList{"File access denied"});
    QCOMPARE(PendingCue.DueTime, 5000);
    QCOMPARE(PendingCue.Text, std::string("Ahoj"));
    QVERIFY(form_->Timer->Enabled());
}

// The dialog goes into a folder whose name is typed, as the system's own does: the program is
// never handed a folder, and cancelling then changes nothing.
void BadSubtitleFilesTest::folderTypedInTheDialogIsOpenedAsAFolder()
{
    const std::string folder = QFileInfo(QString::fromStdString(files_->Write("a.txt", ""))).path().toStdString();
    QString shown;
    int answers = 0;
    AnswerFileDialog([&](QFileDialog& d) {
        if (answers++ == 0) {
            TypeFileName(d, folder);
        } else {
            shown = d.directory().absolutePath();
            d.reject();
        }
    });
    vcl::Application->Guard([this] { form_->Button2Click(); });

    QCOMPARE(shown, QString::fromStdString(folder));
    QCOMPARE(errors_, QStringList());
    QVERIFY(!form_->Button1->isEnabled());
}

void BadSubtitleFilesTest::binaryFileIsRefused()
{
    // The start of a PNG picture: no format's start, bytes of every kind, a zero byte among them.
    std::string bytes("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
    for (int i = 0; i < 100000; ++i)
        bytes.push_back(static_cast<char>((i * 7919) % 256));
    OpenFile(files_->Write("picture.png", bytes));

    QCOMPARE(errors_, QStringList{QStringLiteral("Soubor není ve formátu titulků, který Kavenor čte: časované řádky "
                                                 "(HH:MM:SS:text), SubRip, WebVTT, ASS/SSA, MicroDVD, MPL2, SubViewer, SAMI, TTML nebo film s titulky")});
    QVERIFY(!form_->Button1->isEnabled());
    QVERIFY(voice_->Texts().empty());
}

// A line has no length limit: a file of one huge line is read whole and handed to the voice.
void BadSubtitleFilesTest::oneLineOfFiftyMegabytesIsReadAndSpoken()
{
    const std::string text(50 * 1000 * 1000, 'a');
    OpenFile(files_->Write("huge.txt", "00:00:01:" + text));
    QCOMPARE(errors_, QStringList());
    QVERIFY(form_->Button1->isEnabled());

    player_->position = 1000;
    form_->Timer->SetEnabled(true);
    Tick();
    QCOMPARE(errors_, QStringList());
    QCOMPARE(voice_->Texts().size(), size_t(1));
    QVERIFY(voice_->Texts().front() == text);
    QVERIFY(!form_->Timer->Enabled()); // the file's one line was its end
}

void BadSubtitleFilesTest::fileThatGoesAwayWhileTheFilmRunsIsReadToItsEnd_data()
{
    QTest::addColumn<bool>("deleted"); // else made unreadable
    QTest::newRow("deleted") << true;
    QTest::newRow("made unreadable") << false;
}

// The file stays open while the program reads it, so what happens to its name or its rights
// afterwards does not stop the reading.
void BadSubtitleFilesTest::fileThatGoesAwayWhileTheFilmRunsIsReadToItsEnd()
{
    QFETCH(bool, deleted);
    const std::string path = files_->Write("cues.txt", "00:00:01:a\n00:00:02:b\n00:00:03:c\n");
    OpenFile(path);
    form_->Timer->SetEnabled(true);
    player_->position = 1000;
    Tick();

    QCOMPARE(deleted ? ::unlink(path.c_str()) : ::chmod(path.c_str(), 0), 0);
    player_->position = 3000;
    for (int i = 0; i < 5 && form_->Timer->Enabled(); ++i)
        Tick();

    QCOMPARE(errors_, QStringList());
    QCOMPARE(voice_->Texts(), (std::vector<std::string>{"a", "b", "c"}));
    QVERIFY(!form_->Timer->Enabled());
}

KAVENOR_TEST_MAIN(BadSubtitleFilesTest)
#include "tst_bad_subtitle_files.moc"
