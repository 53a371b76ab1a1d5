// The cue timing's handlers on the real main window, against a scripted player window and a
// speaking object that records what it is given.
#include "player/PlayerLink.h"
#include "player/bsp.h"
#include "speech/TTSVar.h"
#include "support/CueWindowTest.h"
#include "support/FileDialogAnswer.h"
#include "support/TestMain.h"
#include "ui/Unit1.h"

#include <QMessageBox>
#include <QtTest>

#include <memory>
#include <utility>

using ui::PendingCue;
using Texts = std::vector<std::string>;

// Each test writes or names a cue file, opens it through the window and then drives the form by
// hand: the scripted player's position, status or refusal to answer is set first, then Start() or
// Tick() is called. What follows is read from PendingCue, the one cue waiting to be spoken, from
// the timer's state, the player's counters, the recorded speech and errors_. PendingCue is shared
// program state that outlives a call, so the order of opens, starts and ticks within a test
// decides what is expected.
class CueTimingTest : public CueWindowTest {
    Q_OBJECT

private slots:

    void openMakesTheFirstLinePending();
    // Qt Test takes a slot ending in _data as the row source of the slot of the same name and
    // doesn't run it as a test; the two names must stay in step.
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void failedOpenKeepsTheCueAndEndsAfterIt();
    void firstLineThatFailsLeavesStartDisabled();

    void startWhilePlayingOnlyBringsThePlayerToFront();
    void startCatchesUpSilently_data();
    void startCatchesUpSilently();
    void startStopsBeforePlayOnABadLine();
    void unansweredStartSkipsNothingAndIsToldOnce_data();
    void unansweredStartSkipsNothingAndIsToldOnce();
    void ticksAndASecondPressDuringStartsWaitDoNothing();
    void pressDuringATicksWaitIsCarriedOut();

    void tickSpeaksOneDueCue();
    void overdueCuesComeOnePerTickInFileOrder();
    void soughtBackwardWaitsForTheCue();
    void endOfFileStopsTheTimer_data();
    void endOfFileStopsTheTimer();
    void refusedTextStaysPendingAndIsReportedOnce();
    void tickWithoutAnAnswerSpeaksNothingAndSaysNothing();
    void failedReadAtTheTickStopsTheTimerAndIsReportedOnce();
    void subRipBlocksAreSpokenAndABadOneToldOnce();
    void blockFileWithNoCueLeavesStartDisabled();
    void microDvdWithoutItsFrameRateIsToldOnceAndSpoken();

    void errorBoxDoesNotStopTheTimerNorStack();

private:
    void Open(const std::string& bytes) { OpenFile(files_->Write("cues.txt", bytes)); }
    // The texts come without the closing zero byte that is handed to the voice;
    // tickSpeaksOneDueCue looks at the raw bytes instead.
    Texts Spoken() const { return voice_->Texts(); }
};

// Opening reads just far enough to have one cue, 00:00:05 becoming 5000 ms. It neither asks the
// player for its position nor starts the timer; both are left to Start.
void CueTimingTest::openMakesTheFirstLinePending()
{
    Open("00:00:05:Ahoj\n00:00:07:Nazdar\n");
    QCOMPARE(errors_, QStringList());
    QCOMPARE(PendingCue.DueTime, 5000);
    QCOMPARE(PendingCue.Text, std::string("Ahoj"));
    QVERIFY(form_->Button1->isEnabled());
    QVERIFY(!form_->Timer->Enabled());
    QCOMPARE(player_->positionQueries, 0);
}

void CueTimingTest::cancelChangesNothing_data()
{
    QTest::addColumn<bool>("timerOn");
    QTest::newRow("timer off") << false;
    QTest::newRow("timer running") << true;
}

void CueTimingTest::cancelChangesNothing()
{
    QFETCH(bool, timerOn);
    Open("00:00:05:Ahoj\n");
    player_->position = -1000000; // nothing falls due while the dialog is open
    form_->Timer->SetEnabled(timerOn);

    AnswerFileDialog([](QFileDialog& d) { d.reject(); });
    vcl::Application->Guard([this] { form_->Button2Click(); });

    QCOMPARE(errors_, QStringList());
    QCOMPARE(PendingCue.DueTime, 5000);
    QCOMPARE(PendingCue.Text, std::string("Ahoj"));
    QVERIFY(form_->Button1->isEnabled());
    QCOMPARE(form_->Timer->Enabled(), timerOn);
    QVERIFY(Spoken().empty());
}

void CueTimingTest::failedOpenKeepsTheCueAndEndsAfterIt()
{
    Open("00:00:05:Ahoj\n00:00:07:Nazdar\n");
    // The timer is switched on directly, as Start would also bring the player forward and send
    // Play, and the play count is expected to be 0 at the end.
    form_->Timer->SetEnabled(true);

    OpenFile(files_->Path("missing.txt"));
    QCOMPARE(errors_, QStringList{"File not found"});
    QCOMPARE(PendingCue.DueTime, 5000);
    QCOMPARE(PendingCue.Text, std::string("Ahoj"));
    QVERIFY(form_->Timer->Enabled());

    // The pending cue is still spoken; there is no file to read on from, so the timer stops
    // rather than failing at every tick.
    player_->position = 5000;
    Tick();
    // 5000 equals the due time, so the cue is due. "Nazdar" is never reached, because the failed
    // open has already given up the first file.
    QCOMPARE(Spoken(), Texts{"Ahoj"});
    QCOMPARE(errors_, QStringList{"File not found"});
    QVERIFY(!form_->Timer->Enabled());

    // Start now reads past the missing file's end.
    player_->position = 6000;
    // With the film at 6000, catching up needs another line. The read error ends Start before it
    // sends Play, hence the count of 0.
    Start();
    QCOMPARE(errors_.last(), QString("I/O error 104"));
    QCOMPARE(player_->playCommands, 0);
}

void CueTimingTest::firstLineThatFailsLeavesStartDisabled()
{
    // The hours are taken from the first two characters, here "1:", so a one-digit hour fails to
    // parse. The whole line is nevertheless left as the pending text, which is why the disabled
    // button matters.
    Open("1:02:03:Ahoj\n00:00:07:Nazdar\n");
    QCOMPARE(errors_, QStringList{"'1:' is not a valid integer value"});
    QVERIFY(!form_->Button1->isEnabled());
    QCOMPARE(PendingCue.Text, std::string("1:02:03:Ahoj"));
}

void CueTimingTest::startWhilePlayingOnlyBringsThePlayerToFront()
{
    Open("00:00:01:a\n00:00:02:b\n");
    // 0x302 has the low byte 2, which Start takes as playing. A comparison of the whole value
    // would miss it and start the film again.
    player_->status = 0x302; // only the low byte counts
    player_->position = 10000;
    Start();
    QCOMPARE(player_->raised, 1);
    QCOMPARE(player_->playCommands, 0);
    // Both cues are overdue at 10000, yet Start returns before asking for the position, so nothing
    // is skipped and "a" stays pending.
    QCOMPARE(player_->positionQueries, 0);
    QVERIFY(!form_->Timer->Enabled());
    QCOMPARE(PendingCue.Text, std::string("a"));
}

void CueTimingTest::startCatchesUpSilently_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QByteArray>("pending");
    QTest::newRow("before the first cue") << 500 << QByteArray("a");
    // Only cues strictly before the position are skipped: at 2000 the cue due at 2000 is kept for
    // the next tick, at 2001 it is passed over and "c" waits.
    QTest::newRow("exactly at a cue") << 2000 << QByteArray("b");
    QTest::newRow("1 ms after a cue") << 2001 << QByteArray("c");
}

void CueTimingTest::startCatchesUpSilently()
{
    QFETCH(int, position);
    QFETCH(QByteArray, pending);
    Open("00:00:01:a\n00:00:02:b\n00:00:03:c\n\n");
    player_->position = position;
    Start();
    QCOMPARE(errors_, QStringList());
    QCOMPARE(QByteArray::fromStdString(PendingCue.Text), pending);
    QVERIFY(Spoken().empty());
    // One answer serves the whole catch-up; every line read is compared with the same position,
    // not with a new one.
    QCOMPARE(player_->positionQueries, 1);
    QCOMPARE(player_->playCommands, 1);
    QCOMPARE(player_->raised, 1);
    QVERIFY(form_->Timer->Enabled());
}

void CueTimingTest::startStopsBeforePlayOnABadLine()
{
    Open("00:00:01:a\nbad line\n00:00:05:e\n00:00:09:f\n");
    // At 8000 "a" is behind, so Start reads on and meets "bad line", whose first two characters
    // are no number. The exception leaves Start before Play, the raising of the window and the
    // timer.
    player_->position = 8000;
    Start();
    QCOMPARE(errors_, QStringList{"'ba' is not a valid integer value"});
    QCOMPARE(player_->playCommands, 0);
    QCOMPARE(player_->raised, 0);
    QVERIFY(!form_->Timer->Enabled());

    // The faulty line is consumed; Start goes on with the line after it.
    Start();
    QCOMPARE(errors_.size(), 1);
    // "e", due at 5000, is still behind 8000 and is skipped; "f", due at 9000, is the first cue
    // ahead.
    QCOMPARE(PendingCue.Text, std::string("f"));
    QCOMPARE(player_->playCommands, 1);
    QVERIFY(form_->Timer->Enabled());
}

void CueTimingTest::unansweredStartSkipsNothingAndIsToldOnce_data()
{
    QTest::addColumn<uint>("unanswered");
    QTest::addColumn<QByteArray>("pending");
    QTest::addColumn<bool>("following");
    QTest::addColumn<int>("playsSent");
    QTest::newRow("state") << uint(bsp::BSP_GetStatus) << QByteArray("a") << false << 0;
    QTest::newRow("position") << uint(bsp::BSP_GetMovPos) << QByteArray("a") << false << 0;
    // The player may still take a Play it did not answer: the film is followed from the place
    // it answered.
    QTest::newRow("play") << uint(bsp::BSP_Play) << QByteArray("d") << true << 1;
}

// Start asks for the state, then the position, and sends Play last. A missing answer to either
// question leaves the cue alone, while by the time of Play the catch-up to 15000 has already
// passed a, b and c.
void CueTimingTest::unansweredStartSkipsNothingAndIsToldOnce()
{
    QFETCH(uint, unanswered);
    QFETCH(QByteArray, pending);
    QFETCH(bool, following);
    QFETCH(int, playsSent);
    Open("00:00:01:a\n00:00:02:b\n00:00:03:c\n00:00:20:d\n\n");
    player_->position = 15000;
    player_->unanswered = {unanswered};
    Start();
    QCOMPARE(errors_, QStringList{"Přehrávač neodpovídá"});
    QCOMPARE(QByteArray::fromStdString(PendingCue.Text), pending);
    QCOMPARE(form_->Timer->Enabled(), following);
    // The scripted player counts a Play even when it leaves it unanswered, so the "play" row
    // expects 1 here and 2 after the second Start.
    QCOMPARE(player_->playCommands, playsSent);
    QVERIFY(Spoken().empty());

    // Once the player answers again, Start does what it is there for.
    player_->unanswered.clear();
    Start();
    QCOMPARE(errors_.size(), 1);
    QCOMPARE(PendingCue.Text, std::string("d"));
    QCOMPARE(player_->playCommands, playsSent + 1);
    QVERIFY(form_->Timer->Enabled());
    QVERIFY(Spoken().empty());
}

void CueTimingTest::ticksAndASecondPressDuringStartsWaitDoNothing()
{
    Open("00:00:01:a\n00:00:02:b\n00:00:20:c\n\n");
    form_->Timer->SetEnabled(true); // the film was paused and sought forward while followed
    player_->position = 15000;
    bool waited = false;
    player_->whileAnswering = [&] {
        // The flag is set before the nested calls, so a player call made by one of them can't
        // enter this block again and recurse without end.
        if (std::exchange(waited, true))
            return;
        Tick();
        Start();
        Tick();
    };
    Start();
    QVERIFY(waited);
    QCOMPARE(errors_, QStringList());
    // At 15000 "a" and "b" are overdue, so a nested tick that was let through would speak a cue
    // Start is about to skip.
    QVERIFY(Spoken().empty());
    QCOMPARE(PendingCue.Text, std::string("c"));
    QCOMPARE(player_->playCommands, 1);
    QCOMPARE(player_->raised, 1);
}

void CueTimingTest::pressDuringATicksWaitIsCarriedOut()
{
    Open("00:00:01:a\n00:00:02:b\n00:00:20:c\n\n");
    form_->Timer->SetEnabled(true);
    player_->position = 15000;
    bool waited = false;
    player_->whileAnswering = [&] {
        if (!std::exchange(waited, true))
            Start();
    };
    Tick();
    QVERIFY(waited);
    QCOMPARE(errors_, QStringList());
    QVERIFY(Spoken().empty());
    // The press has caught up to "c", due at 20000. The tick that was waiting must not then go on
    // to speak "a", although that was the due cue when it began.
    QCOMPARE(PendingCue.Text, std::string("c"));
    QCOMPARE(player_->playCommands, 1);
}

void CueTimingTest::tickSpeaksOneDueCue()
{
    // Both cues share one due time, which shows that a tick speaks one cue and leaves the next
    // pending even if it is due as well.
    Open("00:00:01:Ahoj\n00:00:01:hned potom\n\n");
    player_->position = 999;
    Tick();
    QVERIFY(Spoken().empty());

    player_->position = 1000;
    Tick();
    QCOMPARE(Spoken(), Texts{"Ahoj"});
    const auto& call = voice_->textCalls.front();
    // The length 5 is given because a string built from the literal alone would stop at the zero
    // byte, which the voice is expected to receive.
    QCOMPARE(call.bytes, std::string("Ahoj\0", 5));
    QCOMPARE(call.charset, speech::CHARSET_TEXT);
    QCOMPARE(call.flags, 0u);
    QVERIFY(call.sink == nullptr);
    QVERIFY(call.sinkInterface == speech::IID_ITTSBufNotifySink);
    QCOMPARE(PendingCue.Text, std::string("hned potom"));
}

void CueTimingTest::overdueCuesComeOnePerTickInFileOrder()
{
    std::string bytes;
    Texts all;
    for (int s = 1; s <= 12; ++s) {
        bytes += QString::asprintf("00:00:%02d:cue %d\n", s, s).toStdString();
        all.push_back("cue " + std::to_string(s));
    }
    Open(bytes);
    player_->position = 10500; // sought forward over ten cues
    for (int tick = 1; tick <= 10; ++tick) {
        Tick();
        QCOMPARE(Spoken().size(), size_t(tick));
    }
    // The eleventh tick finds cue 11, due at 11000, still ahead of 10500 and stays silent.
    Tick();
    QCOMPARE(Spoken(), Texts(all.begin(), all.begin() + 10));
}

void CueTimingTest::subRipBlocksAreSpokenAndABadOneToldOnce()
{
    Open("1\r\n00:00:01,250 --> 00:00:02,000\r\n<i>První</i>\r\n\r\n"
         "2\r\n00:00:0x,000 --> 00:00:04,000\r\nRozbitý\r\n\r\n"
         "3\r\n00:00:05,000 --> 00:00:06,000\r\nTřetí\r\nřádek");
    QCOMPARE(errors_, QStringList());
    QCOMPARE(PendingCue.DueTime, 1250);
    QCOMPARE(PendingCue.Text, std::string("První"));

    player_->position = 1249;
    // Start comes at 1249, 1 ms before the first cue, so that the cue is kept; started at 10000 it
    // would have been skipped silently.
    Start();
    Tick();
    QCOMPARE(Spoken(), Texts());
    player_->position = 10000;
    Tick();
    // The bad time stands on the sixth line, counting the blank one. This tick speaks the first
    // block and, reading on, drops the second and goes straight to the third, unlike a bad line in
    // a plain cue file, which stays pending as text.
    QCOMPARE(errors_, QStringList{"Titulek na řádku 6 nemá platný čas a byl vynechán"});
    QCOMPARE(PendingCue.DueTime, 5000);
    Tick();
    // The two lines of the last block are joined by a space, and the block counts although the
    // file ends without a line end.
    QCOMPARE(Spoken(), (Texts{"První", "Třetí řádek"}));
    QCOMPARE(errors_.size(), 1);
    QVERIFY(!form_->Timer->Enabled());
}

void CueTimingTest::blockFileWithNoCueLeavesStartDisabled()
{
    Open("WEBVTT\n\nNOTE nic\n");
    QCOMPARE(errors_, QStringList{"V souboru nejsou žádné titulky"});
    QVERIFY(!form_->Button1->isEnabled());
}

// The frame rate it is read at is told when the file is opened, and the file is spoken as usual.
void CueTimingTest::microDvdWithoutItsFrameRateIsToldOnceAndSpoken()
{
    // The two escaped bytes are the UTF-8 form of ě; the second escape ends there because t is no
    // hex digit. The bar separates lines and is spoken as a space.
    Open("{24}{48}Ahoj|sv\xC4\x9Bte\n{48}{72}Nazdar\n");
    QCOMPARE(errors_, QStringList{QStringLiteral("Soubor MicroDVD neuvádí snímkovou frekvenci, časy titulků jsou "
                                                 "počítány pro 23,976 snímku za sekundu")});
    QVERIFY(form_->Button1->isEnabled());
    // Frame 24 at 23.976 frames a second is 24 / 23.976 = 1.001 s, so 1001 ms.
    QCOMPARE(PendingCue.DueTime, 1001);

    player_->position = 1001;
    Start();
    Tick();
    player_->position = 2002; // frame 48 at 23.976 frames a second
    Tick();
    QCOMPARE(Spoken(), (Texts{"Ahoj světe", "Nazdar"}));
    QCOMPARE(errors_.size(), 1);
}

void CueTimingTest::soughtBackwardWaitsForTheCue()
{
    Open("00:00:05:a\n00:00:06:b\n00:00:07:c\n");
    player_->position = 5000;
    Tick();
    player_->position = 1000; // the film moved back
    for (int i = 0; i < 5; ++i)
        Tick();
    // Moving back neither repeats "a" nor rereads the file: "b" stays pending and the five ticks
    // at 1000 find it not yet due.
    QCOMPARE(Spoken(), Texts{"a"});
    player_->position = 6000;
    Tick();
    QCOMPARE(Spoken(), (Texts{"a", "b"}));
}

void CueTimingTest::endOfFileStopsTheTimer_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("spoken");
    QTest::addColumn<QStringList>("errors");

    QTest::newRow("line end after the last cue") << QByteArray("00:00:01:a\n00:00:02:b\n")
                                                 << QStringList{"a", "b"} << QStringList{};
    QTest::newRow("no line end after the last cue") << QByteArray("00:00:01:a\r\n00:00:02:b")
                                                    << QStringList{"a", "b"} << QStringList{};
    QTest::newRow("one empty line after the last cue") << QByteArray("00:00:01:a\n00:00:02:b\n\n")
                                                       << QStringList{"a", "b"} << QStringList{};
    QTest::newRow("one line") << QByteArray("00:00:01:a") << QStringList{"a"} << QStringList{};
    // The Ctrl-Z character ends the file as text, so the cue written after it is never read.
    QTest::newRow("Ctrl-Z after the last cue") << QByteArray("00:00:01:a\n00:00:02:b\n\x1A\n00:00:03:c\n")
                                               << QStringList{"a", "b"} << QStringList{};
    // A last empty line ends the file quietly, but an empty line with another after it is read as
    // a cue: its hours are '', which is reported once, and its empty text is still spoken.
    QTest::newRow("two empty lines after the last cue")
        << QByteArray("00:00:01:a\n00:00:02:b\n\n\n") << QStringList{"a", "b", ""}
        << QStringList{"'' is not a valid integer value"};
}

void CueTimingTest::endOfFileStopsTheTimer()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, spoken);
    QFETCH(QStringList, errors);

    Open(bytes.toStdString());
    // The timer is switched on without Start, which at 100000 would skip the cues in silence.
    form_->Timer->SetEnabled(true);
    player_->position = 100000;
    // The cap of ten ticks lets the test fail rather than hang if the timer is never stopped.
    for (int i = 0; i < 10 && form_->Timer->Enabled(); ++i)
        Tick();
    QVERIFY(!form_->Timer->Enabled());
    QStringList heard;
    for (const auto& text : Spoken())
        heard << QString::fromStdString(text);
    QCOMPARE(heard, spoken);
    QCOMPARE(errors_, errors);
    QVERIFY(form_->Button1->isEnabled());
}

void CueTimingTest::refusedTextStaysPendingAndIsReportedOnce()
{
    Open("00:00:01:a\n00:00:02:b\n\n");
    voice_->textResult = com::E_FAIL;
    player_->position = 5000;
    for (int i = 0; i < 5; ++i)
        Tick();
    QCOMPARE(errors_, QStringList{"Unspecified error"});
    QCOMPARE(PendingCue.Text, std::string("a"));

    // Once the voice takes texts again, the waiting cue goes first.
    voice_->textResult = com::S_OK;
    Tick();
    Tick();
    QCOMPARE(Spoken(), (Texts{"a", "b"}));

    // This code has no message text of its own, so the report shows the number in hex. It is told
    // although an earlier refusal was, since texts were accepted in between.
    voice_->textResult = static_cast<com::HRESULT>(0x80040201);
    Open("00:00:01:c\n");
    Tick();
    QCOMPARE(errors_.last(), QString("OLE error 80040201"));
}

void CueTimingTest::tickWithoutAnAnswerSpeaksNothingAndSaysNothing()
{
    Open("00:00:01:a\n00:00:02:b\n\n");
    form_->Timer->SetEnabled(true);
    player_->position = 5000;
    // A tick passes over a missing answer in silence and tries again next time, whereas Start
    // reports it.
    player_->unanswered = {bsp::BSP_GetMovPos};
    for (int i = 0; i < 3; ++i)
        Tick();
    QVERIFY(Spoken().empty());
    QCOMPARE(errors_, QStringList());
    QCOMPARE(PendingCue.Text, std::string("a"));
    QVERIFY(form_->Timer->Enabled());

    player_->unanswered.clear();
    Tick();
    QCOMPARE(Spoken(), Texts{"a"});
}

void CueTimingTest::failedReadAtTheTickStopsTheTimerAndIsReportedOnce()
{
    Open("00:00:05:Ahoj\n00:00:07:Nazdar\n");
    form_->Timer->SetEnabled(true);
    // The process's own memory opens as a file, but every read of it fails.
    OpenFile("/proc/self/mem");
    QCOMPARE(errors_.size(), 1);
    QCOMPARE(PendingCue.Text, std::string());
    QVERIFY(form_->Timer->Enabled());

    // What was read of the line, nothing, is due; it is spoken once and the next read fails.
    player_->position = 5000;
    for (int i = 0; i < 5 && form_->Timer->Enabled(); ++i)
        Tick();
    QVERIFY(!form_->Timer->Enabled());
    QCOMPARE(Spoken(), Texts{""});
    QCOMPARE(errors_.size(), 2);
    QCOMPARE(errors_.last(), errors_.first());
}

void CueTimingTest::errorBoxDoesNotStopTheTimerNorStack()
{
    vcl::Application->OnException = nullptr; // the real error box
    Open("00:00:00:a\nbad1\nbad2\n00:00:00:z\n\n");
    player_->position = 1000000;
    form_->Timer->SetEnabled(true);

    // The box runs its own loop inside the tick that failed; the watch looks on from inside it
    // and closes the box once the later cues have been spoken.
    int mostBoxes = 0;
    QString boxText;
    Texts spokenWhileOpen;
    // Declared after the variables its handler captures by reference, so it is destroyed before
    // them, even when a failed check leaves the test early.
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
        QMessageBox* open = nullptr;
        int boxes = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                ++boxes;
                open = box;
            }
        mostBoxes = std::max(mostBoxes, boxes);
        // Four texts are the whole file: a, bad1, bad2 and z. Closing the box earlier would not
        // show that ticks go on beneath it.
        if (open && Spoken().size() >= 4) {
            boxText = open->text();
            spokenWhileOpen = Spoken();
            open->accept();
        }
    });
    watch.start(20);
    // This wait runs the event loop, so the real timer fires. It can't look at its condition again
    // until the box has closed and the failed tick has returned, so the values noted by the watch
    // are set by then.
    QTRY_VERIFY_WITH_TIMEOUT(!form_->Timer->Enabled(), 5000);
    // "bad1" failed to parse and opened the box; while it was open, ticks went on: "bad1" and
    // "bad2" were spoken whole and "bad2" failed too, without a second box.
    QCOMPARE(mostBoxes, 1);
    QCOMPARE(boxText, QString("'ba' is not a valid integer value."));
    QCOMPARE(spokenWhileOpen, (Texts{"a", "bad1", "bad2", "z"}));
}

KAVENOR_TEST_MAIN(CueTimingTest)
#include "tst_cue_timing.moc"
