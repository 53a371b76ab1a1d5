// Which subtitle track of a film of several is read: the window's list, worked with the keyboard
// alone, the command line's --track, and the reader reading the track chosen.
#include "support/CzechVoice.h"
#include "support/FileDialogAnswer.h"
#include "support/TempFiles.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"
#include "support/films/MediaProbe.h"
#include "support/films/PictureSubtitleFilm.h"
#include "support/films/TestFilms.h"
#include "films/TrackChoice.h"
#include "films/TrackList.h"
#include "media/films/FilmReader.h"
#include "render/Track.h"
#include "ui/Unit1.h"

#include "platform/rtl/SysUtils.h"

#include <QAccessible>
#include <QApplication>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <clocale>
#include <cmath>
#include <functional>

using namespace testsupport;

// The `times` column carries this type through QVariant, for which it must be known to Qt's
// meta-type system.
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// One line in each language, far enough apart to be told by when it is heard.
const char* const English = "1\n00:00:01,000 --> 00:00:01,800\nOne\n\n2\n00:00:06,000 --> 00:00:06,800\nTwo\n";
// Across the three tracks the cues start at 1000, 2500, 4000, 6000, 7500 and 9000 ms, so no two
// starts are closer than 1500 ms.
const char* const German = "1\n00:00:02,500 --> 00:00:03,300\nEins\n\n2\n00:00:07,500 --> 00:00:08,300\nZwei\n";
const char* const Czech = "1\n00:00:04,000 --> 00:00:04,800\nJedna\n\n2\n00:00:09,000 --> 00:00:09,800\nDvě\n";

// English (the default, titled), German (forced), Czech (for the hearing impaired), in this order.
QString MakeFilm(const QString& folder)
{
    // The order counts: the tests address these tracks as 0 to 2 in the reader and as 1 to 3 on
    // the command line. Callers check for an empty result before they use the path.
    return MakeTestFilm(folder, QStringLiteral("film.mkv"), 10,
                        {{"srt", English, "eng", true, "copy", {}, "Full"},
                         {"srt", German, "ger", false, "copy", {}, {}, "forced"},
                         {"srt", Czech, "cze", false, "copy", {}, {}, "hearing_impaired"}});
}

// Start times of the cues in the three texts above, in milliseconds; a change to one needs the
// same change in the other.
const std::vector<int> EnglishTimes = {1000, 6000}, GermanTimes = {2500, 7500}, CzechTimes = {4000, 9000};

QStringList Entries(const vcl::TListBox& list)
{
    QStringList entries;
    for (int i = 0; i < list.Count(); ++i)
        entries << QString::fromStdString(list.Item(i));
    return entries;
}

// The desktop's language for the program and for the names of languages, put back afterwards.
class CzechDesktop {
public:
    // The C locale in force is asked for before the body changes it, so the destructor has
    // something to go back to.
    CzechDesktop() : locale_("cs_CZ.UTF-8"), before_(std::setlocale(LC_ALL, nullptr))
    {
        // gettext prefers LANGUAGE to the locale variables, so a value left there could override
        // the Czech set here.
        qunsetenv("LANGUAGE");
        // setlocale returns null when the system has no such locale; Ready() then lets the test
        // skip instead of failing.
        ready_ = std::setlocale(LC_ALL, "cs_CZ.UTF-8") != nullptr;
    }
    ~CzechDesktop() { std::setlocale(LC_ALL, before_.c_str()); }
    bool Ready() const { return ready_; }

private:
    ScopedDesktopLocale locale_;
    // Kept as a copy, because a later setlocale call may overwrite the string that the earlier one
    // returned.
    std::string before_;
    bool ready_ = false;
};

// Takes the display, sound server and session bus variables out of the inherited environment, so
// the run can't lean on the desktop the tests were started from.
QProcessEnvironment CommandLineEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "PULSE_SERVER", "DBUS_SESSION_BUS_ADDRESS"})
        env.remove(name);
    // The rule's pick is then the default track, the English one.
    env.insert("LC_ALL", "C");
    return env;
}

struct Run {
    // Stays -1 when the program did not start, crashed or ran out of time, which matches none of
    // the exit codes the tests expect (0, 1 and 2).
    int exitCode = -1;
    QString err;
};

Run RunProgram(const QStringList& arguments)
{
    QProcess program;
    program.setProcessEnvironment(CommandLineEnvironment());
    program.start(QStringLiteral(KAVENOR_PROGRAM), arguments);
    // Waits two minutes at most. On a timeout the QProcess destructor kills the program, so no run
    // outlives its test.
    if (!program.waitForFinished(120000) || program.exitStatus() != QProcess::NormalExit)
        return {};
    return {program.exitCode(), QString::fromUtf8(program.readAllStandardError())};
}

} // namespace

// Checks the choice of a track at three levels: the list in the window, the whole program run as a
// separate process with --track, and films::FilmReader called directly. The window tests go
// through OpenFilm, which answers the file dialog and then hands the open list to a callback. Most
// tests use the film from MakeFilm, and which track the rule picks there depends on the desktop's
// language, so tests that rely on the pick fix the locale before they open the film.
class TrackChoiceTest : public WindowTest {
    Q_OBJECT

    // Opens the film with "Otevřít titulky" in the started program; once the list is the
    // active window, `inList` gets it and works it. Whether the list came.
    bool OpenFilm(const QString& film, const std::function<void(films::TTrackList&)>& inList)
    {
        // Set up before the click, because the click's handler runs the file dialog and the list
        // and returns only after both are closed.
        AnswerFileDialog([film](QFileDialog& d) { TypeFileName(d, film.toStdString()); });
        bool shown = false;
        // Polled, not waited for: a wait begun in the file dialog's loop would hold that loop,
        // and the list after it, until the wait ended.
        QTimer poll;
        // The lambda holds references to locals of this call. That works because `poll` dies with
        // the call too, and its connection with it.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // While the file dialog or no window at all is active the cast gives null, and the
            // next tick tries again.
            auto* list = dynamic_cast<films::TTrackList*>(QApplication::activeWindow());
            if (!list)
                return;
            // Stopped before the callback runs, since key presses sent there may process events
            // and a further tick would work the same list twice.
            poll.stop();
            shown = true;
            inList(*list);
            // A list left open would hold the handler for ever.
            if (list->isVisible())
                list->SetModalResult(vcl::mrCancel);
        });
        // Has to run before the click below, which blocks; the ticks then arrive through the event
        // loops of the dialogs.
        poll.start(10);
        Handle([] { ui::Form1->Button2Click(); });
        return shown;
    }

private slots:
    void init() override
    {
        // The base class prepares the window first. When a check in init() fails, QtTest leaves
        // out the test itself, so no test works on a program that did not start.
        WindowTest::init();
        QVERIFY(StartProgram());
    }

    // On a Czech desktop the list runs Czech, English, German, so the moves count from Czech. Each
    // row's last key closes the list, and the expected text and time are those of the chosen
    // track's first cue.
    void keyboardChoosesTheTrack_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<int>("dueMs");
        QTest::newRow("Enter keeps the rule's pick") << QList<int>{Qt::Key_Return} << "Jedna" << 4000;
        QTest::newRow("Esc keeps it too") << QList<int>{Qt::Key_Escape} << "Jedna" << 4000;
        // Down has moved to English by then, yet Esc goes back to the rule's pick and not to the
        // entry last highlighted.
        QTest::newRow("moved, then Esc") << QList<int>{Qt::Key_Down, Qt::Key_Escape} << "Jedna" << 4000;
        QTest::newRow("the next one") << QList<int>{Qt::Key_Down, Qt::Key_Return} << "One" << 1000;
        // End jumps to German, the third entry. Key_Enter is the one on the number pad, Key_Return
        // the main one, so both get tried.
        QTest::newRow("the last one") << QList<int>{Qt::Key_End, Qt::Key_Enter} << "Eins" << 2500;
        // Typing N moves to "Němčina", the only entry that begins with that letter.
        QTest::newRow("by its first letter") << QList<int>{Qt::Key_N, Qt::Key_Return} << "Eins" << 2500;
    }

    void keyboardChoosesTheTrack()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, firstLine);
        QFETCH(int, dueMs);
        // Must exist before the film is opened, because both the rule's pick and the names of the
        // languages follow the desktop's language.
        const CzechDesktop czech;
        if (!czech.Ready())
            QSKIP("no Czech locale here (locales-all)");
        QTemporaryDir folder;
        const QString film = MakeFilm(folder.path());
        QVERIFY(!film.isEmpty());
        // The callback only collects. A QVERIFY inside it would return from the lambda alone and
        // let the test run on, so the checks come after OpenFilm.
        QStringList entries;
        bool startsInList = false;
        QString listName, title;
        QAccessible::Role role = QAccessible::NoRole;
        QStringList cut;
        const bool shown = OpenFilm(film, [&](films::TTrackList& list) {
            entries = Entries(*list.Stopylist);
            startsInList = QApplication::focusWidget() == list.Stopylist;
            listName = QAccessible::queryAccessibleInterface(list.Stopylist)->text(QAccessible::Name);
            title = list.windowTitle();
            role = QAccessible::queryAccessibleInterface(&list)->role();
            // Every caption and entry shows whole.
            const auto fits = [](const QWidget& widget, const QString& text, int room) {
                return QFontMetrics(widget.font()).horizontalAdvance(text) <= room;
            };
            // Measured against the viewport, which leaves out the list's frame and any scroll bar
            // and so is the room an entry really has.
            for (const QString& entry : entries)
                if (!fits(*list.Stopylist, entry, list.Stopylist->viewport()->width()))
                    cut << entry;
            if (!fits(*list.Stopystatic, QStringLiteral("Stopy titulků"), list.Stopystatic->width()))
                cut << QStringLiteral("Stopy titulků");
            if (!fits(*list.OKButton, QStringLiteral("OK"), list.OKButton->width()))
                cut << QStringLiteral("OK");
            // The focus is looked up anew for each key, so a key goes where the keyboard would
            // send it. Nothing may follow the key that closes the list, since the list no longer
            // has the focus then.
            for (int key : keys)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        });
        QVERIFY2(shown, "the list of tracks is shown");
        QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
        // The rule's pick (the desktop's language) first, the others in the film's order.
        QCOMPARE(entries, (QStringList{"Čeština, SubRip, pro neslyšící", "Angličtina „Full“, SubRip",
                                       "Němčina, SubRip, vynucené"}));
        QCOMPARE(title, QStringLiteral("Titulky ve filmu"));
        QCOMPARE(listName, QStringLiteral("Stopy titulků"));
        QCOMPARE(role, QAccessible::Dialog);
        QVERIFY2(cut.isEmpty(), qPrintable("cut off: " + cut.join(", ")));
        QVERIFY2(startsInList, "the keyboard starts in the list");
        // The window reads the first cue as part of opening, so PendingCue tells which track was
        // taken.
        QCOMPARE(QString::fromStdString(ui::PendingCue.Text), firstLine);
        QCOMPARE(ui::PendingCue.DueTime, dueMs);
        QVERIFY(ui::Form1->Button1->isEnabled());
    }

    // The tick would read on in the reading being opened: it waits until the track is chosen.
    void windowsTimerWaitsWhileTheListIsOpen()
    {
        QTemporaryDir folder;
        const QString film = MakeFilm(folder.path());
        QVERIFY(!film.isEmpty());
        // Turned on by hand, so the test can see it pause for the list and come back afterwards.
        ui::Form1->Timer->SetEnabled(true);
        // Starts as true, so the check below fails unless the callback has really seen the timer
        // stopped.
        bool tickingWhileShown = true;
        QVERIFY(OpenFilm(film, [&](films::TTrackList& list) {
            tickingWhileShown = ui::Form1->Timer->Enabled();
            QTest::keyClick(list.Stopylist, Qt::Key_Return);
        }));
        QVERIFY(!tickingWhileShown);
        QVERIFY(ui::Form1->Timer->Enabled());
        // Off again, so that no tick reads on in the film once the test is over.
        ui::Form1->Timer->SetEnabled(false);
    }

    void filmOfOneTrackAsksNothing()
    {
        QTemporaryDir folder;
        const QString film = MakeTestFilm(folder.path(), "one.mkv", 10, {{"srt", German, "ger", false}});
        QVERIFY(!film.isEmpty());
        // Nothing to do in the callback: should a list appear after all, OpenFilm cancels it and
        // returns true, and the test fails instead of hanging.
        const bool listed = OpenFilm(film, [](films::TTrackList&) {});
        QVERIFY(!listed);
        QCOMPARE(QString::fromStdString(ui::PendingCue.Text), QStringLiteral("Eins"));
    }

    // "Uložit předčítání…" reads the track the window reads, without asking again.
    void voiceOverOfTheFilmReadsTheTrackChosen()
    {
        // With no language to go by, the rule takes the default English track, so the list runs
        // English, German, Czech and End reaches Czech. The choice thus differs from the rule's
        // pick, and reading "Jedna" later can't be the rule's doing.
        const ScopedDesktopLocale locale("C");
        QTemporaryDir folder;
        const QString film = MakeFilm(folder.path());
        QVERIFY(!film.isEmpty());
        QVERIFY(OpenFilm(film, [](films::TTrackList& list) {
            QTest::keyClick(list.Stopylist, Qt::Key_End);
            QTest::keyClick(list.Stopylist, Qt::Key_Return);
        }));
        QCOMPARE(QString::fromStdString(ui::PendingCue.Text), QStringLiteral("Jedna"));
        std::vector<render::Cue> cues;
        {
            // Lives only in this block, so the choice is in force for this one read; the second
            // film below gets a scope of its own.
            const films::ScopedTrackChoice sameTrack(films::ChosenLast);
            cues = render::ReadCues(film.toStdString(), [](const std::string&) {});
        }
        QCOMPARE(cues.size(), size_t{2});
        QCOMPARE(cues[0].text, std::string("Jedna"));
        QCOMPARE(cues[1].dueMs, 9000);
        // Another film is read by the rule.
        const QString other = MakeTestFilm(folder.path(), "other.mkv", 10,
                                           {{"srt", English, "eng", true}, {"srt", German, "ger", false}});
        QVERIFY(!other.isEmpty());
        // The choice is offered again, but it was made for the first film. The third track does
        // not even exist here, and the default English one has to be read.
        const films::ScopedTrackChoice sameTrack(films::ChosenLast);
        QCOMPARE(render::ReadCues(other.toStdString(), [](const std::string&) {}).at(0).text, std::string("One"));
    }

    // Names count from 1 and the index from 0, so "1" gives 0 and "02" gives 1. The -1 is the
    // test's own sign for an empty optional.
    void tracksAreNamedOnTheCommandLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::newRow("first") << "1" << 0;
        QTest::newRow("last") << "3" << 2;
        QTest::newRow("leading zero") << "02" << 1;
        QTest::newRow("past the last") << "4" << -1;
        // Twenty nines overflow 64 bits. Such a number counts as one past the last track; it must
        // not wrap round to a real one.
        QTest::newRow("a number too long") << "99999999999999999999" << -1;
        // The track is marked "ger", so both the two-letter code and the other three-letter code
        // have to be matched to it.
        QTest::newRow("two letters") << "de" << 1;
        QTest::newRow("the other three letters") << "deu" << 1;
        QTest::newRow("capitals") << "CS" << 2;
        QTest::newRow("English name") << "english" << 0;
        QTest::newRow("no such track") << "fr" << -1;
    }

    void tracksAreNamedOnTheCommandLine()
    {
        QFETCH(QString, name);
        QFETCH(int, index);
        // The titles are empty and no flag is set, so a name can match by place or language alone.
        const std::vector<films::SubtitleTrack> tracks = {
            {"eng", "", "SubRip", false, false}, {"ger", "", "SubRip", false, false}, {"cze", "", "ASS", false, false}};
        // Judges only the form of the name, hence true even for "4" and "fr", which no track
        // answers to. Whether the track exists is for NamedTrack to say.
        QVERIFY(films::NamesTrack(name.toStdString()));
        const std::optional<size_t> named = films::NamedTrack(tracks, name.toStdString());
        QCOMPARE(named ? int(*named) : -1, index);
    }

    void commandLineReadsTheTrackNamed_data()
    {
        QTest::addColumn<QStringList>("track");
        QTest::addColumn<std::vector<int>>("times");
        QTest::newRow("by place") << QStringList{"--track", "2"} << GermanTimes;
        QTest::newRow("by place, the last") << QStringList{"--track", "3"} << CzechTimes;
        QTest::newRow("by language") << QStringList{"--track", "de"} << GermanTimes;
        // The program runs with LC_ALL=C, so without --track it falls back on the film's default
        // track, the English one.
        QTest::newRow("none named: the rule's") << QStringList{} << EnglishTimes;
    }

    void commandLineReadsTheTrackNamed()
    {
        QFETCH(QStringList, track);
        QFETCH(std::vector<int>, times);
        // The run asks for the voice "cs", so without a Czech voice there would be nothing to
        // measure.
        if (CzechEspeakVoice().identifier.empty())
            QSKIP("espeak-ng has no Czech voice here");
        QTemporaryDir folder;
        const QString film = MakeFilm(folder.path());
        QVERIFY(!film.isEmpty());
        const QString output = folder.filePath("track.wav");
        // For the row without --track the middle list is empty and adds no argument.
        const Run run = RunProgram(QStringList{"--render", film} + track + QStringList{"--voice", "cs", "-o", output});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const std::vector<double> onsets = SoundOnsets(DecodeSound(output.toStdString()), 0.002f, 400);
        // One onset for each cue. The sizes must agree before the loop uses one index for both
        // lists.
        QCOMPARE(onsets.size(), times.size());
        // A cue may be heard up to 20 ms off its time. The nearest cue of another track is 1500 ms
        // away, so a wrong track can't pass.
        for (size_t i = 0; i < times.size(); ++i)
            QVERIFY2(
                std::fabs(onsets[i] - times[i]) <= 20,
                qPrintable(QStringLiteral("line %1 heard at %2 ms, due at %3").arg(i).arg(onsets[i]).arg(times[i])));
    }

    // Exit code 2 is for a --track that is malformed in itself, 1 for a well-formed one that this
    // input can't satisfy. Messages are matched in part, so a row needs only the words that matter
    // to it.
    void badTrackIsRefused_data()
    {
        QTest::addColumn<bool>("film");
        QTest::addColumn<QString>("track");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("zero") << true << QString("0") << 2 << "--track chce pořadí stopy titulků od 1";
        QTest::newRow("negative") << true << QString("-1") << 2 << "--track chce";
        QTest::newRow("neither number nor language") << true << QString("2a") << 2 << "ne „2a“";
        // The program still gets an argument after --track here, an empty one, which differs from
        // leaving it out.
        QTest::newRow("empty") << true << QString() << 2 << "--track chce";
        QTest::newRow("past the last") << true << QString("4") << 1 << "film nemá stopu titulků „4“ (má jich 3)";
        QTest::newRow("a language not there") << true << QString("fr") << 1 << "film nemá stopu titulků „fr“";
        QTest::newRow("subtitles that are no film") << false << QString("1") << 1 << "nejsou film";
    }

    void badTrackIsRefused()
    {
        QFETCH(bool, film);
        QFETCH(QString, track);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QTemporaryDir folder;
        // This path is used by the row whose input is plain subtitles; the other rows replace it
        // with the film.
        QString input = folder.filePath("titulky.srt");
        if (film)
            input = MakeFilm(folder.path());
        else
            QVERIFY(testsupport::WriteFile(input, English));
        QVERIFY(!input.isEmpty());
        const QString output = folder.filePath("track.wav");
        const Run run = RunProgram({"--render", input, "--track", track, "--voice", "cs", "-o", output});
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.err));
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // The usage text comes with exit code 2 and must be absent with 1, where the command line
        // itself was in order.
        QCOMPARE(run.err.contains("Použití:"), exitCode == 2);
        // A refusal must not leave an output file behind, not even an empty one.
        QVERIFY(!QFile::exists(output));
    }

    // The reader lists the tracks as plain data and reads the one chosen, from the film's start
    // even after it has read (or skipped) in another.
    void readerReadsTheTrackChosenFromTheStart_data()
    {
        QTest::addColumn<int>("cuesRead");
        QTest::addColumn<int>("skipToMs");
        // Past the chosen track's first cue, which lies between the two read.
        QTest::newRow("after reading on") << 2 << -1;
        // 8000 ms lies past the Czech cue at 4000, so finding that cue again shows that the skip
        // did not carry over to the new track. The -1 in the row above means no skip.
        QTest::newRow("after a skip ahead, nothing read") << 0 << 8000;
    }

    void readerReadsTheTrackChosenFromTheStart()
    {
        QFETCH(int, cuesRead);
        QFETCH(int, skipToMs);
        const ScopedDesktopLocale locale("C");
        QTemporaryDir folder;
        const QString film = MakeFilm(folder.path());
        QVERIFY(!film.isEmpty());
        // Declared before the reader and so destroyed after it, which keeps the file open for as
        // long as the reader lives.
        cues::SubtitleFile file;
        file.Open(film.toStdString());
        const std::unique_ptr<films::FilmReader> reader = films::FilmReader::Opened(
            films::FilmInFile(file.Descriptor()), "");
        const std::vector<films::SubtitleTrack> tracks = reader->SubtitleTracks();
        QCOMPARE(tracks.size(), size_t{3});
        // The two flags are "forced" and "for the hearing impaired", in that order, as the German
        // and Czech rows below show. That the English track is the default is not part of this
        // data.
        QCOMPARE(tracks[0], (films::SubtitleTrack{"eng", "Full", "SubRip", false, false}));
        QCOMPARE(tracks[1], (films::SubtitleTrack{"ger", "", "SubRip", true, false}));
        QCOMPARE(tracks[2], (films::SubtitleTrack{"cze", "", "SubRip", false, true}));
        // Opening has already settled on the rule's pick, so cues can be read without a ReadTrack
        // call.
        QCOMPARE(reader->TrackRead(), size_t{0});
        cues::TPendingCue cue;
        for (int i = 0; i < cuesRead; ++i) {
            QVERIFY(reader->ReadCue(cue));
            QCOMPARE(cue.DueTime, EnglishTimes[size_t(i)]);
        }
        if (skipToMs >= 0)
            reader->SkipTo(skipToMs);
        reader->ReadTrack(2);
        QCOMPARE(reader->TrackRead(), size_t{2});
        std::vector<int> times;
        // ReadCue returns false at the end of the track, so the list also shows that no cue of the
        // English track slipped in.
        while (reader->ReadCue(cue))
            times.push_back(cue.DueTime);
        QCOMPARE(times, CzechTimes);
    }

    // A picture track chosen in place of the rule's text track is recognised ahead as any is;
    // choosing the text track again gives up that reading and reads the words from the start.
    void pictureTrackIsReadWhenChosenAndGivenUpForAnother()
    {
        TempFiles files;
        const std::string pictures = files.Path("pictures.mkv");
        QVERIFY(WritePictureSubtitleFilm(pictures, {{1'000, 2'000, "Obrázek."}, {5'000, 6'000, "Druhý."}},
                                         {"dvdsub", "cze", 26}));
        const std::string text = files.Write("text.srt", "1\n00:00:03,000 --> 00:00:04,000\nText.\n");
        const std::string film = files.Path("film.mkv");
        // Copies the streams of both inputs, the pictures first. The second subtitle stream is
        // thus the text, and it alone gets the language tag "eng".
        QVERIFY(
            RunFfmpeg({"-i", QString::fromStdString(pictures), "-i", QString::fromStdString(text), "-map", "0", "-map",
                       "1", "-c", "copy", "-metadata:s:s:1", "language=eng", QString::fromStdString(film)}));
        cues::SubtitleFile file;
        file.Open(film);
        // Declared outside the try so that it outlives it; where opening throws, the test is
        // skipped with the reason given.
        std::unique_ptr<films::FilmReader> reader;
        try {
            reader = films::FilmReader::Opened(films::FilmInFile(file.Descriptor()), "cs");
        } catch (const rtl::Exception& e) {
            QSKIP(qPrintable("the film cannot be read here: " + QString::fromStdString(e.Message())));
        }
        // Words first, the picture track after them.
        const std::vector<films::SubtitleTrack> tracks = reader->SubtitleTracks();
        // In the file the picture track comes first, but the list puts words ahead of pictures.
        // Index 0 is therefore the text and index 1 the pictures.
        QCOMPARE(tracks.size(), size_t{2});
        QCOMPARE(tracks[0].Format, std::string("SubRip"));
        QCOMPARE(tracks[1].Format, std::string("VobSub"));
        QCOMPARE(reader->TrackRead(), size_t{0});
        try {
            // Choosing a picture track is what needs the recognition data, so a machine without it
            // is noticed here and not at opening.
            reader->ReadTrack(1);
        } catch (const rtl::Exception& e) {
            QSKIP(qPrintable("no trained data for Czech here: " + QString::fromStdString(e.Message())));
        }
        cues::TPendingCue cue;
        // Recognition takes time, so the first cue is waited for, up to a minute, while events go
        // on being handled.
        QTRY_VERIFY_WITH_TIMEOUT(reader->NextCueInHand(), 60000);
        QVERIFY(reader->ReadCue(cue));
        QCOMPARE(cue.DueTime, 1000);
        QCOMPARE(QString::fromStdString(cue.Text), QStringLiteral("Obrázek."));
        // The picture cue at 5000 ms is still unread at this point, so there is a reading under
        // way to give up.
        reader->ReadTrack(0);
        // Checked without a wait: words need no recognition, so the cue is there as soon as the
        // track is chosen.
        QVERIFY(reader->NextCueInHand());
        QVERIFY(reader->ReadCue(cue));
        QCOMPARE(cue.DueTime, 3000);
        QCOMPARE(cue.Text, std::string("Text."));
        // The text track has a single cue. A second one here would be "Druhý.", left over from the
        // picture track.
        QVERIFY(!reader->ReadCue(cue));
    }
};

KAVENOR_TEST_MAIN_ON_PRIVATE_BUS(TrackChoiceTest)
#include "tst_track_choice.moc"
