// The rules of films as tables: which file beside a film the dialog offers, which track is
// read, what an ASS line says aloud, which first bytes make a film, what of a picture's
// recognised text is put right and which trained data reads a track's pictures.
#include "common/FilmFormat.h"
#include "films/BesideFilm.h"
#include "media/films/CueText.h"
#include "media/films/FilmTracks.h"
#include "media/films/pictures/OcrCleanup.h"
#include "media/films/pictures/TrainedData.h"

#include <QtTest>

using films::FilmTrack;
using films::TrackKind;

// The track table passes whole vectors as cells, and QTest can store and fetch them only as a
// declared metatype.
Q_DECLARE_METATYPE(std::vector<FilmTrack>)

class FilmRulesTest : public QObject {
    Q_OBJECT

private slots:
    void fileBesideTheFilm_data()
    {
        QTest::addColumn<QStringList>("folder");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("offered"); // empty: none
        // Czech appears under three tags besides an untagged and an English file. The last entry
        // has the right tag but another film's name.
        const QStringList czechAndMore{"Film.mkv", "Film.srt", "Film.en.srt", "Film.cze.srt", "Film.cs.srt",
                                       "Film.czech.srt", "Jiný film.cs.srt"};
        // Film.cs.srt stands fifth in the list and still wins, so the rank of the tag decides and
        // not the folder's order.
        QTest::newRow("the desktop's two-letter tag first") << czechAndMore << "cs" << "Film.cs.srt";
        QTest::newRow("then the container's code")
            << QStringList{"Film.mkv", "Film.srt", "Film.czech.srt", "Film.cze.srt"} << "cs" << "Film.cze.srt";
        // The region in "cs-cz" does not hinder the match, nor does the tag's case, and the file
        // comes back in its own spelling.
        QTest::newRow("then the English name")
            << QStringList{"Film.mkv", "Film.srt", "Film.CZECH.srt"} << "cs-cz" << "Film.CZECH.srt";
        QTest::newRow("untagged before another language")
            << QStringList{"Film.mkv", "Film.en.srt", "Film.vtt"} << "cs" << "Film.vtt";
        QTest::newRow("another language when nothing else")
            << QStringList{"Film.mkv", "Film.en.srt"} << "cs" << "Film.en.srt";
        QTest::newRow("English desktop") << czechAndMore << "en" << "Film.en.srt";
        QTest::newRow("no desktop language: untagged") << czechAndMore << "" << "Film.srt";
        // The language is found although "forced" stands between it and the extension.
        QTest::newRow("a tag among others") << QStringList{"Film.mkv", "Film.srt", "Film.cs.forced.srt"} << "cs"
                                            << "Film.cs.forced.srt";
        QTest::newRow("files of the formats read count, other files do not")
            << QStringList{"Film.mkv", "Film.nfo", "Film.jpg", "Film.txt", "Film.cs.ass"} << "cs" << "Film.cs.ass";
        // Both files carry the same tag, so the extension alone decides, although the .sub is
        // listed first.
        QTest::newRow("a DVD's index, not its pictures")
            << QStringList{"Film.mkv", "Film.cs.sub", "Film.cs.idx"} << "cs" << "Film.cs.idx";
        // Sharing the first letters is not enough: "Film 2" and "Filmy" go on without a dot after
        // "Film", and "Fil" is shorter than the name.
        QTest::newRow("another film's files are not offered")
            << QStringList{"Film.mkv", "Film 2.cs.srt", "Filmy.srt", "Fil.srt"} << "cs" << "";
        // Only the last extension is cut from the film, leaving "Film.2024.1080p". Film.2024.srt
        // lacks the final part and so belongs to another film.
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
        // The first name in the folder column is taken as the film, so each row must begin with
        // it. It also stays in the list searched, as it would in a real folder.
        const auto beside = films::SubtitlesBesideFilm(names.front(), names, language.toStdString());
        // No offer becomes an empty string, which is how the table writes "none".
        QCOMPARE(QString::fromStdString(beside.value_or("")), offered);
    }

    void trackChosen_data()
    {
        QTest::addColumn<std::vector<FilmTrack>>("tracks");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("chosen"); // -1: none
        // The first field of a track is not what the table expects back: "chosen" is the position
        // in this vector, so 1 means the track numbered 3. Both "cze" and "ces" answer to "cs",
        // and the earlier one is taken.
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
        // The picture track has both the language and the default mark, yet the kind is filtered
        // first, which leaves the English text at 0.
        QTest::newRow("a picture track in the language does not count")
            << std::vector<FilmTrack>{{2, TrackKind::Text, "eng", false}, {3, TrackKind::Picture, "cze", true}}
            << "cs" << 0;
        // The last field marks a forced track. It outweighs the default mark, so the full track at
        // 1 is read.
        QTest::newRow("a full track over a forced one in the language, marked default")
            << std::vector<FilmTrack>{{2, TrackKind::Text, "cze", true, "", "", true}, {3, TrackKind::Text, "cze", false}}
            << "cs" << 1;
        // Skipped tracks still count towards the position: the picture track holds 0, so the only
        // text track is 1.
        QTest::newRow("a forced track when there is no other")
            << std::vector<FilmTrack>{{2, TrackKind::Picture, "eng", false}, {3, TrackKind::Text, "eng", false, "", "", true}}
            << "cs" << 1;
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
        // Positions start at 0, so -1 cannot be mistaken for a track.
        QCOMPARE(track ? int(*track) : -1, chosen);
    }

    void assLineSpoken_data()
    {
        QTest::addColumn<QString>("ass");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("overrides") << "{\\an8}{\\i1}Ahoj{\\i0} světe" << "Ahoj světe";
        QTest::newRow("line breaks") << "První\\Ndruhý\\ntřetí" << "První druhý třetí";
        QTest::newRow("hard space") << "Pan\\hNovák" << "Pan Novák";
        // Between \p1 and \p0 the text is drawing coordinates, which must not be read aloud.
        QTest::newRow("a drawing") << "{\\p1}m 0 0 l 100 0 100 100{\\p0}Text" << "Text";
        // \pos begins like \p but starts no drawing. The \p2 after it does, and with no \p0 to end
        // it everything up to the end of the line is dropped.
        QTest::newRow("a drawing to the end") << "Text{\\pos(1,2)\\p2}m 0 0 l 1 1" << "Text";
        // The break turns into a blank and merges with those around it, so a single one is left
        // between the words.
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
        // Three packets of 188 bytes with the sync byte 0x47 at 0, 188 and 376. The filler has no
        // such byte, so the spacing alone gives the format away.
        QByteArray ts(188 * 3, 'x');
        for (int i = 0; i < 3; ++i)
            ts[188 * i] = 0x47;
        // Here each packet has four bytes in front, so the sync bytes fall at 4, 196 and 388.
        QByteArray m2ts(192 * 3, 'x');
        for (int i = 0; i < 3; ++i)
            m2ts[192 * i + 4] = 0x47;
        // Sixteen bytes of error correction follow each 188, which puts the sync bytes at 0, 204
        // and 408.
        QByteArray dvb(204 * 3, 'x');
        for (int i = 0; i < 3; ++i)
            dvb[204 * i] = 0x47;
        QTest::newRow("Matroska") << QByteArray("\x1A\x45\xDF\xA3\x9F", 5) << true;
        // The length is given because a QByteArray made from a plain literal would end at the
        // first zero byte, here at once. The literal is split because the "f" of "ftyp" would
        // otherwise be read as part of the hex escape.
        QTest::newRow("MP4") << QByteArray("\0\0\0\x20" "ftypisom", 12) << true;
        QTest::newRow("QuickTime") << QByteArray("\0\0\0\x08" "wide", 8) << true;
        QTest::newRow("AVI") << QByteArray("RIFF\x10\0\0\0" "AVI LIST", 16) << true;
        // AVI and WAVE share the RIFF start, so only the four letters at offset 8 tell them apart.
        QTest::newRow("WAVE is no film") << QByteArray("RIFF\x10\0\0\0" "WAVEfmt ", 16) << false;
        QTest::newRow("MPEG-TS") << ts << true;
        QTest::newRow("M2TS") << m2ts << true;
        QTest::newRow("MPEG-TS with error correction") << dvb << true;
        // 0x47 is the letter G, so a text may well begin with a sync byte. One without others at
        // packet distance must not make a film.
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

    void pictureSubtitleFileRecognised_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("bluRay");
        QTest::addColumn<bool>("dvdIndex");
        // Two letters, two four-byte times, the segment type and a two-byte size make 13 bytes.
        // The first time, 0x00015F90, is 90000 ticks of the 90 kHz clock, or one second. The next
        // row shows that the letters alone are not enough.
        QTest::newRow("a PGS presentation segment")
            << QByteArray("PG\0\x01\x5f\x90\0\0\0\0\x16\0\x13", 13) << true << false;
        QTest::newRow("a text that starts with PG") << QByteArray("PG-13: nevhodné pro děti\n") << false << false;
        QTest::newRow("a VobSub index") << QByteArray("# VobSub index file, v7 (do not modify this line!)\n") << false
                                        << true;
        // The index's phrase counts only at the very start of the file.
        QTest::newRow("a timed line") << QByteArray("00:00:01:# VobSub index file\n") << false << false;
    }

    void pictureSubtitleFileRecognised()
    {
        QFETCH(QByteArray, head);
        QFETCH(bool, bluRay);
        QFETCH(bool, dvdIndex);
        const std::string_view bytes(head.constData(), size_t(head.size()));
        QCOMPARE(films::LooksLikeBluRaySubtitles(bytes), bluRay);
        QCOMPARE(films::LooksLikeDvdSubtitleIndex(bytes), dvdIndex);
        // This holds for all rows, so a picture subtitle file is never taken for a film as well.
        QVERIFY(!films::LooksLikeFilm(bytes));
    }

    void cleanupPutsRightOnlyWhatIsUnambiguous_data()
    {
        QTest::addColumn<QString>("recognised");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("lines joined by a space") << "Kde jsi byl\nvčera večer?\n" << "Kde jsi byl včera večer?";
        QTest::newRow("blanks collapsed and trimmed") << "  Ahoj   Petře  \n\n" << "Ahoj Petře";
        QTest::newRow("fi ligature") << "To je ﬁlm o ﬂétně" << "To je film o flétně";
        QTest::newRow("ffi ligature") << "oﬃce" << "office";
        // A small l among capitals is read as I: both the one after "N" and the one before "M" are
        // put right.
        QTest::newRow("small l in capitals") << "NlKDY SE NEVRÁTlM!" << "NIKDY SE NEVRÁTIM!";
        QTest::newRow("bar in capitals") << "P|VO" << "PIVO";
        QTest::newRow("capital I inside small letters") << "mIuvit a cIověk" << "mluvit a clověk";
        QTest::newRow("capital I first stays") << "Ivan a I" << "Ivan a I";
        QTest::newRow("l in a short word stays") << "lo a Il" << "lo a Il";
        QTest::newRow("mixed word left alone") << "McIntosh ŠlDlO" << "McIntosh ŠIDIO";
        QTest::newRow("edge bars and underscores") << "| Ahoj, Petře. _\n~ Ano. |" << "Ahoj, Petře. Ano.";
        QTest::newRow("bar glued to the line's ends") << "|Ahoj.|" << "Ahoj.";
        // What follows the bar decides: before a small letter it was the word I, while before a
        // capital, as in "| Ahoj" above, it is dropped as a stray mark.
        QTest::newRow("a line's capital I given as a bar") << "| feared it.\n| když ne" << "I feared it. I když ne";
        QTest::newRow("a bar glued to a small letter is I") << "|t's so.\n|'m" << "It's so. I'm";
        QTest::newRow("a bar inside a line is silent") << "Ahoj | Petře ¦ ne|" << "Ahoj Petře ne";
        QTest::newRow("stray quote and comma at an edge") << "' Ahoj ,\n" << "Ahoj";
        // Dashes and, in the next row, ellipses carry meaning at a line's edge, so they are not
        // among the marks stripped there.
        QTest::newRow("dialogue dashes kept") << "- Kdo je to?\n- Já." << "- Kdo je to? - Já.";
        QTest::newRow("ellipsis kept at both ends") << "... a pak …" << "... a pak …";
        QTest::newRow("punctuation inside a line kept") << "Ne, ne: ano." << "Ne, ne: ano.";
        // Lines left empty add no blank of their own, so the result is truly empty.
        QTest::newRow("nothing but edge marks") << "| _\n~ '\n" << "";
        QTest::newRow("nothing at all") << "\n \n" << "";
    }

    void cleanupPutsRightOnlyWhatIsUnambiguous()
    {
        QFETCH(QString, recognised);
        QFETCH(QString, cleaned);
        QCOMPARE(QString::fromStdString(films::pictures::CleanedOcrText(recognised.toStdString())), cleaned);
    }

    void trainedDataIsTheClosestInstalled_data()
    {
        QTest::addColumn<QString>("track");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("chosen");
        const QStringList usual{"ces", "eng", "slk"};
        QTest::newRow("ISO 639-2/B") << "cze" << usual << "en_GB.UTF-8" << "ces";
        // The track's own language goes before the desktop's, which would give "ces" here.
        QTest::newRow("ISO 639-2/T") << "slk" << usual << "cs_CZ.UTF-8" << "slk";
        QTest::newRow("ISO 639-1 and case") << "EN" << usual << "cs_CZ.UTF-8" << "eng";
        QTest::newRow("Slovak B form") << "slo" << usual << "" << "slk";
        QTest::newRow("German B form") << "ger" << QStringList{"deu", "eng"} << "" << "deu";
        // A closely related language is tried before the desktop's, so Czech wins although English
        // is installed and is the desktop's.
        QTest::newRow("Slovak missing: Czech") << "slo" << QStringList{"ces", "eng"} << "en_US" << "ces";
        // "ces" is listed first, yet "slk" is chosen: the order of relatives is fixed for the
        // track's language and not taken from the installed list.
        QTest::newRow("Polish missing: Slovak before Czech")
            << "pol" << QStringList{"ces", "eng", "slk"} << "en_US" << "slk";
        QTest::newRow("French missing: the desktop's") << "fre" << usual << "cs_CZ.UTF-8" << "ces";
        QTest::newRow("untagged: the desktop's") << "" << usual << "sk_SK.UTF-8" << "slk";
        // With neither a known track language nor a desktop one, English is preferred to "ces",
        // which is first in the list.
        QTest::newRow("unknown tag, C desktop: English") << "und" << usual << "" << "eng";
        // French, Czech and English are all absent, so the first name installed is the last
        // resort.
        QTest::newRow("nothing fits: the first installed") << "fre" << QStringList{"deu", "ita"} << "cs" << "deu";
        QTest::newRow("nothing installed") << "cze" << QStringList{} << "cs_CZ.UTF-8" << "";
        // "chi" has no data of exactly that name, and "chi_sim" must be found for it before
        // English is fallen back on.
        QTest::newRow("data named apart from its code") << "chi" << QStringList{"chi_sim", "eng"} << "" << "chi_sim";
    }

    void trainedDataIsTheClosestInstalled()
    {
        QFETCH(QString, track);
        QFETCH(QStringList, installed);
        QFETCH(QString, desktop);
        QFETCH(QString, chosen);
        std::vector<std::string> names;
        for (const QString& name : installed)
            names.push_back(name.toStdString());
        QCOMPARE(QString::fromStdString(
                     films::pictures::ClosestTrainedData(track.toStdString(), names, desktop.toStdString())),
                 chosen);
    }
};

QTEST_GUILESS_MAIN(FilmRulesTest)
#include "tst_film_rules.moc"
