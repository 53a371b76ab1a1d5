// Choosing the voice and setting it with the three sliders, on the real main window driven by
// key and mouse events, against a recording engine whose voice settings follow a script.
#include "platform/vcl/Application.h"
#include "speech/TTSVar.h"
#include "support/FileDialogAnswer.h"
#include "support/MessageBoxWatcher.h"
#include "support/TempFiles.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"

#include <QtTest>

using Slider = QList<int>;     // minimum, maximum, position, tick spacing
using Setting = QList<uint>;   // lowest, highest, current; empty when the voice lacks it
using States = QList<bool>;    // see ControlStates()

namespace {

// How a slider stands while nothing has set it. The rows expect it for a setting that the voice
// lacks or that cannot be set.
const Slider kUntouched{0, 10, 0, 1};
const QString kNoVoiceMessage = QStringLiteral("Není nainstalován žádný hlas.");

} // namespace

// Plays the user's part on the window that WindowTest opens and reads the result from the
// recording engine_, whose log keeps the calls in order. A test scripts the engine before
// OpenWindow(), acts through Act() or Press(), and then compares the log, the texts still queued,
// the sliders and the enabled controls. Selecting a voice is the turning point: before it the list
// and its button work and the sliders are off, afterwards it is the other way round. The Ctrl
// tests at the end go on to a running film, where StartFilm() does the setting up and the player's
// position makes lines fall due.
class VoiceControlsTest : public WindowTest {
    Q_OBJECT

    // Enabled or not: the voice list, its label, "Vyber hlas", "Otevřít titulky", then each
    // slider with its label.
    States ControlStates() const
    {
        // The order has to stay that of kChoosing and kSelected, which are compared with this list
        // place by place.
        const ui::TForm1& f = *form_;
        return {f.hlaslist->Enabled(), f.hlasstatic->Enabled(), f.vyberhlasbtn->Enabled(),
                f.Button2->Enabled(),  f.speedtb->Enabled(),    f.speedstatic->Enabled(),
                f.pitchtb->Enabled(),  f.pitchstatic->Enabled(), f.volumetb->Enabled(),
                f.volumestatic->Enabled()};
    }
    // Before a selection: the list, its label and the button that selects. kSelected is the exact
    // opposite, so a control that failed to switch makes the comparison fail.
    const States kChoosing{true, true, true, false, false, false, false, false, false, false};
    const States kSelected{false, false, false, true, true, true, true, true, true, true};

    static Slider StateOf(const vcl::TTrackBar& slider)
    {
        return {slider.Min(), slider.Max(), slider.Position(), slider.Frequency()};
    }

    // An empty script makes the first Get answer E_NOTIMPL, by which the program knows that the
    // voice lacks the setting. Another error code there does not have that effect, as the row with
    // E_FAIL shows.
    void Script(RecordingEngine::Setting& setting, const QString& get, const Setting& script)
    {
        if (script.isEmpty())
            engine_->FailAt(get, 1, com::E_NOTIMPL);
        else
            setting = {script[0], script[1], script[2]};
    }

    QPoint EntryCentre(int row) const
    {
        return form_->hlaslist->visualItemRect(form_->hlaslist->item(row)).center();
    }

    // A key to whichever control has the focus, as the keyboard sends it.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Some control must have the focus, so the window has to be active. keyClick() sends a
        // press and a release, and a slider runs its handler for both when the key scrolls it.
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    // One step of the user's: "button", "click N", "double click N", "type TEXT", or a key name
    // ("Down", "Return", "Backspace").
    void Act(const QString& action)
    {
        // Mouse steps name their target, while keys go to the control with the focus, so what a
        // key does depends on the steps before it. An unknown action ends Act() alone: the test is
        // marked as failed but runs on.
        QWidget* entries = form_->hlaslist->viewport();
        if (action == "button")
            QTest::mouseClick(form_->vyberhlasbtn, Qt::LeftButton);
        else if (action.startsWith("click "))
            QTest::mouseClick(entries, Qt::LeftButton, {}, EntryCentre(action.mid(6).toInt()));
        else if (action.startsWith("double click "))
            QTest::mouseDClick(entries, Qt::LeftButton, {}, EntryCentre(action.mid(13).toInt()));
        else if (action == "double click")
            QTest::mouseDClick(entries, Qt::LeftButton);
        else if (action.startsWith("type "))
            QTest::keyClicks(QApplication::focusWidget(), action.mid(5));
        else if (action == "Down")
            Press(Qt::Key_Down);
        else if (action == "Return")
            Press(Qt::Key_Return);
        else if (action == "Backspace")
            Press(Qt::Key_Backspace);
        else
            QFAIL(qPrintable("unknown action " + action));
    }

    // The voice chosen, the subtitles opened and Start pressed, with the window active again.
    void StartFilm(TempFiles& files, const std::string& subtitles);

    // A call that fails is logged with "failed: " in front, so the anchor leaves it out of the
    // count.
    int Selections() const { return int(engine_->log.filter(QRegularExpression("^Select ")).size()); }
    qsizetype FirstSelection() const
    {
        // indexOf() wants the expression to match the whole entry, hence the .* at the end,
        // whereas filter() above is content with a part.
        return engine_->log.indexOf(QRegularExpression(QStringLiteral("Select .*")));
    }

private slots:
    void selectionPutsTheVoiceOnTheSliders_data();
    void selectionPutsTheVoiceOnTheSliders();
    void selectionMeasuresEachSettingInItsSteps();
    void failedSelectionLeavesTheChoiceOpen_data();
    void failedSelectionLeavesTheChoiceOpen();
    void noVoiceInstalledSelectsNothing_data();
    void noVoiceInstalledSelectsNothing();

    void userSelectsTheVoiceInTheList_data();
    void userSelectsTheVoiceInTheList();
    void programsOwnMarkingRunsNoHandler();
    void selectedListTakesNoInput();

    void slidersSpeakTheirNewValue_data();
    void slidersSpeakTheirNewValue();
    void failingSliderKeepsItsNewPosition();

    void ctrlBeforeSelectionDoesNothing();
    void ctrlSilencesTheLineAndTheNextIsSpoken();
    void heldCtrlKeepsSpeechSilent();
};

void VoiceControlsTest::selectionPutsTheVoiceOnTheSliders_data()
{
    QTest::addColumn<Setting>("speed");
    QTest::addColumn<Setting>("pitch");
    QTest::addColumn<Setting>("volume");
    QTest::addColumn<QString>("failing"); // a call whose first use fails
    QTest::addColumn<uint>("code");
    QTest::addColumn<Slider>("speedtb");
    QTest::addColumn<Slider>("pitchtb");
    QTest::addColumn<Slider>("volumetb");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QString>("heard"); // the last text queued

    const Setting none;
    const uint full = 0xFFFFFFFF;
    // The tick spacing is a tenth of the range: (350 - 50) / 10 = 30. The maximum has to be set
    // before the minimum, since a minimum of 50 above the bar's first maximum of 10 would not be
    // applied. The slider then moves to 50 and on to 150, and each move injects a tag.
    QTest::newRow("speed 50 to 350 at 150")
        << Setting{50, 350, 150} << none << none << "" << 0u << Slider{50, 350, 150, 30}
        << kUntouched << kUntouched << QStringList{"\\Spd=50\\", "\\Spd=150\\"} << "150";
    // The slider stands at 0 already, so setting the minimum moves nothing and one tag is left.
    QTest::newRow("lowest 0: only the current value moves the slider")
        << Setting{0, 200, 120} << none << none << "" << 0u << Slider{0, 200, 120, 20}
        << kUntouched << kUntouched << QStringList{"\\Spd=120\\"} << "120";
    // 9 / 10 is 0 in whole numbers. The minimum alone brings the slider to 5, which is also the
    // current value, so there is one tag.
    QTest::newRow("range narrower than 10: tick spacing 0")
        << none << Setting{5, 14, 5} << none << "" << 0u << kUntouched << Slider{5, 14, 5, 0}
        << kUntouched << QStringList{"\\Pit=5\\"} << "5";
    QTest::newRow("highest pitch 65535 stays 65535")
        << none << Setting{0, 65535, 100} << none << "" << 0u << kUntouched
        << Slider{0, 65535, 100, 6553} << kUntouched << QStringList{"\\Pit=100\\"} << "100";
    QTest::newRow("volume 0xFFFFFFFF")
        << none << none << Setting{0, full, full} << "" << 0u << kUntouched << kUntouched
        << Slider{0, 255, 255, 1} << QStringList{"\\Vol=65280\\"} << "255";
    // The slider shows the upper byte of the low word: 0xFFFF gives 255 although the high word is
    // 0. The tag carries it back as 255 * 256 = 65280. In the next row 0x8000 gives 128, and 128 *
    // 256 = 32768.
    QTest::newRow("volume 0x0000FFFF")
        << none << none << Setting{0, full, 0x0000FFFF} << "" << 0u << kUntouched << kUntouched
        << Slider{0, 255, 255, 1} << QStringList{"\\Vol=65280\\"} << "255";
    QTest::newRow("volume 0x80008000")
        << none << none << Setting{0, full, 0x80008000} << "" << 0u << kUntouched << kUntouched
        << Slider{0, 255, 128, 1} << QStringList{"\\Vol=32768\\"} << "128";
    // Three sliders speak, yet just 255 is heard at the end: the reset ahead of each new value
    // empties the queue of the one before.
    QTest::newRow("all three, in the order speed, pitch, volume")
        << Setting{80, 450, 175} << Setting{0, 100, 50} << Setting{0, full, full} << "" << 0u
        << Slider{80, 450, 175, 37} << Slider{0, 100, 50, 10} << Slider{0, 255, 255, 1}
        << QStringList{"\\Spd=80\\", "\\Spd=175\\", "\\Pit=50\\", "\\Vol=65280\\"} << "255";
    // No slider moves, so nothing resets the queue and the text spoken on selecting is still in
    // it.
    QTest::newRow("none of the settings: the confirmation stays")
        << none << none << none << "" << 0u << kUntouched << kUntouched << kUntouched
        << QStringList{} << "Hlas vybrán";
    QTest::newRow("speed that cannot be set is left alone")
        << Setting{50, 350, 150} << none << none << "SpeedSet" << uint(com::E_NOTIMPL)
        << kUntouched << kUntouched << kUntouched << QStringList{} << "Hlas vybrán";
    // The 150 is lost with the first Get, but the limits come from the two later ones. The slider
    // therefore gets its range and spacing and stays at the lowest value, 50.
    QTest::newRow("a Get that fails otherwise still counts")
        << Setting{50, 350, 150} << none << none << "SpeedGet" << uint(com::E_FAIL)
        << Slider{50, 350, 50, 30} << kUntouched << kUntouched << QStringList{"\\Spd=50\\"}
        << "50";
}

void VoiceControlsTest::selectionPutsTheVoiceOnTheSliders()
{
    QFETCH(Setting, speed);
    QFETCH(Setting, pitch);
    QFETCH(Setting, volume);
    QFETCH(QString, failing);
    QFETCH(uint, code);
    Script(engine_->speed, "SpeedGet", speed);
    Script(engine_->pitch, "PitchGet", pitch);
    Script(engine_->volume, "VolumeGet", volume);
    if (!failing.isEmpty())
        engine_->FailAt(failing, 1, static_cast<com::HRESULT>(code));
    QVERIFY(OpenWindow());

    Act("button");

    QCOMPARE(errors_, QStringList{});
    QTEST(StateOf(*form_->speedtb), "speedtb");
    QTEST(StateOf(*form_->pitchtb), "pitchtb");
    QTEST(StateOf(*form_->volumetb), "volumetb");
    QTEST(engine_->Injected(), "tags");
    QFETCH(QString, heard);
    QCOMPARE(engine_->Queued(), QStringList{heard});
    QCOMPARE(ControlStates(), kSelected);
    QCOMPARE(QApplication::focusWidget(), form_->speedtb);
}

void VoiceControlsTest::selectionMeasuresEachSettingInItsSteps()
{
    engine_->speed = {50, 350, 150};
    // The pitch can be read but not set, so its measuring has to stop at the first PitchSet.
    engine_->FailAt("PitchSet", 1, com::E_NOTIMPL);
    engine_->volume = {0, 0xFFFFFFFF, 0xFFFFFFFF};
    QVERIFY(OpenWindow());
    // Drops what listing the voices has logged, so the comparison below starts at the selection.
    engine_->log.clear();

    Act("button");

    // The speed is read, written back to see whether it can be set, then driven to 0 and to
    // 4294967295 with a Get after each. The engine holds it within its limits, so those two
    // answers are 50 and 350. The last Set puts 150 back, so measuring leaves the voice as it was.
    // The sliders move, and speak, after that.
    QCOMPARE(engine_->log, (QStringList{
        "Select " + TestModeIdText(0) + " audio", "TextData Hlas vybrán", "QueryInterface attributes",
        "SpeedGet", "SpeedSet 150", "SpeedSet 0", "SpeedGet", "SpeedSet 4294967295", "SpeedGet",
        "SpeedSet 150",
        "AudioReset", "Inject \\Spd=50\\", "TextData 50",     // the minimum moved the slider
        "AudioReset", "Inject \\Spd=150\\", "TextData 150",   // and so did the position
        "PitchGet", "failed: PitchSet 50",
        "VolumeGet", "VolumeSet 4294967295", "VolumeSet 0", "VolumeGet", "VolumeSet 4294967295",
        "VolumeGet", "VolumeSet 4294967295",
        "AudioReset", "Inject \\Vol=65280\\", "TextData 255"}));
    QCOMPARE(ui::LowestSpeed, 50u);
    QCOMPARE(ui::HighestSpeed, 350u);
    QCOMPARE(ui::CurrentSpeed, 150u);
    // The global keeps the engine's full 32 bits, not the 255 that the slider shows.
    QCOMPARE(ui::CurrentVolume, 0xFFFFFFFFu);
}

void VoiceControlsTest::failedSelectionLeavesTheChoiceOpen_data()
{
    QTest::addColumn<QString>("failing");
    // The two flags tell how far the selection got before it failed: nothing made, a speaking
    // object without attributes, or both.
    QTest::addColumn<bool>("speakingObject");
    QTest::addColumn<bool>("attributes");
    QTest::newRow("the voice cannot be made") << "Select" << false << false;
    QTest::newRow("its attributes are not given") << "QueryInterface" << true << false;
    // The handler's error has to come out of the slider's setter and end the selection, although
    // both objects exist by then.
    QTest::newRow("a slider's handler fails inside the selection") << "AudioReset" << true << true;
}

void VoiceControlsTest::failedSelectionLeavesTheChoiceOpen()
{
    QFETCH(QString, failing);
    QFETCH(bool, speakingObject);
    QFETCH(bool, attributes);
    // Just the first use of the call fails, which lets the second press of the button succeed.
    engine_->FailAt(failing, 1, com::E_FAIL);
    QVERIFY(OpenWindow());

    Act("button");

    QCOMPARE(errors_, QStringList{"Unspecified error"});
    QCOMPARE(ControlStates(), kChoosing);
    QCOMPARE(bool(speech::TTSCentral), speakingObject);
    QCOMPARE(bool(speech::TTSAttributes), attributes);

    // Ctrl silences whatever speaking object there is.
    engine_->log.clear();
    Press(Qt::Key_Control);
    QCOMPARE(engine_->log, speakingObject ? QStringList{"AudioReset"} : QStringList{});

    // The user tries again, and the first speaking object goes before the next is made.
    Act("button");
    QCOMPARE(errors_.size(), 1);
    QCOMPARE(ControlStates(), kSelected);
    QCOMPARE(Selections(), 1);
    const qsizetype released = engine_->log.indexOf("Release central#1");
    // When the first try made no speaking object there is no early release to find, so the left
    // side is false. Otherwise the release must stand ahead of the new Select in the log.
    QCOMPARE(released >= 0 && released < FirstSelection(), speakingObject);
}

void VoiceControlsTest::noVoiceInstalledSelectsNothing_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::newRow("Vyber hlas") << QStringList{"button"};
    QTest::newRow("double click in the empty list") << QStringList{"double click"};
    QTest::newRow("Enter in the empty list") << QStringList{"Return"};
    QTest::newRow("Backspace, then Vyber hlas") << QStringList{"Backspace", "button"};
}

void VoiceControlsTest::noVoiceInstalledSelectsNothing()
{
    QFETCH(QStringList, actions);
    // Has to come before OpenWindow(), which fills the list from these modes.
    engine_->modes.clear();
    QVERIFY(OpenWindow());
    QCOMPARE(QApplication::focusWidget(), form_->hlaslist);
    MessageBoxWatcher boxes;

    for (const QString& action : actions)
        Act(action);

    // One box for the row with two actions as well: Backspace in an empty list raises the
    // selection event with nothing selected, and that must show no box. The button then shows it.
    QCOMPARE(boxes.Boxes().size(), 1);
    QCOMPARE(boxes.Boxes()[0].text, kNoVoiceMessage);
    QCOMPARE(boxes.Boxes()[0].caption, QString::fromStdString(vcl::Application->Title()));
    QCOMPARE(Selections(), 0);
    QCOMPARE(errors_, QStringList{});
    QCOMPARE(ControlStates(), kChoosing);
}

void VoiceControlsTest::userSelectsTheVoiceInTheList_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<int>("voice");
    QTest::newRow("Vyber hlas without moving: the first voice") << QStringList{"button"} << 0;
    QTest::newRow("Down, then Enter") << QStringList{"Down", "Return"} << 1;
    QTest::newRow("double click on the third entry") << QStringList{"double click 2"} << 2;
    QTest::newRow("click on an entry, then Vyber hlas") << QStringList{"click 1", "button"} << 1;
    QTest::newRow("typing a name, then Enter") << QStringList{"type e", "Return"} << 2;
    // Backspace empties the search text, which selects the first entry again, so Enter takes voice
    // 0.
    QTest::newRow("typing, Backspace to the first voice, then Enter")
        << QStringList{"type j", "Backspace", "Return"} << 0;
}

void VoiceControlsTest::userSelectsTheVoiceInTheList()
{
    QFETCH(QStringList, actions);
    QFETCH(int, voice);
    QVERIFY(OpenWindow());

    for (const QString& action : actions)
        Act(action);

    QCOMPARE(errors_, QStringList{});
    // One Select for each way of choosing. The first click of a double click, for example, must
    // mark the voice and not yet select it.
    QCOMPARE(Selections(), 1);
    QVERIFY(engine_->log.contains("Select " + TestModeIdText(voice) + " audio"));
    QCOMPARE(form_->hlaslist->ItemIndex(), voice);
    QCOMPARE(ControlStates(), kSelected);
    QCOMPARE(QApplication::focusWidget(), form_->speedtb);
}

void VoiceControlsTest::programsOwnMarkingRunsNoHandler()
{
    QVERIFY(OpenWindow());
    // Listing marked the first entry and fetched its description once, without the handler.
    QCOMPARE(engine_->log.count("Reset"), 2);
    QCOMPARE(form_->hlaslist->ItemIndex(), 0);
    engine_->log.clear();

    // The mark moves to the third entry, but as no handler runs, SelectedModeInfo goes on
    // describing the first.
    form_->hlaslist->SetItemIndex(2);
    QCOMPARE(engine_->log, QStringList{});
    QVERIFY(speech::SelectedModeInfo->gModeID == TestModeId(0));

    // The user's move runs it.
    Press(Qt::Key_Up);
    // The key goes from entry 2 to entry 1. The handler starts the enumeration again and steps
    // forward to the entry, which takes two Next calls for index 1.
    QCOMPARE(engine_->log, (QStringList{"Reset", "Next 1", "Next 1"}));
    QVERIFY(speech::SelectedModeInfo->gModeID == TestModeId(1));
}

void VoiceControlsTest::selectedListTakesNoInput()
{
    QVERIFY(OpenWindow());
    form_->vyberhlasbtn->SetFocus();
    Press(Qt::Key_H, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), form_->hlaslist); // Alt+H reaches the list while it can
    Act("button");
    QCOMPARE(ControlStates(), kSelected);
    engine_->log.clear();

    // These events are sent straight to the list, because the focus is on the speed slider by now
    // and Press() would reach that instead. The disabled list has to ignore them.
    QWidget* entries = form_->hlaslist->viewport();
    QTest::mouseClick(entries, Qt::LeftButton, {}, EntryCentre(2));
    QTest::mouseDClick(entries, Qt::LeftButton, {}, EntryCentre(1));
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_End, Qt::Key_E, Qt::Key_Backspace, Qt::Key_Return})
        QTest::keyClick(form_->hlaslist, key);
    Press(Qt::Key_H, Qt::AltModifier);

    QCOMPARE(engine_->log, QStringList{});
    QCOMPARE(form_->hlaslist->ItemIndex(), 0);
    QCOMPARE(QApplication::focusWidget(), form_->speedtb);
    QCOMPARE(errors_, QStringList{});
}

void VoiceControlsTest::slidersSpeakTheirNewValue_data()
{
    QTest::addColumn<int>("tabs"); // from the speed slider, which has the focus after selecting
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("spoken");
    // Without a script the engine starts at speed 175, pitch 50 and volume 255, so one step up
    // gives 176 and a page of 2 in the next row gives 52.
    QTest::newRow("speed, right arrow") << 0 << int(Qt::Key_Right) << "\\Spd=176\\" << "176";
    QTest::newRow("pitch, Page Up") << 1 << int(Qt::Key_PageUp) << "\\Pit=52\\" << "52";
    // 254 * 256 = 65024 goes into the tag, while the number spoken is the slider's own.
    QTest::newRow("volume, left arrow") << 2 << int(Qt::Key_Left) << "\\Vol=65024\\" << "254";
    QTest::newRow("volume at 255, End: the position stays")
        << 2 << int(Qt::Key_End) << "\\Vol=65280\\" << "255";
}

void VoiceControlsTest::slidersSpeakTheirNewValue()
{
    QFETCH(int, tabs);
    QFETCH(int, key);
    QFETCH(QString, tag);
    QFETCH(QString, spoken);
    QVERIFY(OpenWindow());
    Act("button");
    for (int i = 0; i < tabs; ++i)
        Press(Qt::Key_Tab);
    // The number of Tabs serves as the index too, since Tab goes from speed to pitch to volume.
    vcl::TTrackBar* slider = std::array{form_->speedtb, form_->pitchtb, form_->volumetb}[tabs];
    QCOMPARE(QApplication::focusWidget(), slider);
    engine_->log.clear();

    Press(Qt::Key(key));

    // Once as the key goes down, once more as the key press ends.
    const QStringList once{"AudioReset", "Inject " + tag, "TextData " + spoken};
    QCOMPARE(engine_->log, once + once);
    // The second run resets the queue before it speaks, so the value is queued once although the
    // log shows it twice.
    QCOMPARE(engine_->Queued(), QStringList{spoken});
    QCOMPARE(QString::number(slider->Position()), spoken);
    QCOMPARE(errors_, QStringList{});
}

void VoiceControlsTest::failingSliderKeepsItsNewPosition()
{
    QVERIFY(OpenWindow());
    Act("button");
    // Selecting has injected tags already, so the number injected so far plus one picks the Inject
    // of the arrow key.
    engine_->FailAt("Inject", int(engine_->Injected().size()) + 1, com::E_FAIL);
    engine_->log.clear();

    Press(Qt::Key_Right);

    QCOMPARE(errors_, QStringList{"Unspecified error"});
    QCOMPARE(form_->speedtb->Position(), 176);
    // The key's end runs the handler again, and that run gets through.
    QCOMPARE(engine_->log, (QStringList{"AudioReset", "failed: Inject \\Spd=176\\", "AudioReset",
                                        "Inject \\Spd=176\\", "TextData 176"}));
}

void VoiceControlsTest::ctrlBeforeSelectionDoesNothing()
{
    QVERIFY(OpenWindow());
    engine_->log.clear();
    // The list's type is written out because the two pointers differ in type and the loop could
    // not deduce one from them.
    for (QWidget* focus : std::initializer_list<QWidget*>{form_->hlaslist, form_->vyberhlasbtn}) {
        focus->setFocus();
        Press(Qt::Key_Control);
    }
    QCOMPARE(engine_->log, QStringList{});
    QCOMPARE(errors_, QStringList{});
}

// The answer to the file dialog is arranged before the click that opens it. A check that fails in
// here returns from this helper alone, so callers have to ask currentTestFailed() before they go
// on.
void VoiceControlsTest::StartFilm(TempFiles& files, const std::string& subtitles)
{
    QVERIFY(OpenWindow());
    Act("button");
    const std::string path = files.Write("film.txt", subtitles);
    AnswerFileDialog([path](QFileDialog& dialog) { TypeFileName(dialog, path); });
    QTest::mouseClick(form_->Button2, Qt::LeftButton);
    QTest::mouseClick(form_->Button1, Qt::LeftButton);
    QVERIFY(form_->Timer->Enabled());
    form_->activateWindow(); // as a window manager does once the file dialog has gone
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    // The tests can then compare the whole log from the start of the film, without the calls made
    // by the selection.
    engine_->log.clear();
}

void VoiceControlsTest::ctrlSilencesTheLineAndTheNextIsSpoken()
{
    TempFiles files;
    StartFilm(files, "00:00:01:Prvni radek\n00:00:02:Druhy radek\n");
    if (QTest::currentTestFailed())
        return;
    const auto player = playerClass_->Window();

    // The player's time in milliseconds: 1000 makes the line at 00:00:01 due. The window finds
    // that out by itself a little later, hence the comparison that waits.
    player->position = 1000;
    QTRY_COMPARE(engine_->Queued(), QStringList{"Prvni radek"});
    form_->speedtb->SetFocus();
    Press(Qt::Key_Control);
    // Compared without waiting: the queue must be empty as soon as the key has been handled.
    QCOMPARE(engine_->Queued(), QStringList{});
    QCOMPARE(form_->speedtb->Position(), 175); // the slider got Ctrl too and did nothing with it
    player->position = 2000;
    QTRY_COMPARE(engine_->Queued(), QStringList{"Druhy radek"});

    QCOMPARE(engine_->log, (QStringList{"TextData Prvni radek", "AudioReset", "TextData Druhy radek"}));
    QCOMPARE(errors_, QStringList{});
}

// The keyboard repeats a held Ctrl, and each repeat silences speech again: a line that falls due
// while Ctrl is held is cut short at the next repeat, and once Ctrl is up lines are heard again.
void VoiceControlsTest::heldCtrlKeepsSpeechSilent()
{
    TempFiles files;
    StartFilm(files, "00:00:01:Prvni radek\n00:00:02:Druhy radek\n");
    if (QTest::currentTestFailed())
        return;
    const auto player = playerClass_->Window();
    form_->speedtb->SetFocus();

    // A press with no release, so Ctrl counts as held until the release further down.
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Control);
    player->position = 1000;
    // Watches the log and not the queue: a repeat may empty the queue before the test looks at it,
    // while the log keeps the entry.
    QTRY_VERIFY(engine_->log.contains("TextData Prvni radek"));
    QTRY_COMPARE_WITH_TIMEOUT(engine_->Queued(), QStringList{}, 10000);

    // Comes before the second line falls due, since a repeat would otherwise cut that line short
    // as well.
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Control);
    player->position = 2000;
    QTRY_COMPARE(engine_->Queued(), QStringList{"Druhy radek"});
    QTest::qWait(1500); // three times the delay before a key repeats
    // Looked at again after the wait, to catch a repeat that goes on after the key has come up.
    QCOMPARE(engine_->Queued(), QStringList{"Druhy radek"});
    QCOMPARE(errors_, QStringList{});
}

KAVENOR_TEST_MAIN(VoiceControlsTest)
#include "tst_voice_controls.moc"
