// The standard controls, the platform's StdCtrls unit: the button, the static text and the list
// box.
#pragma once

#include "platform/vcl/Controls.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <string>

namespace vcl {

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

} // namespace vcl
