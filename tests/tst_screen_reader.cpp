// The built program as a blind user meets it: read through the accessibility bus the way Orca
// reads it, and driven by the keyboard alone from the first key to the last, on real parts (a
// private bus, a PulseAudio null sink, Xvfb and mpv). The user selects the Czech voice, moves the
// three sliders, opens an empty file and hears of it in an alert, opens a real one,
// presses Start, silences a line with Ctrl, opens the manual with F1, reads the About box and
// ends the program from its menu. What the reader found and heard at each step is checked below.
//
// The reader is a Python script on libatspi rather than AT-SPI's D-Bus calls made from here:
// libatspi is what Orca itself reads through, so names, roles and relations are checked as the
// screen reader really gets them, including what libatspi adds or hides.
#include "support/doubles/RecordingManual.h"
#include "support/services/ScreenReader.h"
#include "support/TempFiles.h"
#include "support/TestMain.h"
#include "support/services/UserSession.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

using namespace std::chrono_literals;
using Clock = UserSession::Clock;

namespace {

constexpr int kFilmSeconds = 20;
const char kLongLine[] = "Potom p\xf8i\x9al pr\xf9vod\xe8\xed a dlouze n\xe1m vysv\xectloval, pro\xe8 vlak "
                         "stoj\xed a kdy asi pojede d\xe1l."; // Windows-1250
// An empty file is refused as one.
const QString kEmptyFileError = QStringLiteral("Soubor je prázdný.");
constexpr int kCtrlAfterOnsetMs = 1000;
constexpr auto kSilenceBound = 1000ms; // many times what the engine takes to fall silent

const QString kSliders[] = {QStringLiteral("Rychlost"), QStringLiteral("Výška"), QStringLiteral("Hlasitost")};

QString FocusedName(const QJsonArray& windows)
{
    return ScreenReader::Focused(windows).value("name").toString();
}

// Where the reader heard the first event of this kind, detail and role (and name, when given)
// in `heard`; -1 when it never did.
int HeardAt(const QJsonArray& heard, const QString& event, int detail, const QString& role, const QString& name = {})
{
    for (int i = 0; i < heard.size(); ++i) {
        const QJsonObject e = heard[i].toObject();
        if (e.value("event").toString() == event && e.value("detail").toInt() == detail &&
            e.value("role").toString() == role && (name.isNull() || e.value("name").toString() == name))
            return i;
    }
    return -1;
}

// What was heard after the first `count` events.
QJsonArray HeardSince(const QJsonArray& heard, qsizetype count)
{
    QJsonArray since;
    for (qsizetype i = count; i < heard.size(); ++i)
        since.append(heard[i]);
    return since;
}

// Where the reader first heard that the slider of this name changed its value; -1 when never.
int ValueHeardAt(const QJsonArray& heard, const QString& name)
{
    for (int i = 0; i < heard.size(); ++i) {
        const QJsonObject e = heard[i].toObject();
        if (e.value("event").toString() == QStringLiteral("object:property-change:accessible-value") &&
            e.value("name").toString() == name)
            return i;
    }
    return -1;
}

QString Lines(const QJsonArray& heard)
{
    QStringList lines;
    for (const QJsonValue& e : heard)
        lines << QString::fromUtf8(QJsonDocument(e.toObject()).toJson(QJsonDocument::Compact));
    return lines.join('\n');
}

const QString kFocused = QStringLiteral("object:state-changed:focused");

QStringList Strings(const QJsonValue& array)
{
    QStringList strings;
    for (const QJsonValue& value : array.toArray())
        strings << value.toString();
    return strings;
}

} // namespace

class ScreenReaderTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    RecordingManual manual_;
    UserSession session_;
    ScreenReader reader_;

    // What the reader found at each step of the session.
    QJsonArray atStart_;
    QJsonArray heardAtStart_; // the focus and showing events until the voice list's entry had the focus
    QJsonArray heardAfterStart_; // ... from Start until an announcement showed
    QJsonArray afterVoice_;
    struct SliderMove {
        QString key;
        double before = -1;
        double after = -1;
    };
    std::map<QString, SliderMove> moves_;
    QJsonArray heard_; // while the sliders moved
    QJsonArray errorBox_;
    QString focusAfterErrorBox_;
    QJsonArray aboutBox_;
    bool aboutBoxClosed_ = false;
    std::optional<UserSession::Sound> cutLine_;
    Clock::time_point ctrlBy_{};
    std::optional<int> exitCode_;

    QJsonArray Read() const { return reader_.Windows(session_.ProgramId()); }
    QJsonArray ReadOnce(const std::function<bool(const QJsonArray&)>& holds) const
    {
        return reader_.WaitFor(session_.ProgramId(), holds);
    }
    QJsonArray ReadOnceFocused(const QString& name) const
    {
        return ReadOnce([&](const QJsonArray& windows) { return FocusedName(windows) == name; });
    }

    // On the focused slider: the key, then the value once the reader sees it change.
    void MoveSlider(const QString& name, const QString& key)
    {
        QJsonArray windows = ReadOnceFocused(name);
        QVERIFY2(FocusedName(windows) == name, qPrintable("not on the slider " + name + ":\n" + ScreenReader::Describe(windows)));
        SliderMove& move = moves_[name];
        move.key = key;
        move.before = ScreenReader::Focused(windows).value("value").toDouble(-1);
        QVERIFY2(session_.PressKeys({key}), qPrintable(session_.Error()));
        windows = ReadOnce([&](const QJsonArray& w) {
            return ScreenReader::Focused(w).value("value").toDouble(move.before) != move.before;
        });
        move.after = ScreenReader::Focused(windows).value("value").toDouble(-1);
    }

private slots:
    void initTestCase()
    {
        const QString film = MpvPlayer::MakeFilm(folder_.path(), kFilmSeconds);
        QVERIFY2(!film.isEmpty(), "ffmpeg made no film");
        const QString empty = folder_.filePath(QStringLiteral("prazdne.txt"));
        const QString subtitles = folder_.filePath(QStringLiteral("titulky.txt"));
        QVERIFY(testsupport::WriteFile(empty, {}));
        QVERIFY(testsupport::WriteFile(subtitles, QByteArray("00:00:02:") + kLongLine)); // due 2 s into the film

        QVERIFY2(session_.Start(film), qPrintable(session_.Error()));
        QString error;
        QVERIFY2(reader_.Start(&error), qPrintable(error));
        // The program's folder holds the manual, as the installed program's does.
        QVERIFY2(session_.Launch(manual_.Folder()), qPrintable(session_.Error()));
        QVERIFY2(reader_.Listen(session_.ProgramId()), "the reader's events could not be listened to");
        QVERIFY2(session_.FocusMainWindow(), qPrintable(session_.Error()));
        atStart_ = ReadOnce([](const QJsonArray& w) { return ScreenReader::Find(w, "list", "Hlas").contains("children") &&
                                                             !ScreenReader::Focused(w).isEmpty(); });

        // What was heard is checked below.
        static_cast<void>(QTest::qWaitFor(
            [&] { return HeardAt(heardAtStart_ = reader_.Heard(), kFocused, 1, "list item") >= 0; }, 20000));

        // The voice, and the focus on the first slider.
        QVERIFY2(session_.SelectCzechVoice(), qPrintable(session_.Error()));
        afterVoice_ = ReadOnceFocused(kSliders[0]);

        // Each slider in turn, Tab to the next; the volume starts at its top, so it goes down.
        // The first with no screen reader said to run, the others with one.
        // Once the program tells the listener of a focus, it tells it of values too.
        const qsizetype beforeSliders = reader_.Heard().size();
        QVERIFY2(session_.PressKeys({QStringLiteral("Tab"), QStringLiteral("shift+Tab")}), qPrintable(session_.Error()));
        QVERIFY2(QTest::qWaitFor([&] { return HeardAt(HeardSince(reader_.Heard(), beforeSliders), kFocused, 1, "slider",
                                                      kSliders[0]) >= 0; },
                                 20000),
                 qPrintable(Lines(reader_.Heard())));
        MoveSlider(kSliders[0], QStringLiteral("Right"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(reader_.SayScreenReaderRuns(true, &error), qPrintable(error));
        QVERIFY2(session_.PressKeys({QStringLiteral("Tab")}), qPrintable(session_.Error()));
        MoveSlider(kSliders[1], QStringLiteral("Right"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(session_.PressKeys({QStringLiteral("Tab")}), qPrintable(session_.Error()));
        MoveSlider(kSliders[2], QStringLiteral("Left"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(session_.PressKeys({QStringLiteral("shift+Tab"), QStringLiteral("shift+Tab")}), qPrintable(session_.Error()));
        QCOMPARE(FocusedName(ReadOnceFocused(kSliders[0])), kSliders[0]);
        heard_ = HeardSince(reader_.Heard(), beforeSliders);

        // An empty file: the error box, read and closed with Enter.
        QVERIFY2(session_.OpenSubtitles(empty), qPrintable(session_.Error()));
        errorBox_ = ReadOnce([](const QJsonArray& w) {
            return !ScreenReader::Find(w, "alert").isEmpty() && FocusedName(w) == QStringLiteral("OK");
        });
        // Looked for once the reader has it: the file dialog's last windows, untitled and so
        // named after the program as the box is, are gone by then.
        const QString box = session_.WaitForWindow(QStringLiteral("Kavenor"));
        QVERIFY2(!box.isEmpty(), "no error box after an empty file");
        QVERIFY2(session_.PressKeys({QStringLiteral("Return")}, box), qPrintable(session_.Error()));
        QVERIFY2(session_.FocusMainWindow(), qPrintable(session_.Error()));
        focusAfterErrorBox_ = FocusedName(ReadOnce([](const QJsonArray& w) {
            return ScreenReader::Find(w, "alert").isEmpty() && !ScreenReader::Focused(w).isEmpty();
        }));

        // The real file, from where the focus went back, and Start.
        QVERIFY2(session_.ChooseSubtitles(subtitles), qPrintable(session_.Error()));
        QVERIFY2(session_.FocusMainWindow(), qPrintable(session_.Error()));
        QCOMPARE(FocusedName(ReadOnceFocused(QStringLiteral("Otevřít titulky"))), QStringLiteral("Otevřít titulky"));
        const qsizetype beforeStart = reader_.Heard().size();
        QVERIFY2(session_.PressStart(), qPrintable(session_.Error()));
        static_cast<void>(QTest::qWaitFor([&] {
            heardAfterStart_ = HeardSince(reader_.Heard(), beforeStart);
            return HeardAt(heardAfterStart_, "object:state-changed:showing", 1, "notification") >= 0;
        }, 20000));

        // Ctrl once the line has been heard for a while.
        for (int waited = 0; !(cutLine_ = session_.FirstSoundFrom(session_.LaunchedAt())) && waited < 30000; waited += 20)
            session_.Listen(20);
        QVERIFY2(cutLine_, "the subtitle line was never heard");
        session_.Listen(kCtrlAfterOnsetMs);
        Clock::time_point ctrlFrom;
        QVERIFY2(session_.PressCtrl(&ctrlFrom, &ctrlBy_), qPrintable(session_.Error()));
        session_.Listen(int(kSilenceBound.count()) + 1000);
        cutLine_ = session_.FirstSoundFrom(cutLine_->start);

        // F1, then the About box from the menu: Alt+N opens the menu, O chooses the item.
        QVERIFY2(session_.PressKeys({QStringLiteral("F1")}), qPrintable(session_.Error()));
        QVERIFY2(session_.PressKeys({QStringLiteral("alt+n")}), qPrintable(session_.Error()));
        QVERIFY2(!session_.WaitForWindow().isEmpty(), "the menu did not open on Alt+N");
        QVERIFY2(session_.PressKeysWhereFocused({QStringLiteral("o")}), qPrintable(session_.Error()));
        const QString about = session_.WaitForWindow(QStringLiteral("O programu"));
        QVERIFY2(!about.isEmpty(), "no About box after Alt+N, O");
        aboutBox_ = ReadOnceFocused(QStringLiteral("OK"));
        QVERIFY2(session_.PressKeys({QStringLiteral("Return")}, about), qPrintable(session_.Error()));
        const auto closed = [](const QJsonArray& w) {
            const QJsonObject box = ScreenReader::Find(w, "dialog", "O programu");
            return box.isEmpty() || !ScreenReader::Has(box, "showing");
        };
        aboutBoxClosed_ = closed(ReadOnce(closed));

        // The end: Alt+P opens the menu, K chooses "Konec".
        QVERIFY2(session_.PressKeys({QStringLiteral("alt+p")}), qPrintable(session_.Error()));
        QVERIFY2(!session_.WaitForWindow().isEmpty(), "the menu did not open on Alt+P");
        QVERIFY2(session_.PressKeysWhereFocused({QStringLiteral("k")}), qPrintable(session_.Error()));
        exitCode_ = session_.WaitForEnd();
    }

    void mainWindowIsAFrameNamedKavenor()
    {
        QVERIFY2(!atStart_.isEmpty(), "the reader found no window of the program");
        const QJsonObject window = atStart_.first().toObject();
        QCOMPARE(window.value("role").toString(), QStringLiteral("frame"));
        QCOMPARE(window.value("name").toString(), QStringLiteral("Kavenor"));
    }

    void voiceListIsNamedByItsLabel()
    {
        const QJsonObject list = ScreenReader::Find(atStart_, "list", "Hlas");
        QVERIFY2(!list.isEmpty(), qPrintable(ScreenReader::Describe(atStart_)));
        QCOMPARE(Strings(list.value("labelledBy")), QStringList{"Hlas"});
        QCOMPARE(Strings(ScreenReader::Find(atStart_, "label", "Hlas").value("labelFor")), QStringList{"Hlas"});
        // The reader is in the list, on the first voice, the Czech one on a Czech desktop.
        const QJsonObject focused = ScreenReader::Focused(atStart_);
        QCOMPARE(focused.value("role").toString(), QStringLiteral("list item"));
        QVERIFY(list.value("children").toArray().contains(focused));
        QCOMPARE(focused.value("name").toString(), QStringLiteral("Čeština"));
    }

    void voiceListIsHeardOnItsVoiceWhenItGetsTheFocus()
    {
        // The entry's focus after the list's own, which would otherwise be the last word.
        const int list = HeardAt(heardAtStart_, kFocused, 1, "list", "Hlas");
        const int entry = HeardAt(heardAtStart_, kFocused, 1, "list item", "Čeština");
        QVERIFY2(list >= 0 && entry > list, qPrintable(Lines(heardAtStart_)));
    }

    void startIsAnnounced()
    {
        QVERIFY2(HeardAt(heardAfterStart_, "object:state-changed:showing", 1, "notification", "Čtení titulků spuštěno") >= 0,
                 qPrintable(Lines(heardAfterStart_)));
    }

    void slidersAreNamedByTheirCaptionsAndTellTheirValues_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("step");
        for (const QString& name : kSliders)
            QTest::newRow(name.toUtf8()) << name << (name == kSliders[2] ? -1.0 : 1.0);
    }
    void slidersAreNamedByTheirCaptionsAndTellTheirValues()
    {
        QFETCH(QString, name);
        QFETCH(double, step);
        for (const QJsonArray& windows : {atStart_, afterVoice_}) {
            const QJsonObject slider = ScreenReader::Find(windows, "slider", name);
            QVERIFY2(!slider.isEmpty(), qPrintable(ScreenReader::Describe(windows)));
            QCOMPARE(Strings(slider.value("labelledBy")), QStringList{name});
            QVERIFY(slider.contains("value"));
            // Disabled until a voice is selected, and the reader says so.
            QCOMPARE(ScreenReader::Has(slider, "enabled"), windows == afterVoice_);
        }
        QCOMPARE(ScreenReader::Find(atStart_, "slider", name).value("value").toDouble(), 0.0);
        const SliderMove move = moves_[name];
        QCOMPARE(move.after, move.before + step);
    }

    // The program says a slider's new value in the voice being set; a screen reader that said it
    // too would talk over it. Without one running, the change is announced as any control's.
    void sliderChangesAreLeftToTheProgramsVoiceWhileAScreenReaderRuns()
    {
        const int firstValue = ValueHeardAt(heard_, kSliders[0]);
        QVERIFY2(firstValue >= 0, qPrintable(Lines(heard_)));
        // Heard from the same program after the screen reader was said to run: the focus moved.
        QVERIFY2(HeardAt(heard_, kFocused, 1, "slider", kSliders[2]) > firstValue, qPrintable(Lines(heard_)));
        QVERIFY2(ValueHeardAt(heard_, kSliders[1]) < 0, qPrintable(Lines(heard_)));
        QVERIFY2(ValueHeardAt(heard_, kSliders[2]) < 0, qPrintable(Lines(heard_)));
    }

    void buttonsAreReadByTheirCaptions_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("enabledAtStart");
        QTest::addColumn<bool>("enabledAfterVoice");
        QTest::newRow("Start") << "Start" << false << false;
        QTest::newRow("Otevřít titulky") << "Otevřít titulky" << false << true;
        QTest::newRow("Vyber hlas") << "Vyber hlas" << true << false;
    }
    void buttonsAreReadByTheirCaptions()
    {
        QFETCH(QString, caption);
        QFETCH(bool, enabledAtStart);
        QFETCH(bool, enabledAfterVoice);
        const QJsonObject button = ScreenReader::Find(atStart_, "push button", caption);
        QVERIFY2(!button.isEmpty(), qPrintable(ScreenReader::Describe(atStart_)));
        QCOMPARE(ScreenReader::Has(button, "enabled"), enabledAtStart);
        QCOMPARE(ScreenReader::Has(ScreenReader::Find(afterVoice_, "push button", caption), "enabled"), enabledAfterVoice);
    }

    void errorBoxIsAnAlertWhoseTextIsRead()
    {
        const QJsonObject alert = ScreenReader::Find(errorBox_, "alert");
        QVERIFY2(!alert.isEmpty(), qPrintable(ScreenReader::Describe(errorBox_)));
        QCOMPARE(alert.value("name").toString(), QStringLiteral("Kavenor"));
        QVERIFY2(!ScreenReader::Find(alert.value("children").toArray(), "label", kEmptyFileError).isEmpty(),
                 qPrintable(ScreenReader::Describe(errorBox_)));
        QCOMPARE(FocusedName(errorBox_), QStringLiteral("OK"));
        // Enter closed it and gave the focus back to the button that opened the file.
        QCOMPARE(focusAfterErrorBox_, QStringLiteral("Otevřít titulky"));
    }

    void ctrlSilencesTheLineBeingSaid()
    {
        QVERIFY2(cutLine_, "the subtitle line was not heard");
        QVERIFY2(cutLine_->end - ctrlBy_ < kSilenceBound,
                 qPrintable(QStringLiteral("speech went on %1 ms after Ctrl")
                                .arg(std::chrono::duration_cast<std::chrono::milliseconds>(cutLine_->end - ctrlBy_).count())));
    }

    void f1OpensTheManual()
    {
        QTRY_COMPARE_WITH_TIMEOUT(manual_.Openings(), 1, 10000);
    }

    void aboutBoxIsReadAndClosedByEnter()
    {
        const QJsonObject box = ScreenReader::Find(aboutBox_, "dialog", "O programu");
        QVERIFY2(!box.isEmpty(), qPrintable(ScreenReader::Describe(aboutBox_)));
        const QJsonArray inside = box.value("children").toArray();
        for (const char* text : {"Kavenor", "Verze 1.0"})
            QVERIFY2(!ScreenReader::Find(inside, "label", QString::fromUtf8(text)).isEmpty(), text);
        QCOMPARE(FocusedName(aboutBox_), QStringLiteral("OK"));
        QVERIFY(aboutBoxClosed_);
    }

    void konecEndsTheProgram()
    {
        QVERIFY2(exitCode_, "the program did not end after Alt+P, K");
        QCOMPARE(*exitCode_, 0);
    }
};

KAVENOR_TEST_MAIN_ON_PRIVATE_BUS(ScreenReaderTest)
#include "tst_screen_reader.moc"
