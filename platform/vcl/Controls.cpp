/*
 * Wraps Qt widgets as forms, buttons, labels, lists, timers and an open dialog, placed by pixel
 * coordinates, with button and timer handlers run through the application's guard. Controls made
 * on a form land in its client area. A modal run is a circle: ShowModal spins an event loop, a
 * button or a close stores modalResult_, the hide that follows quits the loop, and ShowModal
 * returns the result. modalLoop_ is set only while that loop runs, which is how the other methods
 * tell a modal form from a plain one.
 */
#include "platform/vcl/Controls.h"

#include "platform/vcl/Application.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFont>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

namespace vcl {

void Fire(const TNotifyEvent& handler, TApplication::ErrorBox when)
{
    // An empty handler is skipped, so events nobody listens to cost nothing.
    if (handler)
        Application->Guard(handler, when);
}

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
    // Null margins mean the frame is still unknown; the bounds are kept and the next move or show
    // event tries again.
    if (outerBounds_.isNull() || !window || window->frameMargins().isNull())
        return;
    const QMargins frame = window->frameMargins();
    const QRect outer = outerBounds_;
    // Cleared before the calls below, because move can send a Move event that leads back here.
    outerBounds_ = QRect(); // once: later the user sizes the window
    // An outer 400 by 300 with a frame of 4 left, right and below and 24 above leaves 392 by 272.
    resize(outer.size().shrunkBy(frame));
    move(outer.topLeft());
}

void TForm::SetDialogBorder(int clientWidth, int clientHeight)
{
    // Qt hides a visible window when its flags change, so this belongs before the form is shown.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(clientWidth, clientHeight);
    centred_ = true;
}

int TForm::ShowModal()
{
    // The window the user worked in gets the keyboard back afterwards, window manager or not.
    const QPointer<QWidget> before = QApplication::activeWindow();
    // Reset first, so that a result from an earlier run is not returned again.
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
    // mrNone is stored but leaves the form open; any other result hides it, and hideEvent then
    // ends the loop.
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
    // Closing without a choice counts as cancel; a result already stored is kept.
    if (modalLoop_ && modalResult_ == mrNone)
        modalResult_ = mrCancel;
    QMainWindow::closeEvent(event);
}

void TForm::showEvent(QShowEvent* event)
{
    // A spontaneous show, such as a restore after minimising, leaves the form where the user put
    // it. For a 400 by 300 frame on a free area of 1920 by 1040 at the origin, the corner lands at
    // 760, 370.
    if (centred_ && !event->spontaneous()) {
        const QRect screenArea = screen()->availableGeometry();
        QRect place = frameGeometry();
        place.moveCenter(screenArea.center());
        move(place.topLeft());
    }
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
    // A parent that is not a form, null included, is returned unchanged.
    auto* form = dynamic_cast<TForm*>(parent);
    return form ? form->ClientArea() : parent;
}

TButton::TButton(QWidget* parent, const QString& caption, int left, int top, int width, int height)
    : QPushButton(caption, ClientOf(parent))
{
    setGeometry(left, top, width, height);
    connect(this, &QPushButton::clicked, this, [this] {
        // The handler runs before the result is passed on, so the form is still open while it
        // works.
        Fire(OnClick);
        if (auto* form = dynamic_cast<TForm*>(window()); form && modalResult_ != mrNone)
            form->SetModalResult(modalResult_);
    });
}

void TButton::SetDefault()
{
    setDefault(true);
    // Qt's default button answers Enter only inside a QDialog, and a form is a QMainWindow, hence
    // the shortcuts. Return is the main key, Enter the keypad's.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)})
        connect(new QShortcut(key, this), &QShortcut::activated, this, &QPushButton::click);
}

void TButton::SetCancel()
{
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &QPushButton::click);
}

TStaticText::TStaticText(QWidget* parent, const QString& caption, int left, int top, int width,
                         int height)
    : QLabel(caption, ClientOf(parent))
{
    setGeometry(left, top, width, height);
}

TListBox::TListBox(QWidget* parent, int left, int top, int width, int height)
    : QListWidget(ClientOf(parent))
{
    setGeometry(left, top, width, height);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
}

void TListBox::AddItem(const std::string& text)
{
    addItem(ToQString(text));
}

std::string TListBox::Item(int index) const
{
    const QListWidgetItem* entry = item(index);
    // An index outside the list gives an empty string.
    return entry ? entry->text().toStdString() : std::string();
}

int TListBox::ItemIndex() const
{
    // Read from the selection, not the current row, which can remain after the selection is
    // cleared.
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.first());
}

void TListBox::SetItemIndex(int index)
{
    // Slots connected to the list or its selection model are not told of a choice made by code.
    const QSignalBlocker quiet(this);
    const QSignalBlocker quietSelection(selectionModel());
    if (index < 0 || index >= count()) {
        clearSelection();
        return;
    }
    setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

TTimer::TTimer(QObject* parent, int intervalMs) : QObject(parent)
{
    timer_.setInterval(intervalMs);
    // Qt's default coarse timer may drift by about 5 percent of the interval.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this,
            [this] { Fire(OnTimer, TApplication::ErrorBox::AfterHandler); });
}

void TTimer::SetEnabled(bool enabled)
{
    // Starting a running timer would begin its interval anew: at 60 ms into 100, the next tick
    // would come after 100 ms more instead of 40.
    if (enabled == timer_.isActive())
        return;
    if (enabled)
        timer_.start();
    else
        timer_.stop();
}

TOpenDialog::TOpenDialog(QWidget* owner) : QObject(owner), owner_(owner)
{
}

bool TOpenDialog::Execute()
{
    QFileDialog dialog(owner_);
    // A name that does not exist yet is accepted too, so the caller must be ready for a missing
    // file.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setSizeGripEnabled(true);
    if (!fileName_.empty())
        dialog.selectFile(QString::fromStdString(fileName_));
    // On cancel fileName_ keeps the earlier choice, which the next call preselects.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName_ = dialog.selectedFiles().first().toStdString();
    return true;
}

} // namespace vcl

