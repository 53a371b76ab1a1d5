// The form and the controls the program's windows are built from. Each event a control raises
// runs its handler through the application's guard.
#pragma once

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>

namespace vcl {

using TNotifyEvent = std::function<void()>;

// A top-level window with a fixed layout of child controls in pixels.
class TForm : public QWidget {
public:
    explicit TForm(QWidget* parent = nullptr);
    // Places the window's client area on the screen.
    void SetBounds(int left, int top, int clientWidth, int clientHeight);
};

class TButton : public QPushButton {
public:
    TButton(QWidget* parent, const QString& caption, int left, int top, int width, int height);
    TNotifyEvent OnClick;
};

// A static text; an "&" in the caption marks the letter that, with Alt, focuses its buddy.
class TStaticText : public QLabel {
public:
    TStaticText(QWidget* parent, const QString& caption, int left, int top, int width, int height);
    void SetFocusControl(QWidget* buddy) { setBuddy(buddy); }
};

// A list box with one selected entry at most, entries in the order added. Texts are the
// program's single-byte texts.
class TListBox : public QListWidget {
public:
    TListBox(QWidget* parent, int left, int top, int width, int height);
    void AddItem(const std::string& text);
    int Count() const { return count(); }
    std::string Item(int index) const;
    // -1 when no entry is selected. Setting it from the program raises no selection event.
    int ItemIndex() const;
    void SetItemIndex(int index);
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

private:
    QWidget* owner_;
    std::string fileName_;
};

} // namespace vcl
