// When the player's report of what it plays is another film, the same, or none yet.
#include "viewer/FilmChange.h"

#include <QtTest>

using viewer::FilmReport;
using win32::PlayedFilm;

// QTest keeps each cell by its metatype, so PlayedFilm and FilmReport are declared here at global
// scope, before the first addColumn or QFETCH that names them.
Q_DECLARE_METATYPE(PlayedFilm)
Q_DECLARE_METATYPE(FilmReport)

class FilmChangeRuleTest : public QObject {
    Q_OBJECT

private slots:
    void reportOfThePlayedFilm_data()
    {
        QTest::addColumn<PlayedFilm>("followed");
        QTest::addColumn<PlayedFilm>("now");
        QTest::addColumn<FilmReport>("report");
        // The fields are the player, the track id and the url, in that order. The rows below
        // change or blank them to show which difference decides.
        const PlayedFilm first{":1.7", "/io/mpv/tracklist/0", "file:///filmy/Díl%201.mkv"};
        QTest::newRow("the same film") << first << first << FilmReport::Same;
        QTest::newRow("nothing followed yet") << PlayedFilm{} << first << FilmReport::Same;
        QTest::newRow("no answer yet") << first << PlayedFilm{} << FilmReport::Same;
        QTest::newRow("the playlist's next entry")
            << first << PlayedFilm{":1.7", "/io/mpv/tracklist/1", "file:///filmy/Díl%202.mkv"} << FilmReport::Another;
        QTest::newRow("another track id, the url left out")
            << first << PlayedFilm{":1.7", "/io/mpv/tracklist/1", ""} << FilmReport::Another;
        // Equal ids prove nothing when both urls are known and differ.
        QTest::newRow("another url, the same track id (a player that numbers by place)")
            << first << PlayedFilm{":1.7", "/io/mpv/tracklist/0", "file:///filmy/Jiný.mkv"} << FilmReport::Another;
        // A field left out on one side is no difference, so the equal url decides. Two rows up the
        // url is left out instead, and the differing id gives Another.
        QTest::newRow("the track id left out, the same url")
            << first << PlayedFilm{":1.7", "", first.url} << FilmReport::Same;
        QTest::newRow("a track id where none was named")
            << PlayedFilm{":1.7", "", first.url} << first << FilmReport::Same;
        QTest::newRow("another player on the same file")
            << first << PlayedFilm{":1.9", first.trackId, first.url} << FilmReport::Another;
        // Between wins over the change of player, since the new one has named nothing to follow
        // yet.
        QTest::newRow("another player that names no film yet")
            << first << PlayedFilm{":1.9", "", ""} << FilmReport::Between;
        QTest::newRow("the player between two films") << first << PlayedFilm{":1.7", "", ""} << FilmReport::Between;
        // Between needs a film that was named before. Without one, an empty report changes
        // nothing.
        QTest::newRow("a player that never names its film")
            << PlayedFilm{":1.7", "", ""} << PlayedFilm{":1.7", "", ""} << FilmReport::Same;
        QTest::newRow("a nameless player's film named at last")
            << PlayedFilm{":1.7", "", ""} << first << FilmReport::Same;
    }

    void reportOfThePlayedFilm()
    {
        QFETCH(PlayedFilm, followed);
        QFETCH(PlayedFilm, now);
        QFETCH(FilmReport, report);
        // The order of arguments matters: from a named film to a nameless report is Between, the
        // reverse is Same.
        QCOMPARE(viewer::CompareFilm(followed, now), report);
    }
};

QTEST_GUILESS_MAIN(FilmChangeRuleTest)
#include "tst_film_change_rule.moc"
