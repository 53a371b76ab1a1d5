// The main window and the About box as the user meets them: every control's place, size,
// caption, tab order and first state; the menu; F1, Alt+H and Enter on a button; the About
// box shown modally and closed every way. The windows are built as the program starts them, on
// a scripted speech engine and player.
#include "platform/vcl/Appearance.h"
#include "player/PlayerLink.h"
#include "support/MessageBoxWatcher.h"
#include "support/doubles/RecordingManual.h"
#include "support/TestMain.h"
#include "support/WindowTest.h"
#include "ui/Program.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QAccessible>
#include <QFocusFrame>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

using WidgetOf = std::function<QWidget*()>;

// One row of a window's layout. A control's place is measured from its container: the client
// area of its window, or the panel it sits on.
struct Control {
    // Key for ControlNamed, and the tag of the control's row in the layout test, so the data rows
    // of other tests must spell it exactly as here.
    const char* name;
    // A lookup instead of a pointer: the table is built once, while init starts the program again
    // for each test row, so the widget has to be read from Form1 or AboutBox at the moment of use.
    WidgetOf widget;
    WidgetOf container;
    // With a width of -1 the layout test compares the top left corner and leaves the size alone,
    // the height included; resizingMovesNoControl checks the 2 pixel height of Bevel1.
    QRect place; // a width of -1: the control fits its caption, or spans the client area
    QString caption;
    // Compared as an order among the tab stops of one window, so gaps do no harm: in the main
    // window the stops carry 0, 1, 3, 4, 5, 6 and 7, because the caption hlasstatic holds 2.
    int tabOrder; // -1: none
    bool tabStop;
    // The state right after the program has started, before a voice or a file is chosen.
    bool enabled;
};

QWidget* MainClient() { return ui::Form1->ClientArea(); }
QWidget* AboutClient() { return ui::AboutBox->ClientArea(); }
QWidget* AboutPanel() { return ui::AboutBox->Panel1; }

// The single source for the layout, tab order and name lookups. Rows are passed between a data
// function and its test as an index into this vector, which stays valid because the vector is
// constant and built on the first call.
const std::vector<Control>& Layout()
{
    using namespace ui;
    static const std::vector<Control> controls = {
        {"Bevel1", [] { return Form1->Bevel1; }, MainClient, {0, 0, -1, 2}, "", -1, false, true},
        {"Button1", [] { return Form1->Button1; }, MainClient, {226, 282, 75, 25}, "Start", 0, true, false},
        {"Button2", [] { return Form1->Button2; }, MainClient, {226, 234, 75, 25}, "Otevřít titulky", 1, true, false},
        {"hlasstatic", [] { return Form1->hlasstatic; }, MainClient, {64, 48, 31, 17}, "&Hlas", 2, false, true},
        {"hlaslist", [] { return Form1->hlaslist; }, MainClient, {96, 48, 121, 97}, "", 3, true, true},
        {"vyberhlasbtn", [] { return Form1->vyberhlasbtn; }, MainClient, {120, 168, 75, 25}, "Vyber hlas", 4, true, true},
        {"speedtb", [] { return Form1->speedtb; }, MainClient, {312, 32, 150, 45}, "", 5, true, false},
        {"pitchtb", [] { return Form1->pitchtb; }, MainClient, {312, 104, 150, 45}, "", 6, true, false},
        {"volumetb", [] { return Form1->volumetb; }, MainClient, {312, 176, 150, 45}, "", 7, true, false},
        {"speedstatic", [] { return Form1->speedstatic; }, MainClient, {368, 56, 45, 17}, "Rychlost", 8, false, false},
        {"pitchstatic", [] { return Form1->pitchstatic; }, MainClient, {368, 136, 33, 17}, "Výška", 9, false, false},
        {"volumestatic", [] { return Form1->volumestatic; }, MainClient, {368, 208, 44, 17}, "Hlasitost", 10, false, false},
        {"Panel1", [] { return AboutBox->Panel1; }, AboutClient, {8, 24, 281, 161}, "", 0, false, true},
        {"ProgramIcon", [] { return AboutBox->ProgramIcon; }, AboutPanel, {8, 8, 65, 57}, "", -1, false, true},
        {"ProductName", [] { return AboutBox->ProductName; }, AboutPanel, {88, 16, -1, 0}, "Kavenor", -1, false, true},
        {"Version", [] { return AboutBox->Version; }, AboutPanel, {88, 40, -1, 0}, "Verze 1.0", -1, false, true},
        {"Copyright", [] { return AboutBox->Copyright; }, AboutPanel, {8, 72, -1, 0}, "Copyright © 2026 Kavenor", -1, false, true},
        {"Comments", [] { return AboutBox->Comments; }, AboutPanel, {8, 96, -1, 0}, "", -1, false, true},
        {"OKButton", [] { return AboutBox->OKButton; }, AboutClient, {111, 188, 75, 25}, "OK", 1, true, true},
    };
    return controls;
}

using ItemOf = std::function<vcl::TMenuItem*()>;

// One menu of the bar, or one item of a menu.
struct MenuEntry {
    const char* name;
    ItemOf item;
    // Tested as a bool in menu(): an empty function sends the lookup to the menu bar's own
    // actions.
    ItemOf menu; // empty: a menu on the bar
    // Index in the action list of the bar or of the parent menu, counted from 0.
    int position;
    QString caption;
    QKeySequence shortCut;
    // The default lets a row leave the value out; the one row that gives it is the item that
    // starts disabled.
    bool enabledAtStart = true;
};

const std::vector<MenuEntry>& Menu()
{
    using ui::Form1;
    static const std::vector<MenuEntry> entries = {
        {"Program1", [] { return Form1->Program1; }, {}, 0, "&Program", {}},
        // Waits for a voice and a subtitle file.
        {"Ulozitpredcitani1", [] { return Form1->Ulozitpredcitani1; }, [] { return Form1->Program1; }, 0,
         "&Uložit předčítání…", {}, false},
        {"Ztiitfilmpiten1", [] { return Form1->Ztiitfilmpiten1; }, [] { return Form1->Program1; }, 1,
         "&Ztišit film při čtení", {}},
        {"Konec1", [] { return Form1->Konec1; }, [] { return Form1->Program1; }, 2, "&Konec", {}},
        {"Npovda2", [] { return Form1->Npovda2; }, {}, 1, "&Nápověda", {}},
        {"Nvod1", [] { return Form1->Nvod1; }, [] { return Form1->Npovda2; }, 0, "Ná&vod", QKeySequence(Qt::Key_F1)},
        {"Oprogramu1", [] { return Form1->Oprogramu1; }, [] { return Form1->Npovda2; }, 1, "&O programu", {}},
    };
    return entries;
}

// Linear search through the layout table. An unknown name gives nullptr, and the tests use the
// result as a widget straight away, so a control needs a row in Layout() before a test can name
// it.
QWidget* ControlNamed(const QString& name)
{
    for (const Control& control : Layout())
        if (name == control.name)
            return control.widget();
    return nullptr;
}

// The text as set, with its & marks. A widget that is neither a button nor a label yields a null
// string, which compares equal to the empty caption in the table.
QString CaptionOf(QWidget* widget)
{
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    return {};
}

// The room a control's caption is drawn in.
QRect CaptionRoom(QWidget* widget)
{
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        // The option is filled by hand because QPushButton keeps its own initStyleOption
        // protected. initFrom copies just the general widget state, so the default flag is added
        // separately; a style may reserve extra frame room for a default button.
        QStyleOptionButton option;
        option.initFrom(button);
        if (button->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
    return widget->contentsRect();
}

// Where a widget is, in the coordinates of another.
QRect PlaceIn(QWidget* widget, QWidget* container)
{
    // Goes through global coordinates, so the container need not be the direct parent. With a
    // client area whose origin is at 300,200 on the screen and Button1 at 526,482, the result
    // starts at 226,282.
    return QRect(widget->mapToGlobal(QPoint()) - container->mapToGlobal(QPoint()), widget->size());
}

// The places of the controls that take the Tab key in `window`, in the order Tab visits them.
QStringList TabStopsInOrder(QWidget* window)
{
    // The focus chain is a ring, so the walk ends when it is back at the window. Disabled controls
    // are in the chain too, which lets the order be checked in the first state, and widgets
    // without a tab stop row in the table are passed over.
    QStringList order;
    for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain())
        for (const Control& control : Layout())
            if (control.tabStop && control.widget() == w)
                order << control.name;
    return order;
}

QStringList TabStopsByTable(QWidget* window)
{
    // The expected counterpart of TabStopsInOrder. For the main window it gives Button1, Button2,
    // hlaslist, vyberhlasbtn, speedtb, pitchtb, volumetb.
    std::vector<const Control*> stops;
    for (const Control& control : Layout())
        if (control.tabStop && control.widget()->window() == window)
            stops.push_back(&control);
    // The numbers differ among the tab stops of one window, so the unstable sort still gives a
    // single result.
    std::sort(stops.begin(), stops.end(),
              [](const Control* a, const Control* b) { return a->tabOrder < b->tabOrder; });
    QStringList order;
    for (const Control* control : stops)
        order << control->name;
    return order;
}

} // namespace

// Qt Test runs init and cleanup around each data row, so a test may disable controls, replace
// handlers or change the current folder for its own row. startFolder_ is read when the object is
// built, before a test can move the current folder, and cleanup goes back to it.
class MainWindowTest : public WindowTest {
    Q_OBJECT

    QString startFolder_ = QDir::currentPath();

    // Opens the About box from its menu item and runs `whileShown` once the box is the active
    // window; closes the box with OK if it is still open then, so a failing test never hangs.
    void ShowAboutBox(std::function<void()> whileShown)
    {
        // Queued before the trigger below, because showing the box modally keeps that call from
        // returning until the box closes; the timer fires inside the box's own event loop. Callers
        // can therefore capture locals by reference and read the results after ShowAboutBox
        // returns.
        QTimer::singleShot(0, ui::AboutBox, [whileShown] {
            // The failure is reported with qFail as a plain call, since the QFAIL macro would
            // return from the lambda and skip the closing below. A failed QCOMPARE inside
            // whileShown leaves just that inner function, so the closing is still reached.
            if (QTest::qWaitFor([] { return ui::AboutBox->isActiveWindow(); }, 5000))
                whileShown();
            else
                QTest::qFail("the About box never became the active window", __FILE__, __LINE__);
            if (ui::AboutBox->isVisible())
                ui::AboutBox->OKButton->click();
        });
        ui::Form1->Oprogramu1->Action()->trigger();
    }

    void ClickInMainWindow(QWidget* control)
    {
        // The click goes to the native window, not to the widget: a click posted to a widget is
        // delivered to it directly, past the check that blocks a window behind a modal one. The
        // point is therefore in the coordinates of Form1.
        const QPoint at = control->mapTo(ui::Form1, control->rect().center());
        QTest::mouseClick(ui::Form1->windowHandle(), Qt::LeftButton, {}, at);
    }

private slots:
    void init() override
    {
        WindowTest::init();
        // Two voices are in place before StartProgram, so the engine already has them when the
        // program comes up.
        engine_->modes = {TestMode(0, "Anna"), TestMode(1, "Jan")};
        QVERIFY(StartProgram());
        ui::Form1->activateWindow(); // as a window manager does; an X server of the test's own has none
        // QApplication::focusWidget gives a widget of the active window, so the focus checks in
        // the tests depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(ui::Form1));
    }

    void cleanup() override
    {
        // Several tests make a temporary folder current and delete it on return; going back to the
        // first folder keeps the next row from starting in one that is gone.
        WindowTest::cleanup();
        QDir::setCurrent(startFolder_);
    }

    void window()
    {
        QCOMPARE(ui::Form1->windowTitle(), QStringLiteral("Kavenor"));
        // At its place wherever the screen holds it there (windowStaysOnTheScreen covers the rest).
        const QRect place(192, 107, 544, 375);
        // The size is checked on every screen, the position just where it fits: the rectangle ends
        // at x 736 and y 482, so a free area of 800 by 600 from 0,0 holds it and one of 640 by 480
        // does not.
        QCOMPARE(ui::Form1->frameGeometry().size(), place.size());
        if (ui::Form1->screen()->availableGeometry().contains(place))
            QCOMPARE(ui::Form1->frameGeometry(), place);
        QVERIFY(!ui::Form1->windowIcon().pixmap(32).isNull());
        QCOMPARE(ui::Form1->Timer->Interval(), 100);
        QVERIFY(!ui::Form1->Timer->Enabled());
        // Button1 and Button2 come earlier in the tab order but start disabled, which makes the
        // voice list the first stop that can take the focus.
        QCOMPARE(QApplication::focusWidget(), ui::Form1->hlaslist);

        // Screen readers find it as a window of that name.
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(ui::Form1);
        QVERIFY(reader);
        QCOMPARE(reader->role(), QAccessible::Window);
        QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("Kavenor"));

        QVERIFY(!ui::AboutBox->isVisible());
        QCOMPARE(ui::AboutBox->windowTitle(), QStringLiteral("O programu"));
        QCOMPARE(QAccessible::queryAccessibleInterface(ui::AboutBox)->role(), QAccessible::Dialog);
        QCOMPARE(ui::AboutBox->size(), QSize(298, 213));
        // Equal minimum and maximum sizes mean the user cannot resize the box.
        QCOMPARE(ui::AboutBox->minimumSize(), ui::AboutBox->maximumSize());
    }

    void layout_data()
    {
        // The index travels through the test data instead of the row itself, so Control need not
        // be known to Qt's meta-type system.
        QTest::addColumn<int>("row");
        for (size_t i = 0; i < Layout().size(); ++i)
            QTest::newRow(Layout()[i].name) << int(i);
    }
    void layout()
    {
        QFETCH(int, row);
        const Control& control = Layout()[size_t(row)];
        // The About box is opened for main window rows as well. Both windows are then on the
        // screen, and one set of checks, visibility included, serves the whole table.
        ShowAboutBox([control] {
            QWidget* widget = control.widget();
            const QRect place = PlaceIn(widget, control.container());
            QCOMPARE(place.topLeft(), control.place.topLeft());
            if (control.place.width() >= 0)
                QCOMPARE(place.size(), control.place.size());
            QCOMPARE(CaptionOf(widget), control.caption);
            QCOMPARE(widget->isEnabled(), control.enabled);
            // TabFocus is one bit of the policy and is also contained in StrongFocus and
            // WheelFocus, so a control that takes clicks as well still counts as a tab stop.
            QCOMPARE(bool(widget->focusPolicy() & Qt::TabFocus), control.tabStop);
            QVERIFY(widget->isVisible());
            // Set in pixels, not points, so the text keeps its size whatever the screen's
            // resolution; a font set in points would give -1 here.
            QCOMPARE(widget->font().pixelSize(), 11);

            // The caption shows whole: its text, as the face found draws it, fits the room.
            QString shown = control.caption;
            // Drops the marks that Qt does not draw: "&Hlas" becomes "Hlas". In a doubled mark the
            // first is kept and the second removed, so "A && B" becomes "A & B", as it is shown.
            shown.remove(QRegularExpression(QStringLiteral("&(?!&)")));
            const QFontMetrics metrics(widget->font());
            const QRect room = CaptionRoom(widget);
            // Controls without a caption are left out, as a line of text is higher than, for
            // example, the 2 pixels of Bevel1.
            if (!shown.isEmpty())
                QVERIFY2(metrics.horizontalAdvance(shown) <= room.width() && metrics.height() <= room.height(),
                         qPrintable(QStringLiteral("%1 x %2 px of text in %3 x %4 px, face %5")
                                        .arg(metrics.horizontalAdvance(shown)).arg(metrics.height())
                                        .arg(room.width()).arg(room.height())
                                        .arg(QFontInfo(widget->font()).family())));

            // Below the menu bar, never under it.
            if (widget->window() == ui::Form1)
                QVERIFY(!PlaceIn(widget, ui::Form1).intersects(PlaceIn(ui::Form1->mainmenu->Bar(), ui::Form1)));

            // Compares this control's position in the two lists, so speedtb has to be at index 4
            // in both, and a wrong order is reported under the names of the controls that moved.
            if (control.tabStop)
                QCOMPARE(TabStopsInOrder(widget->window()).indexOf(control.name),
                         TabStopsByTable(widget->window()).indexOf(control.name));
        });
    }

    void controlsAreNamedForScreenReaders_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label"); // the caption that labels it; empty: its own caption
        QTest::newRow("voice list") << "hlaslist" << "Hlas" << "hlasstatic";
        QTest::newRow("speed") << "speedtb" << "Rychlost" << "speedstatic";
        QTest::newRow("pitch") << "pitchtb" << "Výška" << "pitchstatic";
        QTest::newRow("volume") << "volumetb" << "Hlasitost" << "volumestatic";
        QTest::newRow("Vyber hlas") << "vyberhlasbtn" << "Vyber hlas" << "";
        QTest::newRow("Start") << "Button1" << "Start" << "";
    }
    void controlsAreNamedForScreenReaders()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(QString, label);
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(ControlNamed(control));
        QVERIFY(reader);
        QCOMPARE(reader->text(QAccessible::Name), name);
        if (label.isEmpty())
            return;
        // The control names its caption as its label, and the caption the control.
        const auto labels = reader->relations(QAccessible::Label);
        // Exactly one relation is asked for, so a second caption pointing at the same control
        // fails as well.
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->object(), ControlNamed(label));
        QAccessibleInterface* caption = QAccessible::queryAccessibleInterface(ControlNamed(label));
        const auto labelled = caption->relations(QAccessible::Labelled);
        QCOMPARE(labelled.size(), 1);
        QCOMPARE(labelled.first().first->object(), ControlNamed(control));
        // The voice list has no value interface and skips this check; a track bar reports 0 at the
        // start.
        if (auto* slider = reader->valueInterface())
            QCOMPARE(slider->currentValue().toInt(), 0);
    }

    void windowStaysOnTheScreen()
    {
        const QRect screen = ui::Form1->screen()->availableGeometry();
        QVERIFY2(screen.contains(ui::Form1->frameGeometry()),
                 qPrintable(QStringLiteral("window at %1,%2 %3x%4 on a screen of %5x%6")
                                .arg(ui::Form1->frameGeometry().x()).arg(ui::Form1->frameGeometry().y())
                                .arg(ui::Form1->frameGeometry().width()).arg(ui::Form1->frameGeometry().height())
                                .arg(screen.width()).arg(screen.height())));
        // The box is measured while it is shown, because its place on the screen is settled then.
        // Both checks use the frame, so the title bar must be on the screen too.
        ShowAboutBox([screen] { QVERIFY(screen.contains(ui::AboutBox->frameGeometry())); });
    }

    void focusedControlIsRinged_data()
    {
        QTest::addColumn<QString>("control");
        for (const char* name : {"hlaslist", "vyberhlasbtn", "Button2", "Button1", "speedtb", "pitchtb", "volumetb"})
            QTest::newRow(name) << name;
    }
    void focusedControlIsRinged()
    {
        QFETCH(QString, control);
        QWidget* widget = ControlNamed(control);
        // Some of these controls start disabled, and a disabled widget cannot take the focus.
        widget->setEnabled(true);
        // The band just outside the control, as drawn with the focus elsewhere and then on it.
        const int width = 2;
        // For Button2 at 226,234 with 75 by 25 pixels the band's outer edge is 224,232 with 79 by
        // 29. The geometry is relative to the parent and is later used to grab from the client
        // area, so the controls tested have to sit directly on it.
        const QRect band = widget->geometry().adjusted(-width, -width, width, width);
        // A caption laid over the lower part of a track bar is made after it and lies over the
        // ring too; the band is looked at where no such control covers it.
        QRegion covered;
        // Qt stacks sibling widgets in the order of this list, later ones on top. For example,
        // pitchtb ends at row 148 and its lower band is rows 149 and 150, while pitchstatic covers
        // rows 136 to 152. The focus frame is left out of the region, or the ring would hide
        // itself from the check.
        const QObjectList siblings = widget->parentWidget()->children();
        for (qsizetype i = siblings.indexOf(widget) + 1; i < siblings.size(); ++i)
            if (auto* above = qobject_cast<QWidget*>(siblings[i]); above && above->isVisible() &&
                                                                 !qobject_cast<QFocusFrame*>(above))
                covered += above->geometry();
        const auto bandColours = [&] {
            const QImage image = ui::Form1->ClientArea()->grab(band).toImage();
            const double scale = image.devicePixelRatio();
            QSet<QRgb> colours;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    // The image is in device pixels and the band in logical ones: at a scale of 2,
                    // image column 5 belongs to logical column 2.
                    const QPoint at = band.topLeft() + QPoint(int(x / scale), int(y / scale));
                    // Shrinking the band by its width gives back the control's own rectangle, so
                    // the colours come from the frame around it and not from the control's face.
                    if (!band.adjusted(width, width, -width, -width).contains(at) && !covered.contains(at))
                        colours.insert(image.pixel(x, y));
                }
            return colours;
        };
        // Both candidates are enabled at the start and can take the focus; the list stands in when
        // the button itself is under test.
        QWidget* elsewhere = widget == ui::Form1->vyberhlasbtn ? static_cast<QWidget*>(ui::Form1->hlaslist)
                                                               : ui::Form1->vyberhlasbtn;
        elsewhere->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), elsewhere);
        const QSet<QRgb> unfocused = bandColours();
        widget->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), widget);
        const QSet<QRgb> focused = bandColours();

        const QColor ring = vcl::FocusRingColor(ui::Form1->palette());
        // A set of exactly one colour means that the ring is closed: a gap, or a pixel blended
        // with the background, would add a second colour.
        QCOMPARE(focused, QSet<QRgb>{ring.rgb()});
        // Shows that the colour comes from the focus and was not there before.
        QVERIFY(!unfocused.contains(ring.rgb()));
        const QColor window = ui::Form1->palette().color(QPalette::Window);
        QVERIFY2(vcl::ContrastRatio(ring, window) >= 3.0,
                 qPrintable(QStringLiteral("ring %1 on %2").arg(ring.name(), window.name())));
    }

    void contrastIsMeasuredAsTheGuidelinesDo()
    {
        // The ratio is (lighter + 0.05) / (darker + 0.05) on relative luminance, so white on black
        // gives 1.05 / 0.05 = 21, the highest value, and a colour on itself gives 1.
        QCOMPARE(vcl::ContrastRatio(Qt::black, Qt::white), 21.0);
        QCOMPARE(vcl::ContrastRatio(Qt::white, Qt::white), 1.0);
        // The lightest grey that reads as text on white, by the guidelines' own example.
        QCOMPARE(std::round(vcl::ContrastRatio(QColor("#767676"), Qt::white) * 100) / 100, 4.54);
    }

    void disabledTextReads_data()
    {
        // Palette roles are stored as plain integers and cast back in the test. hlaslist has two
        // rows, because a selected entry is drawn with its own pair of roles.
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("text");
        QTest::addColumn<int>("background");
        QTest::newRow("static text") << "speedstatic" << int(QPalette::WindowText) << int(QPalette::Window);
        QTest::newRow("button") << "Button2" << int(QPalette::ButtonText) << int(QPalette::Button);
        QTest::newRow("list entry") << "hlaslist" << int(QPalette::Text) << int(QPalette::Base);
        QTest::newRow("selected list entry") << "hlaslist" << int(QPalette::HighlightedText) << int(QPalette::Highlight);
    }
    void disabledTextReads()
    {
        QFETCH(QString, control);
        QFETCH(int, text);
        QFETCH(int, background);
        QWidget* widget = ControlNamed(control);
        widget->setEnabled(false);
        const QPalette palette = widget->palette();
        // The Disabled group is named outright, so the colours read do not depend on which group
        // the widget is using at the moment.
        const QColor disabled = palette.color(QPalette::Disabled, QPalette::ColorRole(text));
        const QColor behind = palette.color(QPalette::Disabled, QPalette::ColorRole(background));
        QVERIFY2(vcl::ContrastRatio(disabled, behind) >= 4.5,
                 qPrintable(QStringLiteral("%1 on %2: %3:1").arg(disabled.name(), behind.name())
                                .arg(vcl::ContrastRatio(disabled, behind))));
        // Still told apart from enabled text.
        QVERIFY(disabled != palette.color(QPalette::Active, QPalette::ColorRole(text)));
    }

    void menu_data()
    {
        QTest::addColumn<int>("row");
        for (size_t i = 0; i < Menu().size(); ++i)
            QTest::newRow(Menu()[i].name) << int(i);
    }
    void menu()
    {
        QFETCH(int, row);
        const MenuEntry& entry = Menu()[size_t(row)];
        vcl::TMenuItem* item = entry.item();
        const QList<QAction*> siblings =
            entry.menu ? entry.menu()->Menu()->actions() : ui::Form1->mainmenu->Bar()->actions();
        // indexOf gives -1 for an item that hangs in another menu, so this checks the parent as
        // well as the position.
        QCOMPARE(siblings.indexOf(item->Action()), entry.position);
        QCOMPARE(item->Caption(), entry.caption);
        // Rows without a shortcut hold an empty sequence, so an unexpected shortcut on them fails
        // too.
        QCOMPARE(item->ShortCut(), entry.shortCut);
        QCOMPARE(item->Enabled(), entry.enabledAtStart);
    }

    void resizingMovesNoControl()
    {
        // The search is recursive and includes parts inside the controls; PlaceIn measures those
        // from the client area just the same.
        const QList<QWidget*> controls = ui::Form1->ClientArea()->findChildren<QWidget*>();
        QList<QRect> before;
        for (QWidget* control : controls)
            before << PlaceIn(control, ui::Form1->ClientArea());
        // The line under the menu reaches the client area's right edge, at first and after.
        QCOMPARE(before[controls.indexOf(ui::Form1->Bevel1)], QRect(0, 0, ui::Form1->ClientArea()->width(), 2));
        // One size below the starting one and one above it. At 300 pixels wide the track bars at x
        // 312 lie beyond the right edge and still have to keep their place. The places were
        // recorded before the first resize, so a shift left over from the small size shows at the
        // large one.
        for (const QSize size : {QSize(300, 200), QSize(900, 700)}) {
            ui::Form1->resize(size);
            QTRY_COMPARE(ui::Form1->size(), size);
            for (int i = 0; i < controls.size(); ++i) {
                const QRect place = controls[i] == ui::Form1->Bevel1
                                        ? QRect(0, 0, ui::Form1->ClientArea()->width(), 2)
                                        : before[i];
                QCOMPARE(PlaceIn(controls[i], ui::Form1->ClientArea()), place);
            }
        }
    }

    void f10OpensTheFirstMenu()
    {
        QTest::keyClick(ui::Form1->hlaslist, Qt::Key_F10);
        QTRY_VERIFY(ui::Form1->Program1->Menu()->isVisible());
        QCOMPARE(ui::Form1->mainmenu->Bar()->activeAction(), ui::Form1->Program1->Action());
        // Closes the popup again, so that the test does not end with a menu open.
        QTest::keyClick(ui::Form1->Program1->Menu(), Qt::Key_Escape);
        QTRY_VERIFY(!ui::Form1->Program1->Menu()->isVisible());
    }

    void manualOpensWhereverTheFocusIs_data()
    {
        QTest::addColumn<QString>("control"); // empty: the menu item is chosen instead
        QTest::newRow("voice list") << "hlaslist";
        QTest::newRow("Vyber hlas") << "vyberhlasbtn";
        QTest::newRow("Otevřít titulky") << "Button2";
        QTest::newRow("Start") << "Button1";
        QTest::newRow("speed") << "speedtb";
        QTest::newRow("menu item") << "";
    }
    void manualOpensWhereverTheFocusIs()
    {
        QFETCH(QString, control);
        RecordingManual manual;
        // The program looks for the manual in the current folder, so this makes it find the
        // recording one.
        QVERIFY(QDir::setCurrent(manual.Folder()));

        if (control.isEmpty()) {
            ui::Form1->Nvod1->Action()->trigger();
        } else {
            QWidget* widget = ControlNamed(control);
            widget->setEnabled(true);
            widget->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), widget);
            QTest::keyClick(widget, Qt::Key_F1);
        }
        // The opening may happen after the key press has returned, so it is waited for, up to 10
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(manual.Openings(), 1, 10000);
    }

    void missingManualShowsOnlyTheShellsBox()
    {
        QTemporaryDir empty;
        QVERIFY(QDir::setCurrent(empty.path()));
        QStringList errors;
        vcl::Application->OnException = [&](const std::exception& e) { errors << e.what(); };
        MessageBoxWatcher boxes;

        QTest::keyClick(ui::Form1->hlaslist, Qt::Key_F1);
        // The handler holds a reference to the local list, so it is taken off before the first
        // check that could leave the function early.
        vcl::Application->OnException = nullptr;

        QCOMPARE(errors, QStringList());
        // Read without waiting: the box has to appear, and be recorded, while the key press is
        // being handled.
        QCOMPARE(boxes.Boxes().size(), 1);
        QCOMPARE(boxes.Boxes()[0].caption, QStringLiteral("kavenor.txt"));
        QVERIFY(boxes.Boxes()[0].text.contains(QStringLiteral("„kavenor.txt“ ve složce „%1“").arg(empty.path())));
        QVERIFY(ui::Form1->isVisible());
    }

    void f1OpensAnExecutableManualWithoutRunningIt()
    {
        RecordingManual manual(true);
        QVERIFY(QDir::setCurrent(manual.Folder()));
        QTest::keyClick(ui::Form1->hlaslist, Qt::Key_F1);
        QTRY_COMPARE_WITH_TIMEOUT(manual.Openings(), 1, 10000);
        // Read after the opening has been recorded, since a check straight after the key press
        // could pass before anything had happened.
        QVERIFY(!manual.Ran());
    }

    void missingManualSaysWhereItWasLookedFor()
    {
        QTemporaryDir empty;
        QVERIFY(QDir::setCurrent(empty.path()));
        // Has to exist during the key press, because a missing manual also brings up a message
        // box, as in missingManualShowsOnlyTheShellsBox.
        MessageBoxWatcher shellsBox;
        // The standard error stream goes to a file while F1 is pressed.
        QTemporaryFile said;
        QVERIFY(said.open());
        // Empties the buffer first, so that earlier output does not land in the file.
        std::fflush(stderr);
        const int stream = dup(STDERR_FILENO);
        dup2(said.handle(), STDERR_FILENO);
        QTest::keyClick(ui::Form1->hlaslist, Qt::Key_F1);
        // Text still in the buffer has to reach the file before the descriptor is switched back.
        // No check stands between the two switches, so the real error stream is restored on every
        // path.
        std::fflush(stderr);
        dup2(stream, STDERR_FILENO);
        close(stream);

        QFile written(said.fileName()); // at its start: `said` shares its offset with the stream
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(written.readAll()).split('\n', Qt::SkipEmptyParts);
        // Other messages on the stream are ignored, but a second line that speaks of the manual
        // would fail the comparison.
        QCOMPARE(lines.filter(QStringLiteral("manual")),
                 QStringList{"Kavenor: no manual at " + QDir::current().filePath("kavenor.txt")});
    }

    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("Vyber hlas") << "vyberhlasbtn";
        QTest::newRow("Otevřít titulky") << "Button2";
        QTest::newRow("Start") << "Button1";
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, control);
        auto* button = static_cast<vcl::TButton*>(ControlNamed(control));
        int clicks = 0;
        // Replaces the button's handler, so the press is counted and does nothing else.
        button->OnClick = [&] { ++clicks; };
        button->SetEnabled(true);
        button->SetFocus();
        QTRY_COMPARE(QApplication::focusWidget(), button);
        QTest::keyClick(button, Qt::Key_Return);
        // Exactly one: Enter must neither be ignored nor press the button twice.
        QCOMPARE(clicks, 1);
    }

    void altHFocusesTheVoiceList_data()
    {
        QTest::addColumn<bool>("listEnabled");
        QTest::newRow("list and label enabled") << true;
        QTest::newRow("voice already selected") << false;
    }
    void altHFocusesTheVoiceList()
    {
        QFETCH(bool, listEnabled);
        // Where the focus is once the list is done with.
        QWidget* elsewhere = listEnabled ? static_cast<QWidget*>(ui::Form1->vyberhlasbtn)
                                         : ui::Form1->Button2;
        elsewhere->setEnabled(true);
        for (QWidget* voiceChoice : {static_cast<QWidget*>(ui::Form1->hlaslist),
                                     static_cast<QWidget*>(ui::Form1->hlasstatic),
                                     static_cast<QWidget*>(ui::Form1->vyberhlasbtn)})
            if (voiceChoice != elsewhere)
                voiceChoice->setEnabled(listEnabled);
        // Comes after the loop because the list has the focus at the start, and disabling a
        // focused widget makes Qt take the focus away from it.
        elsewhere->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), elsewhere);

        QTest::keyClick(elsewhere, Qt::Key_H, Qt::AltModifier);

        // The mark in "&Hlas" makes Alt+H the key for the list. With the list and its caption
        // disabled, the key has to leave the focus where it was.
        QCOMPARE(QApplication::focusWidget(),
                 listEnabled ? static_cast<QWidget*>(ui::Form1->hlaslist) : elsewhere);
    }

    void aboutBoxIsTheSameEachTime()
    {
        QList<QWidget*> shown;
        for (int i = 0; i < 2; ++i)
            ShowAboutBox([&] { shown << QApplication::activeModalWidget(); });
        // Equal pointers show that closing the box hides it and that the same object comes back. A
        // round in which the box did not become active would leave the list short and fail here
        // too.
        QCOMPARE(shown, (QList<QWidget*>{ui::AboutBox, ui::AboutBox}));
        QCOMPARE(ui::AboutBox->ProductName->text(), QStringLiteral("Kavenor"));
        QVERIFY(!ui::AboutBox->ProgramIcon->pixmap().isNull());
        QVERIFY(!ui::AboutBox->isVisible());
    }

    void aboutBoxClosesEveryWay_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("OK") << "OK";
        QTest::newRow("Enter") << "Enter";
        QTest::newRow("Esc") << "Esc";
        QTest::newRow("close button") << "close button";
    }
    void aboutBoxClosesEveryWay()
    {
        QFETCH(QString, how);
        // Stays false if the box does not become active or if the focus check inside the lambda
        // fails, so neither can pass as a closed box.
        bool closed = false;
        ShowAboutBox([&] {
            QWidget* focus = QApplication::focusWidget();
            QCOMPARE(focus, ui::AboutBox->OKButton);
            if (how == "OK") {
                QTest::mouseClick(ui::AboutBox->OKButton, Qt::LeftButton);
            } else if (how == "Enter") {
                QTest::keyClick(focus, Qt::Key_Return);
            } else if (how == "Esc") {
                QTest::keyClick(focus, Qt::Key_Escape);
            } else {
                QCloseEvent close; // as the window manager sends it for the title bar's button
                QCoreApplication::sendEvent(ui::AboutBox->windowHandle(), &close);
            }
            // Taken inside the lambda, before ShowAboutBox presses OK on a box that is still open
            // and hides the difference.
            closed = !ui::AboutBox->isVisible();
        });
        QVERIFY(closed);
        QTRY_VERIFY(ui::Form1->isActiveWindow());
    }

    void mainWindowTakesNoInputWhileTheAboutBoxShows()
    {
        RecordingManual manual;
        QVERIFY(QDir::setCurrent(manual.Folder()));
        int clicks = 0;
        ui::Form1->vyberhlasbtn->OnClick = [&] { ++clicks; };

        ShowAboutBox([&] {
            ClickInMainWindow(ui::Form1->vyberhlasbtn);
            // Sent to the native window of the box, as a real key would arrive. An opening caused
            // by it is found by the count at the end.
            QTest::keyClick(ui::AboutBox->windowHandle(), Qt::Key_F1);
        });
        QCOMPARE(clicks, 0);

        // Once the box is closed the same input gets through: one click, one opening.
        QTRY_VERIFY(ui::Form1->isActiveWindow());
        ClickInMainWindow(ui::Form1->vyberhlasbtn);
        QCOMPARE(clicks, 1);
        QTest::keyClick(ui::Form1->windowHandle(), Qt::Key_F1);
        QTRY_COMPARE_WITH_TIMEOUT(manual.Openings(), 1, 10000);
        // Leaves time for a second, late opening, for instance one set off by F1 in the About box,
        // before the count is read again.
        QTest::qWait(300);
        QCOMPARE(manual.Openings(), 1);
    }
};

// The class with Q_OBJECT is defined in a source file, so the generated .moc has to be included
// below it, where the class is already complete.
KAVENOR_TEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
