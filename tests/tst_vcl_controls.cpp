// The controls the program's windows are built from, driven by key and mouse events on the real
// widgets: the track bar's bounds and change event, the list box's user-only selection event,
// incremental search, double click and character keys, Enter on a button, and the form's key
// preview with the repeats of a held Ctrl; the window's announcements to screen readers.
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ScreenReaders.h"
#include "platform/vcl/StaticControls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TrackBar.h"
#include "support/TestMain.h"

#include <QAccessible>
#include <QtTest>

#include <memory>
#include <vector>

// Not QList: Qt 6.4 compares two empty QLists with memcmp on null pointers.
using Ints = std::vector<int>;

// Qt Test runs init() before each test row and cleanup() after it, so a row gets a fresh form,
// track bar and list in their starting state. The handlers append to shared logs, and the tests
// mostly compare a whole log, so a missing, doubled or misplaced event fails the row just as a
// wrong final state does. The _data slots supply rows to the slot of the same name without the
// suffix.
class VclControlsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<vcl::TForm> form_;
    // Both controls are made for form_ in init() and are not deleted here; the pointers must not
    // be used once cleanup() has reset the form.
    vcl::TTrackBar* bar_ = nullptr;
    vcl::TListBox* list_ = nullptr;
    QStringList events_;   // what the handlers saw, in order
    // Filled by the application's exception handler that init() installs. An empty list means no
    // exception was reported there.
    QStringList errors_;
    Ints positions_;       // the track bar's position each time its change handler ran

    // Appends to the list without clearing it, so it is meant for one call per row. Rows that
    // expect no events also rely on SetItemIndex() raising no click event here.
    void Fill(const QStringList& entries)
    {
        for (const QString& entry : entries)
            list_->AddItem(entry.toStdString());
        // Starting on entry 0 is what makes "click 0" a click on the selected entry, and "Up" a
        // key with nowhere to go. An empty list has no valid index but -1.
        list_->SetItemIndex(entries.isEmpty() ? -1 : 0);
    }

    // Types into the list: "+N" lets N ms pass, "BS" is Backspace, anything else is typed
    // letter by letter.
    void TypeIntoList(const QStringList& keys)
    {
        for (const QString& key : keys) {
            if (key.startsWith('+')) {
                // "+500" becomes 500. The sleep blocks without running the event loop, so no timer
                // fires meanwhile, and with every time stamp 0 the list can learn of the pause
                // neither from a timer event nor from the keys themselves.
                QTest::qSleep(key.mid(1).toInt());
            } else if (key == "BS") {
                SendKey(Qt::Key_Backspace, QStringLiteral("\b"));
            } else {
                // The key code says nothing about the letter, so the search has to work from the
                // event's text. That also covers letters such as "č".
                for (QChar letter : key)
                    SendKey(Qt::Key_unknown, letter);
            }
        }
    }

    // With the time stamp 0, as every key passed on by a screen reader carries.
    void SendKey(Qt::Key key, const QString& text)
    {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, Qt::NoModifier, text);
            event.setTimestamp(0);
            // sendEvent() delivers at once and does not take ownership, so an event on the stack
            // is fine and its effects are complete when the call returns.
            QApplication::sendEvent(list_, &event);
        }
    }

    // The result is in viewport coordinates, so clicks at it must go to list_->viewport(), not to
    // the list itself. The row must exist.
    QPoint EntryCentre(int row) const { return list_->visualItemRect(list_->item(row)).center(); }

private slots:
    void init()
    {
        // One test object serves all rows, so the logs of the previous row have to be emptied
        // here.
        events_.clear();
        errors_.clear();
        positions_.clear();
        vcl::Application->OnException = [this](const std::exception& e) {
            errors_ << QString::fromUtf8(e.what());
        };
        form_ = std::make_unique<vcl::TForm>();
        form_->SetBounds(100, 100, 400, 200);
        bar_ = new vcl::TTrackBar(form_.get(), 10, 10, 150, 45);
        // Reads the position while the handler runs, so the log also proves that the bar already
        // holds its new value by then.
        bar_->OnChange = [this] { positions_.push_back(bar_->Position()); };
        list_ = new vcl::TListBox(form_.get(), 200, 10, 121, 97);
        list_->OnClick = [this] { events_ << "click " + QString::number(list_->ItemIndex()); };
        list_->OnDblClick = [this] { events_ << "double click " + QString::number(list_->ItemIndex()); };
        // The cast keeps bytes above 127 positive where char is signed: "š" arrives as 154 and
        // would otherwise be logged as -102.
        list_->OnKeyPress = [this](char& key) { events_ << "key " + QString::number(uint8_t(key)); };
        form_->show();
        // Focus and real key handling need an active window. A failure here stops the row before
        // its test body runs.
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }

    void cleanup()
    {
        // The form goes first, so the exception handler is still in place while the window and its
        // controls are destroyed. The handler captures this and is then removed from the global
        // application object.
        form_.reset();
        vcl::Application->OnException = nullptr;
    }

    void wrappedLabelKeepsItsWidthAndShowsEveryLine()
    {
        auto* label = new vcl::TLabel(form_.get(), QStringLiteral("Krátký"), 10, 120);
        // Measured before wrapping is turned on, with a short caption, as the yardstick for the
        // wrapped height below.
        const int oneLine = label->height();
        label->SetWordWrap(120);
        // The caption contains no line break, so any extra line must come from wrapping at 120
        // pixels.
        label->SetCaption(QStringLiteral("Další film, čtu titulky Dobrodružství kapitána Korkorána, díl 12.cs.srt."));
        QCOMPARE(label->width(), 120);
        QVERIFY(label->height() >= 2 * oneLine);
        QCOMPARE(label->sizeHint().height(), label->height()); // nothing of the caption cut off
    }

    // The bar starts with bounds 0 to 10 and position 0, as the rows that leave a value alone
    // show. "after" is the final state; "handlerSaw" has one entry for each time the position
    // really moved.
    void trackBarBoundsAndPosition_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<Ints>("after");        // minimum, maximum, position
        QTest::addColumn<Ints>("handlerSaw");
        QTest::newRow("a minimum above the position moves it")
            << "min 4" << Ints{4, 10, 4} << Ints{4};
        // Position 8 is logged first; the maximum 6 then pulls it down and the handler runs again
        // with 6.
        QTest::newRow("a maximum below the position moves it")
            << "pos 8; max 6" << Ints{0, 6, 6} << Ints{8, 6};
        // The minimum 5 moves the position from 0 to 5, which is logged. The maximum 3 is then
        // refused as a whole: the old 10 stays, and nothing more is logged.
        QTest::newRow("a maximum below the minimum is not applied")
            << "min 5; max 3" << Ints{5, 10, 5} << Ints{5};
        QTest::newRow("a minimum above the maximum is not applied")
            << "min 11" << Ints{0, 10, 0} << Ints{};
        // 20 is cut to 10 and -5 to 0, and the handler sees the cut values, not the requested
        // ones.
        QTest::newRow("a position beyond a bound lands on it")
            << "pos 20; pos -5" << Ints{0, 10, 0} << Ints{10, 0};
        QTest::newRow("settings that move nothing, and the tick spacing, run nothing")
            << "pos 0; max 10; min 0; freq 3" << Ints{0, 10, 0} << Ints{};
        // The distance between these bounds is 4294967295, which does not fit a signed 32-bit
        // number, so arithmetic on the range must not be done in int32_t. Setting the bounds logs
        // nothing, because 0 stays inside them.
        QTest::newRow("signed 32-bit bounds")
            << "min -2147483648; max 2147483647; pos -2147483648; pos 2147483647"
            << Ints{INT32_MIN, INT32_MAX, INT32_MAX} << Ints{INT32_MIN, INT32_MAX};
    }

    void trackBarBoundsAndPosition()
    {
        QFETCH(QString, settings);
        for (const QString& setting : settings.split("; ")) {
            const QStringList parts = setting.split(' ');
            // Each setting is a word, one space and a number. A word other than min, max or pos
            // sets the tick spacing.
            const int32_t value = parts[1].toInt();
            if (parts[0] == "min")
                bar_->SetMin(value);
            else if (parts[0] == "max")
                bar_->SetMax(value);
            else if (parts[0] == "pos")
                bar_->SetPosition(value);
            else
                bar_->SetFrequency(value);
        }
        // The extra parentheses keep the commas of the braced list from being read as separators
        // of macro arguments.
        QTEST((Ints{bar_->Min(), bar_->Max(), bar_->Position()}), "after");
        QTEST(positions_, "handlerSaw");
    }

    void trackBarErrorInProgramsChangeReachesTheProgram()
    {
        // Replaces the logging handler from init(), so positions_ stays empty in this test.
        bar_->OnChange = [] { throw rtl::Exception("Nejde to"); };
        QString caught;
        try {
            // If the handler ran here, its exception would skip SetPosition() and leave the
            // position at 0, which the check for 7 would catch.
            bar_->SetMax(20);   // moves nothing
            bar_->SetPosition(7);
        } catch (const rtl::Exception& e) {
            caught = QString::fromStdString(e.Message());
        }
        QCOMPARE(caught, QString("Nejde to"));
        // The new position is stored before the handler runs and is not rolled back when the
        // handler throws.
        QCOMPARE(bar_->Position(), 7);
        QCOMPARE(errors_, QStringList{}); // not shown: the program's handler decides
    }

    // A user's action runs the handler twice, and does so even when the position cannot move: Left
    // at 0 gives 0, 0. This differs from the program's own SetPosition(), which stays silent when
    // nothing moves.
    void trackBarUserScrolls_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("end");
        QTest::addColumn<Ints>("handlerSaw"); // the action, then the end of the key or mouse press
        QTest::newRow("right arrow") << 5 << "Right" << 6 << Ints{6, 6};
        QTest::newRow("left arrow at the minimum: the position stays") << 0 << "Left" << 0 << Ints{0, 0};
        // A page is 2 steps and Page Up raises the value: 5 + 2 = 7, while Page Down gives 5 - 2 =
        // 3.
        QTest::newRow("Page Up") << 5 << "PageUp" << 7 << Ints{7, 7};
        QTest::newRow("Page Down") << 5 << "PageDown" << 3 << Ints{3, 3};
        QTest::newRow("Home") << 5 << "Home" << 0 << Ints{0, 0};
        QTest::newRow("End at the maximum: the position stays") << 10 << "End" << 10 << Ints{10, 10};
        QTest::newRow("click in the channel right of the slider") << 5 << "channel" << 7 << Ints{7, 7};
    }

    void trackBarUserScrolls()
    {
        QFETCH(int, start);
        QFETCH(QString, action);
        bar_->SetPosition(start);
        bar_->SetFocus();
        // Moving to the start position has already logged an entry in most rows; it is dropped so
        // that the log holds just the user's action.
        positions_.clear();

        if (action == "channel") {
            // Five pixels from the right edge is well past the slider at 5. The click moves by one
            // page, to 7, rather than jumping to the clicked place.
            QTest::mouseClick(bar_, Qt::LeftButton, {}, QPoint(bar_->width() - 5, 18));
        } else {
            const QMap<QString, Qt::Key> keys{{"Right", Qt::Key_Right},   {"Left", Qt::Key_Left},
                                              {"PageUp", Qt::Key_PageUp}, {"PageDown", Qt::Key_PageDown},
                                              {"Home", Qt::Key_Home},     {"End", Qt::Key_End}};
            QTest::keyClick(bar_, keys[action]);
        }

        QTEST(bar_->Position(), "end");
        QTEST(positions_, "handlerSaw");
    }

    void trackBarDragRunsTheHandlerAtEachStepAndTheEnd()
    {
        // The rectangle of the whole control, used for its width; the channel lies inside it.
        const QRect groove = bar_->rect();
        QTest::mousePress(bar_, Qt::LeftButton, {}, QPoint(10, 18)); // on the slider at 0
        // With a width of 150 the moves go to 30, 50 and so on up to 170, which is past the
        // control's edge. The position must stop at 10 there.
        for (int x = 30; x <= groove.width() + 20; x += 20) // on past the channel's end
            QTest::mouseMove(bar_, QPoint(x, 18));
        QTest::mouseRelease(bar_, Qt::LeftButton, {}, QPoint(groove.width() + 20, 18));

        QCOMPARE(bar_->Position(), 10);
        // How many steps are logged depends on pixel geometry, so just a lower bound is checked.
        // It also guards the index below: size() is unsigned, and size() - 2 would wrap around on
        // a shorter log.
        QVERIFY2(positions_.size() >= 3, qPrintable(QString::number(positions_.size())));
        QCOMPARE(positions_.back(), 10);
        QCOMPARE(positions_[positions_.size() - 2], 10); // the drag's last step, then its end
    }

    // Every row starts with entry 0 of three selected. The event is expected where a user's action
    // changes the selection, and not where the same entry stays selected.
    void listSelectionEventIsTheUsersAlone_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("the program's own selection") << "program 2" << 2 << QStringList{};
        QTest::newRow("a click on an entry") << "click 2" << 2 << QStringList{"click 2"};
        QTest::newRow("a click on the selected entry") << "click 0" << 0 << QStringList{};
        QTest::newRow("Ctrl and a click keep the one selected entry") << "ctrl click 0" << 0 << QStringList{};
        QTest::newRow("a click below the entries") << "below" << 0 << QStringList{};
        QTest::newRow("down arrow") << "Down" << 1 << QStringList{"click 1"};
        QTest::newRow("End") << "End" << 2 << QStringList{"click 2"};
        // All three entries fit on one page, so Page Down lands on the last one, index 2.
        QTest::newRow("Page Down") << "PageDown" << 2 << QStringList{"click 2"};
        QTest::newRow("up arrow on the first entry") << "Up" << 0 << QStringList{};
    }

    void listSelectionEventIsTheUsersAlone()
    {
        QFETCH(QString, action);
        Fill({"Anna", "Jan", "Eva"});
        list_->SetFocus();
        // The mouse events of an item view go to its viewport, while keys go to the list itself.
        QWidget* entries = list_->viewport();
        const QMap<QString, Qt::Key> keys{{"Down", Qt::Key_Down}, {"End", Qt::Key_End},
                                          {"PageDown", Qt::Key_PageDown}, {"Up", Qt::Key_Up}};
        // mid(8) skips "program " and mid(6) below skips "click ". "ctrl click 0" does not begin
        // with "click ", so it falls through to its own branch.
        if (action.startsWith("program "))
            list_->SetItemIndex(action.mid(8).toInt());
        else if (action.startsWith("click "))
            QTest::mouseClick(entries, Qt::LeftButton, {}, EntryCentre(action.mid(6).toInt()));
        else if (action == "ctrl click 0")
            QTest::mouseClick(entries, Qt::LeftButton, Qt::ControlModifier, EntryCentre(0));
        else if (action == "below")
            QTest::mouseClick(entries, Qt::LeftButton, {}, QPoint(20, entries->height() - 5));
        else
            QTest::keyClick(list_, keys[action]);

        QTEST(list_->ItemIndex(), "selected");
        QTEST(events_, "events");
    }

    void listIncrementalSearch_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("selectionEvents");
        const QStringList names{"Anna", "Eva", "Evelína", "Emil", "Čestmír"};
        QTest::newRow("a letter selects the first entry beginning with it") << names << QStringList{"e"} << 1 << 1;
        // "e" selects Eva (1) and "em" then selects Emil (3), so two events are raised.
        QTest::newRow("letters typed together search together") << names << QStringList{"em"} << 3 << 2;
        // "E" selects Eva, "EV" still matches Eva and raises nothing, and "EVE" moves on to
        // Evelína: three keys, two events.
        QTest::newRow("letter case is ignored") << names << QStringList{"EVE"} << 2 << 2;
        QTest::newRow("a short pause: still one search") << names << QStringList{"e", "+50", "m"} << 3 << 2;
        // Were the text still "ea", nothing would match and Eva would stay selected. Index 0 shows
        // that "a" began a new search.
        QTest::newRow("500 ms apart: a new search") << names << QStringList{"e", "+500", "a"} << 0 << 2;
        QTest::newRow("a new search after each pause") << names << QStringList{"em", "+600", "a", "+600", "č"} << 4 << 4;
        QTest::newRow("no entry begins with it: the selection stays") << names << QStringList{"x"} << 0 << 0;
        // "e" selects 1, "ev" changes nothing, "eve" selects 2, and Backspace searches "ev" again
        // from the top and returns to 1: three events.
        QTest::newRow("Backspace shortens the search text") << names << QStringList{"eve", "BS"} << 1 << 3;
        // "a" finds Anna already selected and raises nothing, so the one event comes from
        // Backspace. Emptying the text raises it without any change of selection.
        QTest::newRow("Backspace to an empty text selects the first entry, even the selected one")
            << names << QStringList{"a", "BS"} << 0 << 1;
        QTest::newRow("Backspace after a pause: the first entry")
            << names << QStringList{"e", "+600", "BS"} << 0 << 2;
        QTest::newRow("a Czech letter") << names << QStringList{"č"} << 4 << 1;
        QTest::newRow("Backspace in an empty list raises the event with nothing selected")
            << QStringList{} << QStringList{"BS"} << -1 << 1;
    }

    void listIncrementalSearch()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, keys);
        Fill(entries);

        TypeIntoList(keys);

        QTEST(list_->ItemIndex(), "selected");
        // The list also logs a "key" entry for its characters; the anchored pattern counts the
        // selection events alone.
        QTEST(int(events_.filter(QRegularExpression("^click ")).size()), "selectionEvents");
    }

    void listDoubleClick_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("on an entry: its first click selects it")
            << QStringList{"Anna", "Jan", "Eva"} << QStringList{"click 2", "double click 2"};
        QTest::newRow("in an empty list") << QStringList{} << QStringList{"double click -1"};
    }

    void listDoubleClick()
    {
        QFETCH(QStringList, entries);
        Fill(entries);
        // An empty list has no entry to aim at, so a fixed point inside the viewport is used.
        const QPoint where = entries.isEmpty() ? QPoint(20, 20) : EntryCentre(2);
        QTest::mouseDClick(list_->viewport(), Qt::LeftButton, {}, where);
        QTEST(events_, "events");
    }

    void listCharacterKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << "\r" << QStringList{"key 13"};
        QTest::newRow("Enter of the number pad") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "\r" << QStringList{"key 13"};
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << "\x1b" << QStringList{"key 27"};
        // "j" is 106. The order of the two entries is the point: the key handler runs before the
        // search moves the selection to Jan.
        QTest::newRow("a letter, before the search selects") << int(Qt::Key_J) << 0 << "j" << QStringList{"key 106", "click 1"};
        // The handler gets a single char, so "š" must arrive as the one byte 154, though it takes
        // two bytes in UTF-8. No entry begins with it, so no click follows.
        QTest::newRow("a Czech letter in the program's code page") << int(Qt::Key_unknown) << 0 << "š" << QStringList{"key 154"};
        // The event does carry the text "j", so the Alt modifier has to be checked: neither the
        // key handler nor the search may react.
        QTest::newRow("Alt with a letter is no character") << int(Qt::Key_J) << int(Qt::AltModifier) << "j" << QStringList{};
        QTest::newRow("an arrow is no character") << int(Qt::Key_Down) << 0 << "" << QStringList{"click 1"};
    }

    void listCharacterKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        Fill({"Anna", "Jan", "Eva"});
        // Built by hand so that key, modifiers and text can be set independently of each other.
        // Just the press is sent.
        QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
        QApplication::sendEvent(list_, &event);
        QTEST(events_, "events");
    }

    void listKeyPressHandlerCanKeepTheKey()
    {
        Fill({"Anna", "Jan", "Eva"});
        // The parameter is a reference, and setting it to 0 uses the key up. Otherwise "j" would
        // select Jan, index 1.
        list_->OnKeyPress = [](char& key) { key = 0; };
        QTest::keyClick(list_, Qt::Key_J);
        QCOMPARE(list_->ItemIndex(), 0);
    }

    void announcementIsANotificationThatShowsNothing()
    {
        vcl::Announce(form_.get(), QStringLiteral("Předčítání uloženo"));
        vcl::Announce(form_.get(), QStringLiteral("Čtení titulků spuštěno"));
        // One notification, the last one told, shown (screen readers say it as it shows) with
        // nothing to draw.
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form_.get());
        QStringList notices;
        for (int i = 0; i < window->childCount(); ++i) {
            QAccessibleInterface* child = window->child(i);
            if (child->role() != QAccessible::Notification)
                continue;
            // Every notification among the window's children is collected, so one left over from
            // the first announcement would show up as a second name.
            notices << child->text(QAccessible::Name);
            QVERIFY(!child->state().invisible);
            QVERIFY(child->rect().isEmpty());
        }
        QCOMPARE(notices, QStringList{"Čtení titulků spuštěno"});
    }

    void keyPreviewSeesEachKeyOnceBeforeTheFocusedControl_data()
    {
        QTest::addColumn<bool>("onList");
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("events");
        // 39 appears once although the key is pressed and released: the preview covers the press
        // alone. The two changes are the bar's usual pair, the action and its end.
        QTest::newRow("right arrow on the track bar")
            << false << int(Qt::Key_Right) << QStringList{"down 39", "change 1", "change 1"};
        QTest::newRow("Ctrl on the track bar") << false << int(Qt::Key_Control) << QStringList{"down 17"};
        // The list passes Ctrl on to the window; it is still previewed once.
        QTest::newRow("Ctrl on the list") << true << int(Qt::Key_Control) << QStringList{"down 17"};
        QTest::newRow("down arrow on the list") << true << int(Qt::Key_Down) << QStringList{"down 40", "click 1"};
    }

    void keyPreviewSeesEachKeyOnceBeforeTheFocusedControl()
    {
        QFETCH(bool, onList);
        QFETCH(int, key);
        Fill({"Anna", "Jan"});
        form_->SetKeyPreview(true);
        // The form's handler and the controls' handlers write to the same log, which is what lets
        // the test check their order.
        form_->OnKeyDown = [this](uint16_t& code, vcl::TShiftState) { events_ << "down " + QString::number(code); };
        bar_->OnChange = [this] { events_ << "change " + QString::number(bar_->Position()); };
        // The two control types share no pointer type on their own, so one side is cast to
        // QWidget* for the conditional expression.
        QWidget* focus = onList ? static_cast<QWidget*>(list_) : bar_;
        focus->setFocus();

        QTest::keyClick(focus, Qt::Key(key));

        QTEST(events_, "events");
    }

    void keyPreviewCodes_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("code");
        QTest::addColumn<uint>("shift");
        // A modifier key going down is held with itself.
        QTest::newRow("Ctrl") << int(Qt::Key_Control) << 0 << 17 << vcl::ssCtrl;
        QTest::newRow("Shift") << int(Qt::Key_Shift) << 0 << 16 << vcl::ssShift;
        QTest::newRow("Alt") << int(Qt::Key_Alt) << 0 << 18 << vcl::ssAlt;
        QTest::newRow("Ctrl+A") << int(Qt::Key_A) << int(Qt::ControlModifier) << 65 << vcl::ssCtrl;
        // The shift state is a set of bits, so held keys are combined with a bitwise or.
        QTest::newRow("Shift+Alt+F1") << int(Qt::Key_F1) << int(Qt::ShiftModifier | Qt::AltModifier)
                                      << 112 << (vcl::ssShift | vcl::ssAlt);
        // 0u rather than 0, because Qt Test insists that a value has exactly the type of its
        // column.
        QTest::newRow("5") << int(Qt::Key_5) << 0 << 53 << 0u;
        QTest::newRow("F1") << int(Qt::Key_F1) << 0 << 112 << 0u;
        QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << 13 << 0u;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << 27 << 0u;
    }

    void keyPreviewCodes()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        // No row expects code 0, so a handler that never ran fails the comparison.
        uint16_t seen = 0;
        vcl::TShiftState seenShift = 0;
        form_->SetKeyPreview(true);
        form_->OnKeyDown = [&](uint16_t& code, vcl::TShiftState shift) { seen = code; seenShift = shift; };
        bar_->setFocus();
        // The event has no text, so the code must be derived from the key alone.
        QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        QApplication::sendEvent(bar_, &event);
        QTEST(int(seen), "code");
        QTEST(seenShift, "shift");
    }

    void keyPreviewHandlerCanKeepTheKey()
    {
        form_->SetKeyPreview(true);
        // A code set to 0 stops the key before it reaches the focused control. Otherwise Right
        // would move the bar to 1.
        form_->OnKeyDown = [](uint16_t& code, vcl::TShiftState) { code = 0; };
        bar_->setFocus();
        QTest::keyPress(bar_, Qt::Key_Right);
        QCOMPARE(bar_->Position(), 0);
        // The unchanged position would not be enough: a key that reaches the bar runs its handler
        // even when nothing moves.
        QCOMPARE(positions_, Ints{});
    }

    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("otherIsDefault");
        QTest::newRow("Return") << int(Qt::Key_Return) << false;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << false;
        // The focused button takes precedence over the default one; "other" in the log would mean
        // the default button was pressed.
        QTest::newRow("Return with another button the default") << int(Qt::Key_Return) << true;
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(int, key);
        QFETCH(bool, otherIsDefault);
        auto* focused = new vcl::TButton(form_.get(), QStringLiteral("Focused"), 10, 120, 75, 25);
        auto* other = new vcl::TButton(form_.get(), QStringLiteral("Other"), 100, 120, 75, 25);
        focused->show(); // made after the window was shown
        other->show();
        if (otherIsDefault)
            other->SetDefault();
        focused->OnClick = [this] { events_ << "focused"; };
        other->OnClick = [this] { events_ << "other"; };
        form_->SetKeyPreview(true);
        form_->OnKeyDown = [this](uint16_t& code, vcl::TShiftState) { events_ << "down " + QString::number(code); };
        focused->SetFocus();
        // Focus may arrive after SetFocus() has returned, so this runs the event loop until it
        // does.
        QTRY_COMPARE(QApplication::focusWidget(), focused);

        QTest::keyClick(focused, Qt::Key(key));

        // Both Enter keys are previewed as 13, and the press and release together click the button
        // just once.
        QCOMPARE(events_, (QStringList{"down 13", "focused"}));
    }

    // X11 repeats no modifier; a held Ctrl repeats all the same, and each repeat is previewed.
    void heldCtrlRepeatsUntilItEnds_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("Ctrl comes up") << "release";
        QTest::newRow("another key goes down") << "other key";
        QTest::newRow("the window loses the keyboard") << "deactivate";
    }
    void heldCtrlRepeatsUntilItEnds()
    {
        QFETCH(QString, end);
        int ctrlDowns = 0;
        form_->SetKeyPreview(true);
        form_->OnKeyDown = [&](uint16_t& code, vcl::TShiftState shift) {
            // Counts Ctrl held on its own, so the A pressed in one of the rows does not add to the
            // count.
            if (code == vcl::VK_CONTROL && shift == vcl::ssCtrl)
                ++ctrlDowns;
        };
        bar_->setFocus();

        QTest::keyPress(bar_, Qt::Key_Control);
        QCOMPARE(ctrlDowns, 1);
        // The test sends nothing more here, so at least two of the three must be repeats made by
        // the program. The long limit allows for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(ctrlDowns >= 3, 10000);

        // Declared outside the branch so that the second window stays open during the final wait;
        // closing it earlier could give the keyboard back to the form.
        QWidget elsewhere;
        if (end == "release") {
            QTest::keyRelease(bar_, Qt::Key_Control);
        } else if (end == "other key") {
            // Ctrl is still down and its release is never sent, so the other key alone has to end
            // the repeats.
            QTest::keyPress(bar_, Qt::Key_A, Qt::ControlModifier);
        } else {
            elsewhere.show();
            elsewhere.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        }
        const int downs = ctrlDowns;
        // qWait() runs the event loop, unlike qSleep(), so a repeat timer left running would fire
        // here and raise the count.
        QTest::qWait(1500); // three times the delay before a key repeats
        QCOMPARE(ctrlDowns, downs);
        QCOMPARE(errors_, QStringList{});
    }
};

KAVENOR_TEST_MAIN(VclControlsTest)
#include "tst_vcl_controls.moc"
