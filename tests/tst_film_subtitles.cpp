// Films chosen in the real file dialog: the track the desktop's language asks for is read, each
// cue falls due at its millisecond as the player reports it, Start far into a film speaks only
// what lies ahead, and a film that cannot be read gets one clear error and changes nothing.
#include "cues/CueReader.h"
#include "support/CueWindowTest.h"
#include "support/films/PictureSubtitleFilm.h"
#include "support/films/TestFilms.h"
#include "support/TestMain.h"
#include "ui/Unit1.h"

#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

using ui::PendingCue;

Q_DECLARE_METATYPE(std::vector<ExpectedCue>)

class FilmSubtitlesTest : public CueWindowTest {
    Q_OBJECT

private slots:
    void cleanup() override;

    void eachCueIsSpokenAtItsMillisecond_data();
    void eachCueIsSpokenAtItsMillisecond();
    void startFarIntoTheFilmSpeaksOnlyWhatLiesAhead_data();
    void startFarIntoTheFilmSpeaksOnlyWhatLiesAhead();
    void pictureBeingRecognisedHoldsUpNoTick();
    void startWhileAPictureIsRecognisedPassesWhatLiesBehind();
    void filmThatCannotBeReadGetsOneErrorAndChangesNothing_data();
    void filmThatCannotBeReadGetsOneErrorAndChangesNothing();

private:
    void OpenFile(const QString& path) { CueWindowTest::OpenFile(path.toStdString()); }
    QString Folder() const { return QFileInfo(QString::fromStdString(files_->Path("x"))).path(); }
    // Ticks, as the timer would, until 'done' says so; false when it never does in a minute.
    // The timer itself may tick during the waits, and may stop: a stopped timer ticks no more.
    bool TickUntil(const std::function<bool()>& done)
    {
        for (QDeadlineTimer bound(60'000); !bound.hasExpired(); QTest::qWait(20)) {
            if (form_->Timer->Enabled())
                Tick();
            if (done())
                return true;
        }
        return false;
    }
    QStringList Heard() const
    {
        QStringList heard;
        for (const std::string& text : voice_->Texts())
            heard << QString::fromStdString(text);
        return heard;
    }

    std::optional<ScopedDesktopLocale> locale_;
};

namespace {

using testsupport::DotsOverTheFrame;
using testsupport::PictureRegion;

std::vector<PictureRegion> Line(const std::string& text)
{
    return {{text, 100, 450}};
}

} // namespace

void FilmSubtitlesTest::cleanup()
{
    locale_.reset();
    CueWindowTest::cleanup();
}

void FilmSubtitlesTest::eachCueIsSpokenAtItsMillisecond_data()
{
    QTest::addColumn<QString>("film");
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<std::vector<ExpectedCue>>("cues");
    QTest::newRow("Czech desktop: the Czech track") << "three" << QByteArray("cs_CZ.UTF-8") << CzechCues;
    QTest::newRow("English desktop: the English track") << "three" << QByteArray("en_GB.UTF-8") << EnglishCues;
    QTest::newRow("German desktop: the default track") << "three" << QByteArray("de_DE.UTF-8") << EnglishCues;
    QTest::newRow("Slovak desktop: the ASS track, as plain text") << "three" << QByteArray("sk_SK.UTF-8") << SlovakCues;
    QTest::newRow("no desktop language: the default track") << "three" << QByteArray("C") << EnglishCues;
    QTest::newRow("MP4 with mov_text") << "mp4" << QByteArray("cs_CZ.UTF-8") << EnglishCues;
    QTest::newRow("Matroska with WebVTT") << "webvtt" << QByteArray("cs_CZ.UTF-8") << CzechCues;
}

void FilmSubtitlesTest::eachCueIsSpokenAtItsMillisecond()
{
    QFETCH(QString, film);
    QFETCH(QByteArray, locale);
    QFETCH(std::vector<ExpectedCue>, cues);
    QString path;
    if (film == "three") {
        path = MakeThreeTrackFilm(Folder());
    } else if (film == "mp4") {
        path = MakeTestFilm(Folder(), "film.mp4", 6,
                            {{"srt", "1\n00:00:01,000 --> 00:00:01,900\nOne\n\n2\n00:00:02,350 --> "
                                     "00:00:03,000\n<i>Two</i>\n\n3\n00:00:04,125 --> 00:00:05,000\n"
                                     "Three\nlines\n",
                              "eng", true, "mov_text"}});
    } else {
        path = MakeTestFilm(Folder(), "film.mkv", 6,
                            {{"vtt", "WEBVTT\n\n00:01.200 --> 00:02.000\nJedna\n\n00:02.700 --> "
                                     "00:03.500 align:start\n<v Eva>Dvě</v>\n\n00:04.480 --> 00:05.500\nTři\n",
                              "cze", false, "webvtt"}});
    }
    QVERIFY2(!path.isEmpty(), "ffmpeg made no film");
    locale_.emplace(locale.constData());

    OpenFile(path);
    QCOMPARE(errors_, QStringList());
    QVERIFY(form_->Button1->isEnabled());
    QCOMPARE(PendingCue.DueTime, cues.front().dueMs);
    Start();
    QVERIFY(form_->Timer->Enabled());

    for (const ExpectedCue& cue : cues) {
        const size_t spoken = voice_->Texts().size();
        player_->position = cue.dueMs - 1;
        Tick();
        QCOMPARE(voice_->Texts().size(), spoken); // one millisecond early is too early
        player_->position = cue.dueMs;
        Tick();
        QCOMPARE(voice_->Texts().size(), spoken + 1);
        QCOMPARE(voice_->Texts().back(), cue.text);
    }
    QCOMPARE(errors_, QStringList());
    QVERIFY(!form_->Timer->Enabled()); // the track's end stopped it
}

void FilmSubtitlesTest::startFarIntoTheFilmSpeaksOnlyWhatLiesAhead_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("spoken");
    QTest::newRow("at the start") << 0 << QStringList{"One", "Two", "Three lines"};
    QTest::newRow("exactly at a cue: kept") << 2350 << QStringList{"Two", "Three lines"};
    QTest::newRow("a millisecond after it: passed") << 2351 << QStringList{"Three lines"};
    QTest::newRow("past every cue: the last stays pending") << 5800 << QStringList{"Three lines"};
}

void FilmSubtitlesTest::startFarIntoTheFilmSpeaksOnlyWhatLiesAhead()
{
    QFETCH(int, position);
    QFETCH(QStringList, spoken);
    // A longer film, so that the place to start lies several key frames in.
    const QString path = MakeTestFilm(Folder(), "long.mkv", 6,
                                      {{"srt", "1\n00:00:01,000 --> 00:00:01,900\nOne\n\n2\n00:00:02,350 --> "
                                               "00:00:03,000\nTwo\n\n3\n00:00:04,125 --> 00:00:05,000\n"
                                               "Three\nlines\n",
                                        "eng", true}});
    QVERIFY2(!path.isEmpty(), "ffmpeg made no film");
    OpenFile(path);
    QCOMPARE(errors_, QStringList());

    player_->position = position;
    Start();
    QVERIFY(form_->Timer->Enabled());
    player_->position = 6000;
    for (int tick = 0; tick < 10 && form_->Timer->Enabled(); ++tick)
        Tick();
    QCOMPARE(Heard(), spoken);
    QCOMPARE(errors_, QStringList());
}

void FilmSubtitlesTest::pictureBeingRecognisedHoldsUpNoTick()
{
    locale_.emplace("cs_CZ.UTF-8");
    const std::string film = files_->Path("pictures.mkv");
    QVERIFY(testsupport::WritePictureRegionsFilm(film, {1'000, 2'000, 3'000},
                                                 {Line("Jedna."), DotsOverTheFrame(), Line("Tři.")}));
    OpenFile(QString::fromStdString(film));
    QCOMPARE(errors_, QStringList());
    QVERIFY(form_->Button1->isEnabled());
    player_->position = 1'000;
    form_->Timer->SetEnabled(true);

    // The first line is taken up by a tick once it is recognised, and spoken at the next.
    QVERIFY(TickUntil([this] { return !voice_->Texts().empty(); }));
    QCOMPARE(voice_->Texts(), std::vector<std::string>{"Jedna."});
    // That tick returned while the dots after it were still being recognised: their cue is
    // awaited, and ticks meanwhile speak nothing, however far the film has gone.
    QVERIFY(ui::SubtitleReader.CueAwaited());
    player_->position = 5'000;
    Tick();
    QCOMPARE(voice_->Texts(), std::vector<std::string>{"Jedna."});
    QVERIFY(form_->Timer->Enabled());

    // Once they are read, the line due after them is spoken and the track's end stops the timer.
    QVERIFY(TickUntil([this] { return !form_->Timer->Enabled(); }));
    QCOMPARE(Heard(), (QStringList{"Jedna.", "Tři."}));
    QCOMPARE(errors_, QStringList());
}

void FilmSubtitlesTest::startWhileAPictureIsRecognisedPassesWhatLiesBehind()
{
    locale_.emplace("cs_CZ.UTF-8");
    const std::string film = files_->Path("pictures.mkv");
    QVERIFY(testsupport::WritePictureRegionsFilm(film, {500, 1'000, 2'000, 3'000},
                                                 {DotsOverTheFrame(), Line("Jedna."), Line("Dva."), Line("Tři.")}));
    OpenFile(QString::fromStdString(film));
    QCOMPARE(errors_, QStringList());
    QVERIFY(ui::SubtitleReader.CueAwaited());

    player_->position = 2'500;
    Start();
    QVERIFY(form_->Timer->Enabled());
    player_->position = 5'000;
    QVERIFY(TickUntil([this] { return !form_->Timer->Enabled(); }));
    QCOMPARE(Heard(), QStringList{"Tři."});
    QCOMPARE(errors_, QStringList());
}

void FilmSubtitlesTest::filmThatCannotBeReadGetsOneErrorAndChangesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("a zero-byte film") << "empty" << "Soubor je prázdný";
    QTest::newRow("a text file renamed .mkv") << "text" << "Soubor se jmenuje jako film, ale film to není";
    QTest::newRow("a film cut off in its header")
        << "cut" << "Film je poškozený nebo neúplný, titulky z něj nelze přečíst";
    QTest::newRow("an MP4 without its end, where its index is")
        << "mp4 cut" << "Film je poškozený nebo neúplný, titulky z něj nelze přečíst";
    QTest::newRow("a film whose header is overwritten")
        << "damaged" << "Film je poškozený nebo neúplný, titulky z něj nelze přečíst";
    QTest::newRow("a film without subtitles") << "none" << "Ve filmu nejsou žádné titulky";
    QTest::newRow("a film with picture subtitles only, no trained data to read them")
        << "pictures"
        << "Titulky ve filmu jsou obrázky a k jejich přečtení chybí data pro rozpoznávání textu "
           "(nainstalujte balíček tesseract-ocr-ces)";
}

void FilmSubtitlesTest::filmThatCannotBeReadGetsOneErrorAndChangesNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const auto cut = [](const QString& film, qint64 keep) {
        QFile file(film);
        return !film.isEmpty() && file.resize(keep) ? film : QString();
    };
    QString path;
    if (kind == "empty") {
        path = QString::fromStdString(files_->Write("empty.mkv", ""));
    } else if (kind == "text") {
        path = QString::fromStdString(files_->Write("film.mkv", "00:00:01:Ahoj\n"));
    } else if (kind == "cut") {
        path = cut(MakeThreeTrackFilm(Folder()), 200);
    } else if (kind == "mp4 cut") {
        path = MakeTestFilm(Folder(), "film.mp4", 6,
                            {{"srt", "1\n00:00:01,000 --> 00:00:02,000\nOne\n", "eng", true, "mov_text"}});
        path = cut(path, QFileInfo(path).size() / 2);
    } else if (kind == "damaged") {
        path = MakeThreeTrackFilm(Folder());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.seek(4); // past the Matroska mark, which still says "film"
        file.write(QByteArray(4000, '\xFF'));
    } else if (kind == "none") {
        path = MakeTestFilm(Folder(), "silent.mkv", 2, {});
    } else {
        path = MakePictureTrackFilm(Folder());
    }
    QVERIFY2(!path.isEmpty(), "the film was not made");
    // Trained data is looked for in the test's own folder, where there is none.
    struct TrainedDataIn {
        explicit TrainedDataIn(const QString& folder) { qputenv("TESSDATA_PREFIX", folder.toUtf8()); }
        ~TrainedDataIn() { qunsetenv("TESSDATA_PREFIX"); }
    } noTrainedData(Folder());

    OpenFile(QString::fromStdString(files_->Write("cues.txt", "00:00:05:Ahoj\n00:00:07:Nazdar\n")));
    form_->Timer->SetEnabled(true);
    OpenFile(path);

    QCOMPARE(errors_, QStringList{message});
    QCOMPARE(PendingCue.DueTime, 5000);
    QCOMPARE(PendingCue.Text, std::string("Ahoj"));
    QVERIFY(form_->Button1->isEnabled());
    QVERIFY(form_->Timer->Enabled());

    // As after any failed open, nothing is left to read: the due cue is spoken, the read after
    // it fails, and the timer stops rather than fail at every tick.
    player_->position = 5000;
    Tick();
    QCOMPARE(errors_, (QStringList{message, "I/O error 104"}));
    QCOMPARE(voice_->Texts(), std::vector<std::string>{"Ahoj"});
    QVERIFY(!form_->Timer->Enabled());
}

KAVENOR_TEST_MAIN(FilmSubtitlesTest)
#include "tst_film_subtitles.moc"
