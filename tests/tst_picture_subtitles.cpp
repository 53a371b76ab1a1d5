// Picture subtitle tracks read as text: the picture made ready for recognition, the trained
// data found installed, and films made here with DVD and DVB subtitle tracks read through the
// film reader, recognised ahead of the film.
#include "media/films/FilmReader.h"
#include "media/films/pictures/ReadAhead.h"
#include "media/films/pictures/SubtitlePicture.h"
#include "media/films/pictures/TextRecogniser.h"
#include "media/films/pictures/TrainedData.h"
#include "platform/rtl/SysUtils.h"
#include "render/Track.h"
#include "support/films/PictureSubtitleFilm.h"
#include "support/TempFiles.h"
#include "support/films/TestFilms.h"

#include <QtTest>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

using namespace films::pictures;
using testsupport::PictureLine;
using testsupport::PictureRegion;
using testsupport::PictureTrackFormat;
using Names = std::vector<std::string>;
using Regions = std::vector<PictureRegion>;
// Data columns carry their values in a QVariant, which has to know these types for addColumn and
// QFETCH.
Q_DECLARE_METATYPE(Regions)
Q_DECLARE_METATYPE(std::vector<PictureLine>)
Q_DECLARE_METATYPE(std::vector<int32_t>)

namespace {

// Six cues, a number the recognition test checks before it compares anything. The second has two
// rows of text and the fourth is all in capitals.
const char kCzechSubRip[] = R"(1
00:00:01,000 --> 00:00:03,000
Příliš žluťoučký kůň úpěl ďábelské ódy.

2
00:00:03,500 --> 00:00:05,200
Kde jsi byl včera večer?
Čekali jsme na tebe.

3
00:00:06,000 --> 00:00:07,500
Řekni mi pravdu, Šimone.

4
00:00:08,000 --> 00:00:09,400
NIKDY SE NEVRÁTÍM!

5
00:00:10,000 --> 00:00:12,000
Ještě dnes večer odjíždíme do Brna.

6
00:00:12,500 --> 00:00:14,000
Ďáblova úžina je nebezpečná.
)";

// Lines as one text, the way a listener hears them one after another.
std::string Joined(const std::vector<std::string>& texts)
{
    // The space is put before a text once something precedes it, so the result has none at its
    // start or end.
    std::string all;
    for (const auto& text : texts)
        all += (all.empty() ? "" : " ") + text;
    return all;
}

// A cue of two rows is compared as one: "Kde jsi byl včera večer?" and "Čekali jsme na tebe." are
// joined by a space in place of the line break.
std::string Spoken(const PictureLine& line)
{
    return QString::fromStdString(line.Text).replace('\n', ' ').toStdString();
}

// A hand-made subtitle of one bitmap rectangle, owning its pixels.
struct HandMadeSubtitle {
    // The subtitle points to rects, that to rect, and rect into the two vectors, all inside this
    // object. A copied or moved object would still point into the old one, so it must stay where
    // it was made. Pixels start as index 0, which makes the first colour the background.
    HandMadeSubtitle(int width, int height, std::vector<uint32_t> colours)
        : indices(size_t(width) * height, 0), palette(std::move(colours))
    {
        rect.type = SUBTITLE_BITMAP;
        // The place is fixed, and the tests count on it: a picture of 200 by 100 covers columns
        // 100 to 299 and rows 400 to 499 of the frame.
        rect.x = 100, rect.y = 400, rect.w = width, rect.h = height;
        // Counted from palette, since colours has been moved from by now.
        rect.nb_colors = int(palette.size());
        rect.data[0] = indices.data();
        rect.linesize[0] = width;
        rect.data[1] = reinterpret_cast<uint8_t*>(palette.data());
        subtitle.num_rects = 1;
        subtitle.rects = rects;
    }
    // Nothing checks the bounds, so the area must lie within the rectangle. An index past the
    // palette is allowed; one test uses that.
    void Fill(int left, int top, int width, int height, uint8_t index)
    {
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x)
                indices[size_t(y) * rect.w + x] = index;
    }

    std::vector<uint8_t> indices;
    std::vector<uint32_t> palette;
    AVSubtitleRect rect{};
    AVSubtitleRect* rects[1] = {&rect};
    AVSubtitle subtitle{};
};

// A broadcast's frame, on which the hand-made rectangles lie whole.
constexpr FrameSize kFrame{720, 576};

// The one picture the subtitle makes; an empty one when it makes none or several.
GreyPicture OnePicture(const AVSubtitle& subtitle, FrameSize frame = kFrame)
{
    // Several pictures are not reduced to the first: the empty result makes the checks of size
    // fail, so a wrongly split subtitle is noticed.
    std::vector<GreyPicture> pictures = PicturesForRecognition(subtitle, frame);
    return pictures.size() == 1 ? std::move(pictures.front()) : GreyPicture{};
}

// Rows follow one another without padding, a byte for each pixel, 0 being black and 255 white. The
// position is not checked.
uint8_t PixelAt(const GreyPicture& picture, int x, int y)
{
    return picture.Pixels[size_t(y) * picture.Width + x];
}

// The film opened as the program opens it, the desktop being Czech: in a new reader, or in the
// one given, which gives up the film it held.
std::unique_ptr<films::FilmReader> OpenFilm(const std::string& path,
                                            std::unique_ptr<films::FilmReader> reader = std::make_unique<films::FilmReader>())
{
    // Gives null if the file cannot be opened, and a reader passed in is then given up too. The
    // descriptor is closed once Open has returned or thrown, while cues are read later, so the
    // reader cannot count on this descriptor staying open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    try {
        reader->Open(films::FilmInFile(fd), "cs");
    } catch (...) {
        ::close(fd);
        // Passed on once the descriptor is closed: the tests of missing trained data look at the
        // message of this exception.
        throw;
    }
    ::close(fd);
    return reader;
}

// Takes the rest of the film, from wherever the reader stands, until ReadCue says there is no
// more. The reader has no cue left afterwards.
std::vector<cues::TPendingCue> AllCues(films::FilmReader& reader)
{
    std::vector<cues::TPendingCue> all;
    cues::TPendingCue cue;
    while (reader.ReadCue(cue))
        all.push_back(cue);
    return all;
}

std::vector<int32_t> DueTimes(const std::vector<cues::TPendingCue>& all)
{
    std::vector<int32_t> times;
    for (const auto& cue : all)
        times.push_back(cue.DueTime);
    return times;
}

// A film whose track is 'slow' subtitles of dots over the frame, read as nothing, then a line.
bool WriteDotsFilm(const std::string& path, int slow)
{
    // The loop runs to slow inclusive, so there is one subtitle more than slow: with 3 there are
    // dots at 1, 2 and 3 s and "Konec." at 4 s. The first cue thus comes after the dots have been
    // recognised.
    std::vector<int32_t> starts;
    std::vector<std::vector<PictureRegion>> subtitles;
    for (int i = 0; i <= slow; ++i) {
        starts.push_back(1'000 * (i + 1));
        subtitles.push_back(i < slow ? testsupport::DotsOverTheFrame() : Regions{{"Konec.", 100, 450}});
    }
    return testsupport::WritePictureRegionsFilm(path, starts, subtitles);
}

// Lines every two seconds, numbered, for skips far past what is read ahead.
std::vector<PictureLine> NumberedLines(int count)
{
    // Line i starts at 2000 * i + 1000 ms and lasts 1.5 s: twenty lines run from "Řádek číslo 1."
    // at 1 s to "Řádek číslo 20." at 39 s.
    std::vector<PictureLine> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back({2'000 * i + 1'000, 2'000 * i + 2'500, "Řádek číslo " + std::to_string(i + 1) + "."});
    return lines;
}

} // namespace

// The tests of pictures work on bitmaps made in memory and need no trained data. Those of films
// write a film into a folder of their own, open it through OpenFilm, where the trained data is
// already needed, and compare due times exactly but longer recognised text by its rate of wrong
// characters.
class PictureSubtitlesTest : public QObject {
    Q_OBJECT

private slots:
    void trainedDataFolderListsLanguagesOnly();

    void pictureIsTheLightInvertedAndCropped();
    void picturesAreScaledToWhatRecognitionReadsWell();
    void rectangleIsCutToTheFrame_data();
    void rectangleIsCutToTheFrame();
    void clearEventGivesNoPicture();

    void filmLinesAreRecognisedAsTheirText_data();
    void filmLinesAreRecognisedAsTheirText();
    void skipDropsTheLinesBeforeItAndLosesNoneAfter_data();
    void skipDropsTheLinesBeforeItAndLosesNoneAfter();
    void lineOfNothingButEdgeMarksIsSkipped();
    void skipDuringAReadingGivesEachCueOnce_data();
    void skipDuringAReadingGivesEachCueOnce();
    void regionsAreReadApartOnTheFrameInReadingOrder_data();
    void regionsAreReadApartOnTheFrameInReadingOrder();
    void textTrackIsChosenBeforeAPictureTrack();
    void cuesAreOnTheFilmsClock_data();
    void cuesAreOnTheFilmsClock();
    void pictureSentAgainIsNoNewCue_data();
    void pictureSentAgainIsNoNewCue();
    void untaggedTrackIsReadInTheSoundsLanguage();
    void pictureSubtitleFilesAreReadAsAFilmsTrack_data();
    void pictureSubtitleFilesAreReadAsAFilmsTrack();
    void dvdIndexWithoutItsPicturesIsTheUsersError();
    void endingTheReadingWaitsForNoRecognition_data();
    void endingTheReadingWaitsForNoRecognition();

    void missingTrainedDataIsTheUsersError();
    void damagedTrainedDataIsTheUsersError();
};

// A language is a file with the right suffix and a name before it. Tesseract's osd data detects
// orientation and script and is no language. The result is sorted, as slk is written first here
// and expected last; a folder that does not exist gives an empty list, not an error.
void PictureSubtitlesTest::trainedDataFolderListsLanguagesOnly()
{
    TempFiles files;
    files.Write("slk.traineddata", "x");
    files.Write("ces.traineddata", "x");
    files.Write("osd.traineddata", "x");
    files.Write("notes.txt", "x");
    files.Write(".traineddata", "x");
    const std::string folder = QFileInfo(QString::fromStdString(files.Path("ces.traineddata"))).path().toStdString();
    QCOMPARE(InstalledTrainedData(folder), (Names{"ces", "slk"}));
    QVERIFY(InstalledTrainedData(folder + "/none").empty());
}

void PictureSubtitlesTest::pictureIsTheLightInvertedAndCropped()
{
    // A white bar in a black outline, a half-transparent white bar beside it, on transparency;
    // each bar 60 lines tall, so nothing is scaled.
    HandMadeSubtitle made(200, 100, {0x00ffffffu, 0xffffffffu, 0xff000000u, 0x80ffffffu});
    // Colours are alpha, red, green, blue. The background is white but fully transparent, so a
    // conversion that ignored alpha would take it for ink.
    made.Fill(10, 10, 70, 80, 2);
    // The order matters: the white bar is laid over the middle of the black one, which leaves a
    // black outline of 10 pixels.
    made.Fill(20, 20, 50, 60, 1);
    made.Fill(120, 20, 30, 60, 3);
    const GreyPicture picture = OnePicture(made.subtitle);
    // From the white bar's left to the grey bar's right, in a margin: the outline is no ink.
    const int margin = (picture.Width - 130) / 2;
    // The bars reach from column 20 to column 149, 130 pixels in all. Whatever width is left is
    // margin, the same on both sides, so the test does not fix its size.
    QVERIFY(margin > 0);
    QCOMPARE(picture.Height, 60 + 2 * margin);
    // Offsets are from the ink's left edge, column 20: 25 is column 45 in the white bar, 115 is
    // column 135 in the grey one, and 75 is column 95 in the gap. The grey bar's alpha is 128, so
    // white seen through it gives light of 128 and, inverted, 127.
    QCOMPARE(PixelAt(picture, margin + 25, margin + 20), uint8_t(0));           // white bar: black
    QCOMPARE(PixelAt(picture, margin + 115, margin + 20), uint8_t(255 - 128));  // half-seen: grey
    QCOMPARE(PixelAt(picture, margin + 75, margin + 20), uint8_t(255));         // between: white
    QCOMPARE(PixelAt(picture, 0, 0), uint8_t(255));                               // margin: white
}

void PictureSubtitlesTest::picturesAreScaledToWhatRecognitionReadsWell()
{
    HandMadeSubtitle made(100, 30, {0x00000000u, 0xffffffffu});
    made.Fill(10, 10, 40, 12, 1);
    // The bar of 40 by 12 is enlarged four times, to 160 by 48. The margin is worked out from the
    // height and then used to check the width, so both must have grown alike.
    const GreyPicture picture = OnePicture(made.subtitle);
    const int margin = (picture.Height - 48) / 2;
    QCOMPARE(picture.Width - 2 * margin, 160);
    QCOMPARE(PixelAt(picture, picture.Width / 2, picture.Height / 2), uint8_t(0));

    // Lines one pixel thin all over a large picture, as a damaged subtitle may declare: scaled
    // no further than a bound, not four times over.
    HandMadeSubtitle thin(2000, 1500, {0x00000000u, 0xffffffffu});
    // One row in three is drawn, 500 lines in all. Four times larger each way, the 2000 by 1500
    // picture would have 48 million pixels, against the 4.2 million allowed below.
    for (int y = 0; y < 1500; y += 3)
        thin.Fill(0, y, 2000, 1, 1);
    // The frame ends just where the rectangle does, 100 + 2000 by 400 + 1500, so nothing is cut
    // off.
    const GreyPicture bounded = OnePicture(thin.subtitle, {2100, 1900});
    QVERIFY(!bounded.Empty());
    QVERIFY2(double(bounded.Width) * bounded.Height <= 4.2e6,
             qPrintable(QString("%1 x %2").arg(bounded.Width).arg(bounded.Height)));

    // A picture of thousands of pixels each way, which recognition took minutes over: scaled
    // down to the same bound, its shape kept.
    HandMadeSubtitle huge(4000, 4000, {0x00000000u, 0xffffffffu});
    // 16 million pixels in, at most 4.2 million out, which for a square is about 2049 a side with
    // the margins. The frame of 4100 by 4400 again holds the rectangle exactly.
    huge.Fill(0, 0, 4000, 4000, 1);
    const GreyPicture down = OnePicture(huge.subtitle, {4100, 4400});
    QVERIFY(!down.Empty());
    QVERIFY2(double(down.Width) * down.Height <= 4.2e6,
             qPrintable(QString("%1 x %2").arg(down.Width).arg(down.Height)));
    QCOMPARE(down.Width, down.Height);
}

void PictureSubtitlesTest::rectangleIsCutToTheFrame_data()
{
    QTest::addColumn<int>("frameHeight");
    QTest::addColumn<int>("inkHeight");
    // The rectangle's rows are 400-499 of the frame, its bar's 410-489.
    QTest::newRow("frame unknown: all of it") << 0 << 80;
    QTest::newRow("frame larger: all of it") << 576 << 80;
    // Rows 410 to 469 of the bar are left, which is 60.
    QTest::newRow("frame ends in the bar") << 470 << 60;
    // A frame of 400 rows ends at row 399, just above the rectangle's first.
    QTest::newRow("frame ends above it: nothing") << 400 << 0;
}

void PictureSubtitlesTest::rectangleIsCutToTheFrame()
{
    QFETCH(int, frameHeight);
    QFETCH(int, inkHeight);
    HandMadeSubtitle made(200, 100, {0x00000000u, 0xffffffffu});
    made.Fill(20, 10, 150, 80, 1);
    // An unknown frame is given as 0 by 0, so the width is made 0 along with the height.
    const std::vector<GreyPicture> pictures =
        PicturesForRecognition(made.subtitle, {frameHeight ? 720 : 0, frameHeight});
    // Nothing left of the rectangle must give no picture at all, not an empty one.
    if (inkHeight == 0) {
        QVERIFY(pictures.empty());
        return;
    }
    QCOMPARE(pictures.size(), size_t(1));
    // The bar's 150 columns lie well inside the frame and are not cut, so the rest of the width is
    // margin. The height less the same margin is the ink left by the cut.
    const int margin = (pictures[0].Width - 150) / 2;
    QCOMPARE(pictures[0].Height - 2 * margin, inkHeight);
}

void PictureSubtitlesTest::clearEventGivesNoPicture()
{
    // A subtitle without rectangles is how a track clears the screen. Fully transparent pixels
    // must come to the same.
    AVSubtitle none{};
    QVERIFY(PicturesForRecognition(none, kFrame).empty());
    HandMadeSubtitle transparent(50, 20, {0x00ffffffu, 0x00ffffffu});
    transparent.Fill(0, 0, 50, 20, 1);
    QVERIFY(PicturesForRecognition(transparent.subtitle, kFrame).empty());
    // An index past the palette shows nothing rather than reading past it.
    HandMadeSubtitle pastPalette(50, 20, {0x00000000u, 0xffffffffu});
    // The palette has two colours, so index 7 lies outside it.
    pastPalette.Fill(0, 0, 50, 20, 7);
    QVERIFY(PicturesForRecognition(pastPalette.subtitle, kFrame).empty());
}

void PictureSubtitlesTest::filmLinesAreRecognisedAsTheirText_data()
{
    // The column holds the codec's name and, in one row, ", no palette" after it; the test takes
    // the two apart at the comma.
    QTest::addColumn<QString>("codec");
    QTest::addColumn<int>("letterHeight");
    QTest::newRow("DVD") << "dvdsub" << 26;
    QTest::newRow("DVD, small letters") << "dvdsub" << 18;
    QTest::newRow("DVB") << "dvbsub" << 26;
    QTest::newRow("DVD naming no palette") << "dvdsub, no palette" << 26;
}

void PictureSubtitlesTest::filmLinesAreRecognisedAsTheirText()
{
    QFETCH(QString, codec);
    QFETCH(int, letterHeight);
    TempFiles files;
    const auto lines = testsupport::SubRipLines(kCzechSubRip);
    // Guards the sample itself: were it split wrongly, film and expected text would be wrong alike
    // and could still agree.
    QCOMPARE(lines.size(), size_t(6));
    const std::string film = files.Path("film.mkv");
    const bool palette = !codec.endsWith(", no palette");
    QVERIFY(testsupport::WritePictureSubtitleFilm(
        film, lines, {codec.section(',', 0, 0).toStdString(), "cze", letterHeight, palette}));

    const auto reader = OpenFilm(film);
    QVERIFY(reader);
    // Makes sure the text below comes from recognition and not from a text track.
    QCOMPARE(reader->Tracks().at(reader->ChosenTrack()).Kind, films::TrackKind::Picture);
    const auto all = AllCues(*reader);
    std::vector<std::string> original, recognised;
    for (const auto& line : lines)
        original.push_back(Spoken(line));
    for (const auto& cue : all)
        recognised.push_back(cue.Text);
    // The counts are compared first because the loop below indexes both lists together.
    QVERIFY2(all.size() == lines.size(), Joined(recognised).c_str());
    for (size_t i = 0; i < all.size(); ++i)
        QCOMPARE(all[i].DueTime, lines[i].Start);
    // Recognition may misread a letter, so the text is held to a rate, at most 3 wrong characters
    // in 100, while the due times above must be exact. The whole film is measured as one text, so
    // one slip in a short line does not fail it.
    const double rate = testsupport::CharacterErrorRate(Joined(original), Joined(recognised));
    qInfo("character error rate %.2f %%: %s", rate * 100, Joined(recognised).c_str());
    QVERIFY2(rate <= 0.03, Joined(recognised).c_str());
}

void PictureSubtitlesTest::skipDropsTheLinesBeforeItAndLosesNoneAfter_data()
{
    QTest::addColumn<int>("readFirst");
    QTest::addColumn<int>("skipTo");
    // The lines are due at 1, 3, 5 ... 39 s; eight are read ahead.
    QTest::newRow("into what is read ahead") << 0 << 6'500;
    // The lines from 31 s on are left, five of them.
    QTest::newRow("past what is read ahead") << 0 << 30'000;
    // The lines at 1, 3 and 5 s are taken; the skip to 24 s then leaves those from 25 s on, eight
    // in all.
    QTest::newRow("after some were taken") << 3 << 24'000;
    // Five taken means up to 9 s. The skip to 2 s must not bring those lines back, so the next is
    // the one at 11 s.
    QTest::newRow("behind what was taken changes nothing") << 5 << 2'000;
}

void PictureSubtitlesTest::skipDropsTheLinesBeforeItAndLosesNoneAfter()
{
    QFETCH(int, readFirst);
    QFETCH(int, skipTo);
    TempFiles files;
    const auto lines = NumberedLines(20);
    const std::string film = files.Path("film.mkv");
    QVERIFY(testsupport::WritePictureSubtitleFilm(film, lines, {"dvdsub", "cze", 26}));
    const auto reader = OpenFilm(film);
    QVERIFY(reader);
    cues::TPendingCue cue;
    for (int i = 0; i < readFirst; ++i) {
        QVERIFY(reader->ReadCue(cue));
        QCOMPARE(cue.DueTime, lines[size_t(i)].Start);
    }
    reader->SkipTo(skipTo);
    std::vector<int32_t> expected;
    // Two conditions make up what is still to come: not taken yet, and due at the skip's time or
    // later. A line due exactly at that time is kept.
    for (size_t i = size_t(readFirst); i < lines.size(); ++i)
        if (lines[i].Start >= skipTo)
            expected.push_back(lines[i].Start);
    const auto rest = AllCues(*reader);
    QCOMPARE(DueTimes(rest), expected);
    // The text of the last line shows that pictures and times are still paired after the skip.
    QCOMPARE(QString::fromStdString(rest.back().Text), QString("Řádek číslo 20."));
}

// A picture that reads as nothing but such marks gives no cue, yet it must not be taken for the
// end of the track: the line at 7 s after the two of them is still given.
void PictureSubtitlesTest::lineOfNothingButEdgeMarksIsSkipped()
{
    TempFiles files;
    const std::vector<PictureLine> lines = {
        {1'000, 2'000, "Dobrý den."}, {3'000, 4'000, "_ ~ _"}, {5'000, 6'000, "~"},
        {7'000, 8'000, "Na shledanou."}};
    const std::string film = files.Path("film.mkv");
    QVERIFY(testsupport::WritePictureSubtitleFilm(film, lines, {"dvdsub", "cze", 26}));
    const auto reader = OpenFilm(film);
    QVERIFY(reader);
    QCOMPARE(DueTimes(AllCues(*reader)), (std::vector<int32_t>{1'000, 7'000}));
}

void PictureSubtitlesTest::skipDuringAReadingGivesEachCueOnce_data()
{
    // In the first two rows the skip leads back to the very cue being read, which must come once
    // and not twice. In the third that cue is due before the skip's time and must be dropped.
    QTest::addColumn<int>("skipTo");
    QTest::addColumn<std::vector<int32_t>>("due");
    // The cue being read as the skip comes is due at 6 s.
    QTest::newRow("to before the cue being read") << 5'000 << std::vector<int32_t>{6'000, 8'000, 10'000};
    QTest::newRow("to the cue being read") << 6'000 << std::vector<int32_t>{6'000, 8'000, 10'000};
    QTest::newRow("past the cue being read") << 7'000 << std::vector<int32_t>{8'000, 10'000};
}

void PictureSubtitlesTest::skipDuringAReadingGivesEachCueOnce()
{
    QFETCH(int, skipTo);
    QFETCH(std::vector<int32_t>, due);
    // A track read from a list, whose first reading waits until the test has skipped; a skip
    // lands on the first cue due at or after its time, as a seek on a key frame before it would.
    const std::vector<int32_t> track{6'000, 8'000, 10'000};
    // next, reading and skipped are shared between this thread and the one that reads ahead, and
    // mutex guards them.
    size_t next = 0;
    std::mutex mutex;
    std::condition_variable changed;
    bool reading = false, skipped = false;
    auto read = [&](cues::TPendingCue& cue) {
        std::unique_lock lock(mutex);
        // Holds up the first reading alone: it reports itself and sleeps until the test has
        // skipped. The wait releases the mutex, so seek can run meanwhile. Later readings find
        // reading set and go straight on.
        if (!reading) {
            reading = true;
            changed.notify_all();
            changed.wait(lock, [&] { return skipped; });
        }
        // The end of the track; a seek backwards makes cues available again.
        if (next == track.size())
            return false;
        cue.DueTime = track[next++];
        cue.Text = std::to_string(cue.DueTime);
        return true;
    };
    auto seek = [&](int32_t ms) {
        std::lock_guard lock(mutex);
        // 5000 and 6000 both lead to index 0, the cue at 6 s, and 7000 to index 1, the cue at 8 s.
        next = size_t(std::lower_bound(track.begin(), track.end(), ms) - track.begin());
    };
    // Declared after the state its two functions use, so it is destroyed before that state.
    ReadAhead ahead(read, seek);
    {
        // Without this wait the skip could come before the first reading has begun, and the case
        // would not be tested.
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return reading; });
    }
    // The reading is still held up here and released only below, so SkipTo has to return without
    // waiting for it; otherwise the test would hang.
    ahead.SkipTo(skipTo);
    {
        std::lock_guard lock(mutex);
        skipped = true;
    }
    changed.notify_all();
    std::vector<int32_t> given;
    cues::TPendingCue cue;
    while (ahead.ReadCue(cue))
        given.push_back(cue.DueTime);
    QCOMPARE(given, due);
}

// A region is its text and its left and top place in the frame. The regions of one subtitle make
// one cue, their texts joined by a space; one without text adds nothing.
void PictureSubtitlesTest::regionsAreReadApartOnTheFrameInReadingOrder_data()
{
    QTest::addColumn<Regions>("regions");
    QTest::addColumn<QString>("text");
    // Drawn on one picture as large as both, the first two took gigabytes and crashed Tesseract.
    QTest::newRow("a region at the far end of the range")
        << Regions{{"Dobrý den.", 40, 40}, {"", 65'000, 65'000}} << "Dobrý den.";
    QTest::newRow("a region far off the frame")
        << Regions{{"Dobrý den.", 40, 40}, {"", 15'984, 15'984}} << "Dobrý den.";
    // The line at row 420 stands above the one at 480 and is read first, whatever order they were
    // given in.
    QTest::newRow("two lines given the lower first")
        << Regions{{"Jak se máte?", 100, 480}, {"Dobrý den.", 100, 420}} << "Dobrý den. Jak se máte?";
    // The tops differ by 2 pixels, which still counts as one row, so the left place decides: 100
    // before 420. Sorting by the top alone gives the same here, but the row must not be read from
    // its right end.
    QTest::newRow("one row given its right end first")
        << Regions{{"Ano.", 420, 452}, {"Ne.", 100, 450}} << "Ne. Ano.";
}

void PictureSubtitlesTest::regionsAreReadApartOnTheFrameInReadingOrder()
{
    QFETCH(Regions, regions);
    QFETCH(QString, text);
    TempFiles files;
    const std::string film = files.Path("film.mkv");
    // One start time and one list of regions: the whole film is a single subtitle.
    QVERIFY(testsupport::WritePictureRegionsFilm(film, {1'000}, {regions}));
    const auto reader = OpenFilm(film);
    QVERIFY(reader);
    const auto all = AllCues(*reader);
    QCOMPARE(all.size(), size_t(1));
    QCOMPARE(all[0].DueTime, 1'000);
    QCOMPARE(QString::fromStdString(all[0].Text), text);
}

void PictureSubtitlesTest::textTrackIsChosenBeforeAPictureTrack()
{
    TempFiles files;
    const std::string pictures = files.Path("pictures.mkv");
    QVERIFY(testsupport::WritePictureSubtitleFilm(pictures, {{1'000, 2'000, "Obrázek."}}, {"dvdsub", "cze", 26}));
    // Due at 3 s, where the picture's line is due at 1 s, and with another text, so the cue read
    // shows which track it came from.
    const std::string text = files.Write("text.srt", "1\n00:00:03,000 --> 00:00:04,000\nText.\n");
    const std::string film = files.Path("film.mkv");
    // The picture track comes first and in the desktop's language: the text track is still read.
    QVERIFY(RunFfmpeg({"-i", QString::fromStdString(pictures), "-i", QString::fromStdString(text), "-map", "0",
                       "-map", "1", "-c", "copy", "-metadata:s:s:1", "language=eng", QString::fromStdString(film)}));
    const auto reader = OpenFilm(film);
    QVERIFY(reader);
    // Both tracks must have reached the film, or there would be no choice to test.
    QCOMPARE(reader->Tracks().size(), size_t(2));
    QCOMPARE(reader->Tracks().at(reader->ChosenTrack()).Kind, films::TrackKind::Text);
    const auto all = AllCues(*reader);
    QCOMPARE(all.size(), size_t(1));
    QCOMPARE(QString::fromStdString(all[0].Text), QString("Text."));
}

void PictureSubtitlesTest::cuesAreOnTheFilmsClock_data()
{
    QTest::addColumn<QString>("pictureFrom"); // seconds; empty: subtitles alone
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("codec");
    // A clock that started at the track's first packet would put the first cue at 0 instead of 107
    // s.
    QTest::newRow("subtitles alone") << "" << "mkv" << "copy";
    // A clock that started at the picture would give 102.8 s, which is 107 less 4.2.
    QTest::newRow("a picture starting late") << "4.2" << "mkv" << "copy";
    QTest::newRow("DivX subtitles in AVI") << "0" << "avi" << "xsub";
}

void PictureSubtitlesTest::cuesAreOnTheFilmsClock()
{
    QFETCH(QString, pictureFrom);
    QFETCH(QString, container);
    QFETCH(QString, codec);
    TempFiles files;
    const std::vector<PictureLine> lines = {{107'000, 108'500, "Dobrý den."}, {110'000, 111'000, "Na shledanou."}};
    const std::string track = files.Path("track.mkv");
    QVERIFY(testsupport::WritePictureSubtitleFilm(track, lines, {"dvdsub", "cze", 26}));
    std::string film = track;
    // Without a picture the track's own file is the film, and the columns for container and codec
    // are not used.
    if (!pictureFrom.isEmpty()) {
        film = files.Path("film." + container.toStdString());
        // -itsoffset shifts the input that follows it, here the picture; the subtitles are the
        // second input and keep their times.
        QVERIFY(RunFfmpeg(QStringList{"-itsoffset", pictureFrom} + TestPicture(3) +
                          QStringList{"-i", QString::fromStdString(track), "-map", "0", "-map", "1", "-c:v", "mpeg4",
                                      "-c:s", codec, QString::fromStdString(film)}));
    }
    const auto reader = OpenFilm(film);
    QVERIFY(reader);
    QCOMPARE(DueTimes(AllCues(*reader)), (std::vector<int32_t>{107'000, 110'000}));
}

void PictureSubtitlesTest::pictureSentAgainIsNoNewCue_data()
{
    QTest::addColumn<std::vector<PictureLine>>("lines");
    // due lists the cues expected. A picture equal to the one still shown adds none, but the same
    // words at 5 s, after the line ended at 3 s, are a new cue.
    QTest::addColumn<std::vector<int32_t>>("due");
    // A disc's fade sends the picture shown again in each step of its colours.
    QTest::newRow("sent again while shown")
        << std::vector<PictureLine>{{1'000, 3'000, "Dobrý den."}, {1'300, 3'000, "Dobrý den."},
                                    {1'600, 3'000, "Dobrý den."}, {5'000, 6'000, "Dobrý den."}}
        << std::vector<int32_t>{1'000, 5'000};
    // The third picture equals the first, but another was shown in between, so it counts as new:
    // it is the picture shown last that matters.
    QTest::newRow("another line while shown")
        << std::vector<PictureLine>{{1'000, 3'000, "Dobrý den."}, {1'300, 3'000, "Na shledanou."},
                                    {1'600, 3'000, "Dobrý den."}}
        << std::vector<int32_t>{1'000, 1'300, 1'600};
}

void PictureSubtitlesTest::pictureSentAgainIsNoNewCue()
{
    QFETCH(std::vector<PictureLine>, lines);
    QFETCH(std::vector<int32_t>, due);
    TempFiles files;
    const std::string film = files.Path("film.mkv");
    QVERIFY(testsupport::WritePictureSubtitleFilm(film, lines, {"dvdsub", "cze", 26}));
    const auto reader = OpenFilm(film);
    QVERIFY(reader);
    QCOMPARE(DueTimes(AllCues(*reader)), due);
}

void PictureSubtitlesTest::untaggedTrackIsReadInTheSoundsLanguage()
{
    // Both languages are needed for the choice between them to show in the text.
    if (!std::filesystem::exists(TrainedDataFolder() + "/ces.traineddata") ||
        !std::filesystem::exists(TrainedDataFolder() + "/eng.traineddata"))
        QSKIP("Czech and English trained data are not both installed");
    const ScopedDesktopLocale desktop("C");
    TempFiles files;
    const std::string line = "Příliš žluťoučký kůň úpěl ďábelské ódy.";
    const std::string track = files.Path("track.mkv");
    // The empty language leaves the track untagged; the sound is the one tagged Czech, when the
    // two are joined below.
    QVERIFY(testsupport::WritePictureSubtitleFilm(track, {{1'000, 3'000, line}}, {"dvdsub", "", 26}));
    const std::string film = files.Path("film.mkv");
    QVERIFY(RunFfmpeg(TestTone(4) + QStringList{"-i", QString::fromStdString(track), "-map", "0", "-map", "1",
                                                "-c:a", "flac", "-c:s", "copy", "-metadata:s:a:0", "language=cze",
                                                QString::fromStdString(film)}));
    const auto reader = OpenFilm(film);
    QVERIFY(reader);
    // Confirms that joining the files put no language on the track; with one, the test would prove
    // nothing about the sound's.
    QVERIFY(reader->Tracks().at(reader->ChosenTrack()).Language.empty());
    const auto all = AllCues(*reader);
    QCOMPARE(all.size(), size_t(1));
    // Read as English, the Czech letters lose their marks.
    QCOMPARE(QString::fromStdString(all[0].Text), QString::fromStdString(line));
}

void PictureSubtitlesTest::pictureSubtitleFilesAreReadAsAFilmsTrack_data()
{
    // The extension picks both the writer and the format; fadeSteps is used for the Blu-ray
    // stream.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("fadeSteps");
    QTest::newRow("a DVD's index and pictures") << "idx" << 0;
    QTest::newRow("a Blu-ray's stream") << "sup" << 0;
    // Each step of a fade is the picture shown sent again in other colours: no new line.
    QTest::newRow("a Blu-ray's stream with fades") << "sup" << 3;
}

void PictureSubtitlesTest::pictureSubtitleFilesAreReadAsAFilmsTrack()
{
    QFETCH(QString, kind);
    QFETCH(int, fadeSteps);
    // A Blu-ray's stream names no language: it is read in the desktop's.
    const ScopedDesktopLocale czech("cs_CZ.UTF-8");
    TempFiles files;
    // The second line is due at 1 min 4.5 s, so the minutes of a file's times count too.
    const std::vector<PictureLine> lines = {{1'000, 3'000, "Kde jsi byl včera večer?"},
                                            {64'500, 66'000, "Řekni mi pravdu, Šimone."}};
    // Named as neither a film nor subtitles of text: found by what the files hold.
    const std::string subtitles = files.Path("titulky." + kind.toStdString());
    // A DVD's subtitles are two files, the index and the pictures beside it under the same name,
    // and only the index is handed to ReadCues. A Blu-ray's are one.
    if (kind == "idx")
        QVERIFY(testsupport::WriteDvdSubtitleFiles(subtitles, files.Path("titulky.sub"), lines, {"dvdsub", "cs", 26}));
    else
        QVERIFY(testsupport::WriteBluRaySubtitleFile(subtitles, lines, fadeSteps));
    std::vector<std::string> warnings;
    // Warnings are collected, not ignored: sound files must be read without a single one.
    const auto read = render::ReadCues(subtitles, [&](const std::string& warning) { warnings.push_back(warning); });
    QVERIFY(warnings.empty());
    std::vector<int32_t> due;
    std::vector<std::string> texts, original;
    for (const auto& cue : read) {
        due.push_back(int32_t(cue.dueMs));
        texts.push_back(cue.text);
    }
    for (const auto& line : lines)
        original.push_back(line.Text);
    // With fades the list stays the same, two times, since the repeated pictures make no cues.
    QCOMPARE(due, (std::vector<int32_t>{1'000, 64'500}));
    QVERIFY2(testsupport::CharacterErrorRate(Joined(original), Joined(texts)) <= 0.03, Joined(texts).c_str());
}

void PictureSubtitlesTest::dvdIndexWithoutItsPicturesIsTheUsersError()
{
    TempFiles files;
    // With the extensions in capitals, the pictures have to be found as .SUB, and the error must
    // name that very path.
    const std::string index = files.Path("titulky.IDX");
    const std::string pictures = files.Path("titulky.SUB");
    QVERIFY(testsupport::WriteDvdSubtitleFiles(index, pictures, {{1'000, 2'000, "Ahoj."}}, {"dvdsub", "cs", 26}));
    // Read once while both files are there, which shows that the refusal below comes from the
    // removed pictures.
    QVERIFY(render::ReadCues(index, [](const std::string&) {}).size() == 1);
    QVERIFY(QFile::remove(QString::fromStdString(pictures)));
    QString refused;
    // If nothing is thrown, refused stays empty and the check at the end fails.
    try {
        render::ReadCues(index, [](const std::string&) {});
    } catch (const rtl::Exception& e) {
        refused = QString::fromStdString(e.Message());
    }
    QVERIFY2(refused.contains("chybí soubor s jejich obrázky " + QString::fromStdString(pictures)), qPrintable(refused));
}

// The reading can end in two ways, by opening another film in the same reader or by destroying the
// reader; neither may wait for the pictures still being recognised.
void PictureSubtitlesTest::endingTheReadingWaitsForNoRecognition_data()
{
    QTest::addColumn<bool>("openAnother");
    QTest::newRow("another film opened in the reader") << true;
    QTest::newRow("the reader given up, as the window does at another file and at its end") << false;
}

void PictureSubtitlesTest::endingTheReadingWaitsForNoRecognition()
{
    QFETCH(bool, openAnother);
    TempFiles files;
    const std::string slow = files.Path("slow.mkv"), beside = files.Path("beside.mkv");
    // Twelve pictures of dots against three: were the end to wait for the slow film, the other
    // would have its line recognised by then.
    QVERIFY(WriteDotsFilm(slow, 12));
    QVERIFY(WriteDotsFilm(beside, 3));
    // A text track, so its line needs no recognition.
    const QString another =
        MakeTestFilm(QFileInfo(QString::fromStdString(slow)).path(), "another.mkv", 2,
                     {{"srt", "1\n00:00:01,000 --> 00:00:02,000\nJiný film.\n", "cze", true}});
    QVERIFY2(!another.isEmpty(), "ffmpeg made no film");

    auto reader = OpenFilm(slow);
    QVERIFY(reader);
    // No cue yet means the slow film is still in its dots, so there is recognition going on that
    // the end could wait for.
    QVERIFY(!reader->NextCueInHand());
    // The same dots, a quarter of them, recognised beside it on a thread of their own: the clock
    // of this machine, however loaded. Waiting for the slow film's recognitions would outlast them.
    const auto clock = OpenFilm(beside);
    QVERIFY(clock);
    if (openAnother)
        reader = OpenFilm(another.toStdString(), std::move(reader));
    else
        reader.reset();
    // Asked straight after the end, with nothing in between that takes time: a cue in hand by now
    // means the three pictures of dots are done, so the end took too long.
    QVERIFY2(!clock->NextCueInHand(), "the end waited for the pictures being recognised");

    // The reader used again must give the new film's line, with nothing left over from the slow
    // one.
    if (openAnother) {
        cues::TPendingCue cue;
        QVERIFY(reader->ReadCue(cue));
        QCOMPARE(QString::fromStdString(cue.Text), QString("Jiný film."));
    }
}

void PictureSubtitlesTest::missingTrainedDataIsTheUsersError()
{
    TempFiles files;
    const std::string film = files.Path("film.mkv");
    QVERIFY(testsupport::WritePictureSubtitleFilm(film, {{1'000, 2'000, "Ahoj."}}, {"dvdsub", "cze", 26}));
    const QString folder = QFileInfo(QString::fromStdString(film)).path();
    // Tesseract's variable for the folder of its trained data, pointed at one that holds just the
    // film.
    qputenv("TESSDATA_PREFIX", folder.toUtf8());
    QString message;
    try {
        // The error has to come from opening: no cue is asked for, so the user learns of it at
        // once and not when the first line is due.
        OpenFilm(film);
    } catch (const rtl::Exception& error) {
        message = QString::fromStdString(error.Message());
    }
    // Removed before the message is checked, because a failed check returns at once and the tests
    // after it need the installed data.
    qunsetenv("TESSDATA_PREFIX");
    // The message must name the package that brings the Czech data.
    QVERIFY2(message.contains("tesseract-ocr-ces"), qPrintable(message));
}

void PictureSubtitlesTest::damagedTrainedDataIsTheUsersError()
{
    TempFiles files;
    // The file has the right name but no valid content, so finding it in the folder is not enough
    // and loading it has to fail.
    files.Write("ces.traineddata", std::string(4096, '\x5a'));
    const std::string folder =
        QFileInfo(QString::fromStdString(files.Path("ces.traineddata"))).path().toStdString();
    QVERIFY_THROWS_EXCEPTION(rtl::Exception, TextRecogniser(folder, "ces"));
    // This language has no file in the folder at all, and the constructor must throw for it just
    // the same.
    QVERIFY_THROWS_EXCEPTION(rtl::Exception, TextRecogniser(folder, "slk"));
}

QTEST_MAIN(PictureSubtitlesTest)
#include "tst_picture_subtitles.moc"
