#include "platform/vcl/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace vcl {

TForm::TForm(QWidget* parent) : QMainWindow(parent), client_(new QWidget(this))
{
    // The layouts are drawn for an 11-pixel sans-serif face about as wide as the one they were
    // drawn with; the usual fallback face is much wider and would clip the captions. Liberation
    // Sans has the metrics of the common Windows sans-serif faces.
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arimo"), QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);
    setCentralWidget(client_);
    client_->setBackgroundRole(QPalette::Button);
    client_->setAutoFillBackground(true);
}

void TForm::SetBounds(int left, int top, int width, int height)
{
    // Until a window manager tells the size of its frame, the window's own size is its outer
    // size; FitOuterSize takes the frame off once it is known.
    outerBounds_ = QRect(left, top, width, height);
    move(left, top);
    resize(width, height);
}

void TForm::FitOuterSize()
{
    const QWindow* window = windowHandle();
    if (outerBounds_.isNull() || !window || window->frameMargins().isNull())
        return;
    const QMargins frame = window->frameMargins();
    const QRect outer = outerBounds_;
    outerBounds_ = QRect(); // once: later the user sizes the window
    resize(outer.size().shrunkBy(frame));
    move(outer.topLeft());
    KeepOnScreen();
}

void TForm::KeepOnScreen()
{
    const QRect screenArea = screen()->availableGeometry();
    QRect place = frameGeometry();
    // Right and bottom first, so a window larger than the screen keeps its top left corner, with
    // the menu and the first controls, on the screen.
    place.moveRight(std::min(place.right(), screenArea.right()));
    place.moveBottom(std::min(place.bottom(), screenArea.bottom()));
    place.moveLeft(std::max(place.left(), screenArea.left()));
    place.moveTop(std::max(place.top(), screenArea.top()));
    if (place.topLeft() != frameGeometry().topLeft())
        move(place.topLeft());
}

void TForm::SetDialogBorder(int clientWidth, int clientHeight)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(clientWidth, clientHeight);
    centred_ = true;
}

int TForm::ShowModal()
{
    // The window the user worked in gets the keyboard back afterwards, window manager or not.
    const QPointer<QWidget> before = QApplication::activeWindow();
    modalResult_ = mrNone;
    setWindowModality(Qt::ApplicationModal);
    show();
    activateWindow();
    QEventLoop loop;
    modalLoop_ = &loop;
    loop.exec();
    modalLoop_ = nullptr;
    if (before && before->isVisible())
        before->activateWindow();
    return modalResult_;
}

void TForm::SetModalResult(int result)
{
    modalResult_ = result;
    if (result != mrNone && modalLoop_)
        hide();
}

bool TForm::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    // The frame comes after the window is shown, and moves it.
    if (event->type() == QEvent::Move || event->type() == QEvent::Show)
        FitOuterSize();
    return handled;
}

void TForm::closeEvent(QCloseEvent* event)
{
    if (modalLoop_ && modalResult_ == mrNone)
        modalResult_ = mrCancel;
    QMainWindow::closeEvent(event);
}

void TForm::showEvent(QShowEvent* event)
{
    if (centred_ && !event->spontaneous()) {
        const QRect screenArea = screen()->availableGeometry();
        QRect place = frameGeometry();
        place.moveCenter(screenArea.center());
        move(place.topLeft());
    }
    if (!event->spontaneous())
        KeepOnScreen();
    QMainWindow::showEvent(event);
}

void TForm::hideEvent(QHideEvent* event)
{
    // Minimising hides the window too, but does not close it.
    if (modalLoop_ && !event->spontaneous())
        modalLoop_->quit();
    QMainWindow::hideEvent(event);
}

QWidget* ClientOf(QWidget* parent)
{
    auto* form = dynamic_cast<TForm*>(parent);
    return form ? form->ClientArea() : parent;
}

} // namespace vcl
