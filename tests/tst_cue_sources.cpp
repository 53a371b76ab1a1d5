// Cue sources as the cue reader finds them: by a file's first bytes, in a registry that a new
// kind of input joins without the reader knowing of it.
#include "cues/CueReader.h"
#include "cues/CueSource.h"
#include "support/TempFiles.h"

#include <QtTest>

#include <vector>

namespace {

const std::string kTestCues = "test cues";

QString Name(std::string_view name)
{
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// A format of the test's own: a "TEST-CUES" line, then one "due text" line per cue.
class TestCueSource final : public cues::CueSource {
public:
    // Reads the "TEST-CUES" line away, so that the first ReadCue meets a cue. Both arguments are
    // kept as references and must outlive the source; the skips belong to the test object, which
    // can look at them afterwards.
    TestCueSource(cues::SubtitleFile& file, std::vector<int32_t>& skips) : file_(file), skips_(skips)
    {
        file_.ReadLine();
    }

    bool ReadCue(cues::TPendingCue& cue) override
    {
        if (file_.Eof())
            return false;
        const std::string line = file_.ReadLine();
        // Only the first space divides the line, so the text may hold more of them: "1000 Ahoj"
        // gives 1000 and "Ahoj".
        const size_t space = line.find(' ');
        cue = {std::stoi(line.substr(0, space)), line.substr(space + 1)};
        return true;
    }

    // Notes the time asked for and leaves the file where it is, so the test sees the very value
    // that reached the source.
    void SkipTo(int32_t ms) override { skips_.push_back(ms); }

private:
    cues::SubtitleFile& file_;
    std::vector<int32_t>& skips_;
};

} // namespace

class CueSourcesTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and each data row, and cleanup after it, so
    // every run starts with no noted skips and its own registration.
    void init()
    {
        skips_.clear();
        // The first function decides by the file's head, the second makes the source. The second
        // holds this test object's address, so the registration must not outlast the object;
        // cleanup removes it under the same name.
        cues::RegisterCueSource({kTestCues,
            [](std::string_view head, const std::string&) { return head.starts_with("TEST-CUES\n"); },
            [this](cues::SubtitleFile& file, const std::string&) -> std::unique_ptr<cues::CueSource> {
                return std::make_unique<TestCueSource>(file, skips_);
            }});
    }

    void cleanup() { cues::UnregisterCueSource(kTestCues); }

    void registeredSourceIsOpenedByFirstBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("read");
        // Named as a timed-line file, read as what its first bytes say.
        QTest::newRow("registered format") << QByteArray("TEST-CUES\n1000 Ahoj\n2500 Nazdar\n")
                                           << Name(kTestCues)
                                           << QStringList{"1000|Ahoj", "2500|Nazdar"};
        // The marker stands in the second cue's text here. The registered format asks for it at
        // the very start, so the file stays one of timed lines.
        QTest::newRow("timed lines beside it")
            << QByteArray("00:00:01:Ahoj\n00:00:02:TEST-CUES\n") << Name(cues::kTimedLines)
            << QStringList{"1000|Ahoj", "2000|TEST-CUES"};
        QTest::newRow("SubRip beside it") << QByteArray("1\n00:00:01,000 --> 00:00:02,000\nAhoj\n")
                                          << Name(cues::kSubRip) << QStringList{"1000|Ahoj"};
    }

    void registeredSourceIsOpenedByFirstBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, source);
        QFETCH(QStringList, read);
        cues::CueReader reader;
        // Every row is written under the same .txt name, so the name cannot be what tells the
        // formats apart.
        reader.Open(files_.Write("titulky.txt", bytes.toStdString()));
        QCOMPARE(Name(reader.SourceName()), source);
        QStringList cues;
        // ReadCue fetches the first cue and ReadNextCue those after it; each is parsed before its
        // time and text are taken, giving entries such as "1000|Ahoj".
        for (bool more = reader.ReadCue(); more; more = reader.ReadNextCue()) {
            reader.ParseCue();
            cues << QString::number(reader.Cue().DueTime) + '|' + QString::fromStdString(reader.Cue().Text);
        }
        QCOMPARE(cues, read);
    }

    void skipReachesTheRegisteredSource()
    {
        cues::CueReader reader;
        reader.Open(files_.Write("titulky.txt", "TEST-CUES\n1000 Ahoj\n"));
        reader.SkipCuesBefore(5000);
        // Comparing the whole list checks that the source was asked exactly once, with the 5000
        // unchanged, though the file's only cue is due at 1000.
        QCOMPARE(skips_, std::vector<int32_t>{5000});
    }

private:
    TempFiles files_;
    std::vector<int32_t> skips_;
};

QTEST_GUILESS_MAIN(CueSourcesTest)
#include "tst_cue_sources.moc"
