// The form and the controls the program's windows are built from. Each event a control raises
// runs its handler through the application's guard.
#pragma once

#include "platform/vcl/Application.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

namespace vcl {

using TNotifyEvent = std::function<void()>;

// The modifier keys held with a key: a set of these flags.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1;
constexpr TShiftState ssAlt = 2;
constexpr TShiftState ssCtrl = 4;

// A key going down, by its virtual-key code (17 for either Ctrl key). A handler that sets the key
// to 0 keeps it from going further.
using TKeyEvent = std::function<void(uint16_t& key, TShiftState shift)>;
constexpr uint16_t VK_CONTROL = 17;
// A character typed (13 for Enter, 8 for Backspace), as a byte of the program's code page. A
// handler that sets it to 0 keeps it from the control.
using TKeyPressEvent = std::function<void(char& key)>;

// What every control answers to, in the platform's names.
template <class Widget>
class TControl : public Widget {
public:
    using Widget::Widget;
    bool Enabled() const { return this->isEnabled(); }
    void SetEnabled(bool enabled) { this->setEnabled(enabled); }
    void SetFocus() { this->setFocus(Qt::OtherFocusReason); }
};

// Runs an event's handler, if one is set, through the application's guard.
void Fire(const TNotifyEvent& handler,
          TApplication::ErrorBox when = TApplication::ErrorBox::AtOnce);

// What closed a modal form: none yet, an OK button, or a cancel (Esc, the close button).
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

// A top-level window with a fixed layout of child controls in pixels. The controls live in its
// client area, below the menu bar when the window has one; a main window is a frame for screen
// readers.
class TForm : public QMainWindow {
public:
    explicit TForm(QWidget* parent = nullptr);

    // Places the window on the screen by its outer corner and outer size: the window manager's
    // frame, the menu bar and the client area together. A window that would reach past the
    // screen's edge (a small screen, or a large scale factor) is moved in, as far as its size
    // allows.
    void SetBounds(int left, int top, int width, int height);
    // A dialog: a fixed client size, no resizing, no minimise or maximise button, centred on
    // the screen whenever it is shown.
    void SetDialogBorder(int clientWidth, int clientHeight);
    QWidget* ClientArea() const { return client_; }

    // Closes the window as its close button does.
    void Close() { close(); }
    // Shows the window and keeps input away from every other window until it is closed;
    // returns how it was closed.
    int ShowModal();
    // Closes a modal form with this result.
    void SetModalResult(int result);

    // With key preview on, every key that goes down in the window reaches OnKeyDown before the
    // focused control, which then gets it as usual. Keys taken as shortcuts (Alt+letter of a
    // caption, menu keys) are not seen.
    void SetKeyPreview(bool on);
    TKeyEvent OnKeyDown;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FitOuterSize();
    void KeepOnScreen();

    QWidget* client_;
    QRect outerBounds_;
    bool centred_ = false;
    int modalResult_ = mrNone;
    QEventLoop* modalLoop_ = nullptr;
    QObject* keyPreview_ = nullptr;
};

// Where a control placed on `parent` lives: a form's client area, or the parent itself.
QWidget* ClientOf(QWidget* parent);

class TButton : public TControl<QPushButton> {
public:
    TButton(QWidget* parent, const QString& caption, int left, int top, int width, int height);
    TNotifyEvent OnClick;

    // Enter anywhere in the window presses the default button, Esc the cancel button.
    void SetDefault();
    void SetCancel();
    // A result other than none closes the modal form the button is on once it is pressed.
    void SetModalResult(int result) { modalResult_ = result; }

protected:
    // Enter presses the focused button, before any default button.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int modalResult_ = mrNone;
};

// A static text; an "&" in the caption marks the letter that, with Alt, focuses its buddy. It is
// drawn on the window's colour over whatever lies beneath it, and widens to fit its caption.
// Screen readers name its buddy after it: the control it is made the focus control of, or else
// the control it is laid over (a caption on the lower part of a track bar).
class TStaticText : public TControl<QLabel> {
public:
    TStaticText(QWidget* parent, const QString& caption, int left, int top, int width, int height);
    void SetFocusControl(QWidget* buddy) { setBuddy(buddy); }
    void SetCaption(const std::string& caption) { setText(QString::fromStdString(caption)); }
};

// A list box with one selected entry at most, entries in the order added. Texts are the
// program's single-byte texts.
class TListBox : public TControl<QListWidget> {
public:
    TListBox(QWidget* parent, int left, int top, int width, int height);
    void AddItem(const std::string& text);
    int Count() const { return count(); }
    std::string Item(int index) const;
    // -1 when no entry is selected. Setting it from the program raises no selection event.
    int ItemIndex() const;
    void SetItemIndex(int index);

    // The user changed the selection: a click, the arrow, Page, Home and End keys, or the
    // incremental search. Letters typed less than 500 ms apart form a search text, and the first
    // entry beginning with it, letter case ignored, is selected; Backspace shortens the text, and
    // when it is empty selects the first entry and raises the event even if nothing changed.
    TNotifyEvent OnClick;
    // A double click anywhere in the list, after its first click selected the entry under it.
    TNotifyEvent OnDblClick;
    // A character key, before the list handles it.
    TKeyPressEvent OnKeyPress;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

private:
    void Search(const QKeyEvent& event);
    void SelectByUser(int index, bool evenIfSelected);

    QString search_;
    // Our own clock, not the key events' time stamps: keys passed on by a screen reader all
    // carry the time stamp 0.
    QElapsedTimer sinceSearchKey_;
};

// A timer whose tick handler runs on the UI thread; ticks go on inside modal loops and a tick
// missed while one is handled is not made up.
class TTimer : public QObject {
public:
    explicit TTimer(QObject* parent, int intervalMs = 1000);
    bool Enabled() const { return timer_.isActive(); }
    void SetEnabled(bool enabled);
    int Interval() const { return timer_.interval(); }
    TNotifyEvent OnTimer;

private:
    QTimer timer_;
};

// The file-open dialog with the platform's defaults: every file listed, the system's title, a
// typed name need not exist, the name chosen last offered again.
class TOpenDialog : public QObject {
public:
    explicit TOpenDialog(QWidget* owner);
    // Shows the dialog modally; true when the user chose a file.
    bool Execute();
    const std::string& FileName() const { return fileName_; }
    // The name offered the next time; its folder is where the dialog starts.
    void SetFileName(const std::string& fileName) { fileName_ = fileName; }
    // The file types offered, "Caption|*.a;*.b|Caption|*": the first applies at first. Empty
    // lists every file.
    void SetFilter(const std::string& filter) { filter_ = filter; }

protected:
    TOpenDialog(QWidget* owner, bool saving);

private:
    bool ChooseFile();

    QWidget* owner_;
    bool saving_ = false;
    std::string fileName_;
    std::string filter_;
};

// The file-save dialog: the open dialog's defaults, and a name that exists is replaced only once
// the user agrees.
class TSaveDialog : public TOpenDialog {
public:
    explicit TSaveDialog(QWidget* owner) : TOpenDialog(owner, true) {}
};

// A bar that fills from Min to Max as a task goes on.
class TProgressBar : public TControl<QProgressBar> {
public:
    TProgressBar(QWidget* parent, int left, int top, int width, int height);
    void SetMax(int max) { setMaximum(max); }
    void SetPosition(int position) { setValue(position); }
    int Position() const { return value(); }
};

} // namespace vcl
