// The rules of films as tables: which file beside a film the dialog offers, which track is
// read, what an ASS line says aloud, and which first bytes make a film.
#include "common/FilmFormat.h"
#include "films/BesideFilm.h"
#include "media/films/CueText.h"
#include "media/films/FilmTracks.h"

#include <QtTest>

using films::FilmTrack;
using films::TrackKind;

Q_DECLARE_METATYPE(std::vector<FilmTrack>)

class FilmRulesTest : public QObject {
    Q_OBJECT

private slots:
    void fileBesideTheFilm_data()
    {
        QTest::addColumn<QStringList>("folder");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("offered"); // empty: none
        const QStringList czechAndMore{"Film.mkv", "Film.srt", "Film.en.srt", "Film.cze.srt", "Film.cs.srt",
                                       "Film.czech.srt", "Jiný film.cs.srt"};
        QTest::newRow("the desktop's two-letter tag first") << czechAndMore << "cs" << "Film.cs.srt";
        QTest::newRow("then the container's code")
            << QStringList{"Film.mkv", "Film.srt", "Film.czech.srt", "Film.cze.srt"} << "cs" << "Film.cze.srt";
        QTest::newRow("then the English name")
            << QStringList{"Film.mkv", "Film.srt", "Film.CZECH.srt"} << "cs-cz" << "Film.CZECH.srt";
        QTest::newRow("untagged before another language")
            << QStringList{"Film.mkv", "Film.en.srt", "Film.vtt"} << "cs" << "Film.vtt";
        QTest::newRow("another language when nothing else")
            << QStringList{"Film.mkv", "Film.en.srt"} << "cs" << "Film.en.srt";
        QTest::newRow("English desktop") << czechAndMore << "en" << "Film.en.srt";
        QTest::newRow("no desktop language: untagged") << czechAndMore << "" << "Film.srt";
        QTest::newRow("a tag among others") << QStringList{"Film.mkv", "Film.srt", "Film.cs.forced.srt"} << "cs"
                                            << "Film.cs.forced.srt";
        QTest::newRow("timed lines and WebVTT count, other files do not")
            << QStringList{"Film.mkv", "Film.nfo", "Film.cs.sub", "Film.jpg", "Film.txt"} << "cs" << "Film.txt";
        QTest::newRow("another film's files are not offered")
            << QStringList{"Film.mkv", "Film 2.cs.srt", "Filmy.srt", "Fil.srt"} << "cs" << "";
        QTest::newRow("the film's name with dots in it")
            << QStringList{"Film.2024.1080p.mkv", "Film.2024.1080p.cs.srt", "Film.2024.srt"} << "cs"
            << "Film.2024.1080p.cs.srt";
        QTest::newRow("an empty folder") << QStringList{"Film.mkv"} << "cs" << "";
    }

    void fileBesideTheFilm()
    {
        QFETCH(QStringList, folder);
        QFETCH(QString, language);
        QFETCH(QString, offered);
        std::vector<std::string> names;
        for (const QString& name : folder)
            names.push_back(name.toStdString());
        const auto beside = films::SubtitlesBesideFilm(names.front(), names, language.toStdString());
        QCOMPARE(QString::fromStdString(beside.value_or("")), offered);
    }

    void trackChosen_data()
    {
        QTest::addColumn<std::vector<FilmTrack>>("tracks");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("chosen"); // -1: none
        const std::vector<FilmTrack> three{{2, TrackKind::Text, "eng", true},
                                           {3, TrackKind::Text, "cze", false},
                                           {4, TrackKind::Text, "ces", false}};
        QTest::newRow("the desktop's language over the default") << three << "cs" << 1;
        QTest::newRow("the default when the language has none") << three << "de" << 0;
        QTest::newRow("the first when none is default")
            << std::vector<FilmTrack>{{2, TrackKind::Text, "eng", false}, {3, TrackKind::Text, "", false}}
            << "de" << 0;
        QTest::newRow("the later default over the first")
            << std::vector<FilmTrack>{{2, TrackKind::Text, "", false}, {3, TrackKind::Text, "", true}} << "cs" << 1;
        QTest::newRow("a picture track in the language does not count")
            << std::vector<FilmTrack>{{2, TrackKind::Text, "eng", false}, {3, TrackKind::Picture, "cze", true}}
            << "cs" << 0;
        QTest::newRow("pictures only: no text track")
            << std::vector<FilmTrack>{{3, TrackKind::Picture, "cze", true}} << "cs" << -1;
        QTest::newRow("no tracks") << std::vector<FilmTrack>{} << "cs" << -1;
    }

    void trackChosen()
    {
        QFETCH(std::vector<FilmTrack>, tracks);
        QFETCH(QString, language);
        QFETCH(int, chosen);
        const auto track = films::ChooseTrack(tracks, TrackKind::Text, language.toStdString());
        QCOMPARE(track ? int(*track) : -1, chosen);
    }

    void assLineSpoken_data()
    {
        QTest::addColumn<QString>("ass");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("overrides") << "{\\an8}{\\i1}Ahoj{\\i0} světe" << "Ahoj světe";
        QTest::newRow("line breaks") << "První\\Ndruhý\\ntřetí" << "První druhý třetí";
        QTest::newRow("hard space") << "Pan\\hNovák" << "Pan Novák";
        QTest::newRow("a drawing") << "{\\p1}m 0 0 l 100 0 100 100{\\p0}Text" << "Text";
        QTest::newRow("a drawing to the end") << "Text{\\pos(1,2)\\p2}m 0 0 l 1 1" << "Text";
        QTest::newRow("blanks made one, trimmed") << "  a \\N  b  " << "a b";
        QTest::newRow("an unclosed brace is text") << "3 { 4" << "3 { 4";
        QTest::newRow("only overrides") << "{\\fad(200,200)}" << "";
    }

    void assLineSpoken()
    {
        QFETCH(QString, ass);
        QFETCH(QString, spoken);
        QCOMPARE(QString::fromStdString(films::PlainAssText(ass.toStdString())), spoken);
    }

    void filmRecognised_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("film");
        QByteArray ts(188 * 3, 'x');
        for (int i = 0; i < 3; ++i)
            ts[188 * i] = 0x47;
        QByteArray m2ts(192 * 3, 'x');
        for (int i = 0; i < 3; ++i)
            m2ts[192 * i + 4] = 0x47;
        QTest::newRow("Matroska") << QByteArray("\x1A\x45\xDF\xA3\x9F", 5) << true;
        QTest::newRow("MP4") << QByteArray("\0\0\0\x20" "ftypisom", 12) << true;
        QTest::newRow("QuickTime") << QByteArray("\0\0\0\x08" "wide", 8) << true;
        QTest::newRow("AVI") << QByteArray("RIFF\x10\0\0\0" "AVI LIST", 16) << true;
        QTest::newRow("WAVE is no film") << QByteArray("RIFF\x10\0\0\0" "WAVEfmt ", 16) << false;
        QTest::newRow("MPEG-TS") << ts << true;
        QTest::newRow("M2TS") << m2ts << true;
        QTest::newRow("one G") << QByteArray("G0:00:01:Ahoj\n") << false;
        QTest::newRow("SubRip") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\n") << false;
        QTest::newRow("timed lines") << QByteArray("00:00:01:Ahoj\n") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void filmRecognised()
    {
        QFETCH(QByteArray, head);
        QFETCH(bool, film);
        QCOMPARE(films::LooksLikeFilm(std::string_view(head.constData(), size_t(head.size()))), film);
    }
};

QTEST_GUILESS_MAIN(FilmRulesTest)
#include "tst_film_rules.moc"
