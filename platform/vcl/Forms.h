// The form, a top-level window the controls are placed on: the platform's Forms unit.
#pragma once

#include "platform/vcl/Controls.h"

#include <QEventLoop>
#include <QMainWindow>
#include <QRect>

namespace vcl {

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

} // namespace vcl
