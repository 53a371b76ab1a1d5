// The program following the viewer from film to film in a real player (mpv over MPRIS on a
// private bus, the player link and the main window's own timer): the playlist's next film, a
// film whose subtitles are its own track, a film without any, and a player killed and started
// again on another film. The voice records what it is given, so what is read on which film is
// exact.
#include "platform/vcl/Application.h"
#include "platform/win32/MprisWindow.h"
#include "player/PlayerLink.h"
#include "speech/TTSVar.h"
#include "support/FileDialogAnswer.h"
#include "support/TempFiles.h"
#include "support/TestMain.h"
#include "support/doubles/RecordingVoice.h"
#include "support/films/TestFilms.h"
#include "support/services/MpvPlayer.h"
#include "ui/Unit1.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Film a's subtitles: the first line soon, the second late enough that film a, paused right
// after the first, never reaches it, while each next film does.
const char* const FilmASubtitles = "1\n00:00:00,500 --> 00:00:01,000\nÁčko jedna\n\n"
                                   "2\n00:00:07,000 --> 00:00:08,000\nÁčko dva\n";
const char* const FilmBSubtitles = "1\n00:00:02,000 --> 00:00:03,000\nBéčko jedna\n\n"
                                   "2\n00:00:06,000 --> 00:00:07,000\nBéčko dva\n";
constexpr int FilmSeconds = 10;
// Many times what any step takes on a loaded machine.
constexpr int WaitBoundMs = 20000;

} // namespace

class LiveFilmChangeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<ScopedDesktopLocale> czech_;
    std::unique_ptr<MpvPlayer> player_;
    std::unique_ptr<ui::TForm1> form_;
    RecordingVoice* voice_ = nullptr;
    QStringList errors_;

    QString Path(const QString& name) const { return folder_->filePath(name); }

    QString MakeFilm(const QString& name) { return MakeTestFilm(folder_->path(), name, FilmSeconds); }

    // The player on these films, and the program's window following it as at start-up.
    void StartPlayerAndProgram(const QStringList& films)
    {
        for (const QString& film : films)
            QVERIFY2(!film.isEmpty(), "ffmpeg made no film");
        player_ = std::make_unique<MpvPlayer>(films);
        QVERIFY2(player_->Ready(), "mpv did not publish its film on the bus");
        form_ = std::make_unique<ui::TForm1>();
        player::PlayerWindow = nullptr;
        vcl::Application->Guard([] { player::FindPlayer(); });
        QVERIFY(player::PlayerWindow != nullptr);
        voice_ = new RecordingVoice;
        *speech::TTSCentral.Put() = voice_;
    }

    void OpenInDialog(const QString& path)
    {
        AnswerFileDialog([path](QFileDialog& d) { TypeFileName(d, path.toStdString()); });
        vcl::Application->Guard([this] { form_->Button2Click(); });
    }

    // Film a's subtitles opened and read until its first line, then the film paused there.
    void ReadFilmAUntilItsFirstLine()
    {
        QVERIFY(testsupport::WriteFile(Path("a.cs.srt"), FilmASubtitles));
        OpenInDialog(Path("a.cs.srt"));
        QVERIFY(form_->Button1->Enabled());
        vcl::Application->Guard([this] { form_->Button1Click(); });
        QVERIFY(WaitForText("Áčko jedna"));
        QVERIFY(player_->Pause());
    }

    bool WaitForText(const std::string& text)
    {
        QDeadlineTimer deadline(WaitBoundMs);
        while (!deadline.hasExpired()) {
            const auto texts = voice_->Texts();
            if (std::find(texts.begin(), texts.end(), text) != texts.end())
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    // What the window says below its buttons.
    QString Shown() const
    {
        QString shown;
        for (const QLabel* label : form_->findChildren<QLabel*>())
            if (!label->isHidden() && label->text().contains(QStringLiteral("film")))
                shown += label->text();
        return shown;
    }

private slots:
    void init()
    {
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
        czech_ = std::make_unique<ScopedDesktopLocale>("cs_CZ.UTF-8");
        errors_.clear();
        vcl::Application->OnException = [this](const std::exception& e) { errors_ << e.what(); };
        ui::PendingCue = {};
        win32::RegisterMprisPlayerWindows();
    }

    void cleanup()
    {
        vcl::Application->OnException = nullptr;
        form_.reset();
        speech::TTSCentral = nullptr;
        player_.reset();
        player::PlayerWindow = nullptr;
        czech_.reset();
        folder_.reset();
    }

    void nextFilmOfThePlaylistIsReadFromTheFileBesideIt()
    {
        StartPlayerAndProgram({MakeFilm("a.mkv"), MakeFilm("b.mkv")});
        QVERIFY(testsupport::WriteFile(Path("b.cs.srt"), FilmBSubtitles));
        QVERIFY(testsupport::WriteFile(Path("b.en.srt"), "1\n00:00:02,000 --> 00:00:03,000\nBee one\n"));
        ReadFilmAUntilItsFirstLine();

        QVERIFY(player_->Next());
        QVERIFY(player_->Play());
        QVERIFY(WaitForText("Béčko dva"));

        const std::vector<std::string> expected{"Áčko jedna", "Další film", "Béčko jedna", "Béčko dva"};
        QCOMPARE(voice_->Texts(), expected);
        QCOMPARE(QString::fromStdString(ui::SubtitleFileName), Path("b.cs.srt"));
        QVERIFY2(Shown().contains(QStringLiteral("b.cs.srt")), qPrintable(Shown()));
        QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
    }

    void nextFilmIsReadAlsoAfterTheReadingReachedItsFilesEnd()
    {
        StartPlayerAndProgram({MakeFilm("a.mkv"), MakeFilm("b.mkv")});
        QVERIFY(testsupport::WriteFile(Path("a.cs.srt"), "1\n00:00:00,500 --> 00:00:01,000\nÁčko jedna\n"));
        QVERIFY(testsupport::WriteFile(Path("b.cs.srt"), FilmBSubtitles));
        OpenInDialog(Path("a.cs.srt"));
        vcl::Application->Guard([this] { form_->Button1Click(); });
        QVERIFY(WaitForText("Áčko jedna"));
        QTRY_VERIFY_WITH_TIMEOUT(!form_->Timer->Enabled(), WaitBoundMs); // the file's end stopped it

        QVERIFY(player_->Next());
        QVERIFY(WaitForText("Béčko dva"));

        const std::vector<std::string> expected{"Áčko jedna", "Další film", "Béčko jedna", "Béčko dva"};
        QCOMPARE(voice_->Texts(), expected);
    }

    void dialogOffersThePlayedFilmsSubtitlesOverTheNameChosenLast()
    {
        StartPlayerAndProgram({MakeFilm("a.mkv"), MakeFilm("b.mkv")});
        QVERIFY(testsupport::WriteFile(Path("a.cs.srt"), FilmASubtitles));
        QVERIFY(testsupport::WriteFile(Path("b.cs.srt"), FilmBSubtitles));
        OpenInDialog(Path("a.cs.srt"));
        QVERIFY(form_->Button1->Enabled());
        QVERIFY(player_->Next());

        std::string offered;
        AnswerFileDialog([&offered](QFileDialog& d) { offered = AcceptOfferedName(d); });
        vcl::Application->Guard([this] { form_->Button2Click(); });
        QCOMPARE(QString::fromStdString(offered), Path("b.cs.srt"));
    }

    void filmsOwnTrackIsReadWhenNoFileLiesBesideIt()
    {
        StartPlayerAndProgram({MakeFilm("a.mkv"), MakeThreeTrackFilm(folder_->path(), "track.mkv")});
        ReadFilmAUntilItsFirstLine();

        QVERIFY(player_->Next());
        QVERIFY(player_->Play());
        QVERIFY(WaitForText(CzechCues.back().text));

        std::vector<std::string> expected{"Áčko jedna", "Další film"};
        for (const ExpectedCue& cue : CzechCues)
            expected.push_back(cue.text);
        QCOMPARE(voice_->Texts(), expected);
        QCOMPARE(QString::fromStdString(ui::SubtitleFileName), Path("track.mkv"));
        QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
    }

    void filmWithoutSubtitlesStopsTheReading()
    {
        StartPlayerAndProgram({MakeFilm("a.mkv"), MakeFilm("c.mkv")});
        ReadFilmAUntilItsFirstLine();

        QVERIFY(player_->Next());
        QVERIFY(player_->Play());
        QVERIFY(WaitForText("Film bez titulků"));
        // Past the time of film a's line still pending.
        QDeadlineTimer deadline(WaitBoundMs);
        while (player_->PositionMicroseconds() < 7'500'000 && !deadline.hasExpired())
            QTest::qWait(100);
        QVERIFY(player_->PositionMicroseconds() >= 7'500'000);
        QTest::qWait(300);

        const std::vector<std::string> expected{"Áčko jedna", "Film bez titulků"};
        QCOMPARE(voice_->Texts(), expected);
        QVERIFY(!form_->Timer->Enabled());
        QVERIFY(!form_->Button1->Enabled()); // Start would read film a's lines
        QVERIFY2(Shown().contains(QStringLiteral("c.mkv")), qPrintable(Shown()));
        QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
    }

    void playerStartedAgainIsReadFromItsFilmsPosition()
    {
        StartPlayerAndProgram({MakeFilm("a.mkv")});
        const QString filmB = MakeFilm("b.mkv");
        QVERIFY(testsupport::WriteFile(Path("b.cs.srt"), FilmBSubtitles));
        ReadFilmAUntilItsFirstLine();

        player_.reset(); // killed, as a crash ends it
        player_ = std::make_unique<MpvPlayer>(filmB);
        QVERIFY2(player_->Ready(), "the new mpv did not publish its film on the bus");
        QVERIFY(player_->SeekTo(3000)); // past film b's first line
        QVERIFY(player_->Play());
        QVERIFY(WaitForText("Béčko dva"));

        // Film b's first line had passed: skipped unspoken, as Start's catch-up skips.
        const std::vector<std::string> expected{"Áčko jedna", "Další film", "Béčko dva"};
        QCOMPARE(voice_->Texts(), expected);
        QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
    }
};

KAVENOR_TEST_MAIN_ON_PRIVATE_BUS(LiveFilmChangeTest)
#include "tst_live_film_change.moc"
