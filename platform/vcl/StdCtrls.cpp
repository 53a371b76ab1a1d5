#include "platform/vcl/Controls.h"

#include "platform/rtl/CodePage.h"
#include "platform/vcl/Application.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFont>
#include <QKeyEvent>
#include <QPixmapCache>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QStringEncoder>
#include <QWindow>

#include <algorithm>
#include <filesystem>
#include <malloc.h>

namespace vcl {

void Fire(const TNotifyEvent& handler, TApplication::ErrorBox when)
{
    if (handler)
        Application->Guard(handler, when);
}

namespace {

// "Caption|*.a;*.b|..." as the dialog's own filters, "Caption (*.a *.b)".
QStringList NameFilters(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = parts[i + 1].split(QLatin1Char(';')).join(QLatin1Char(' '));
        filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return filters;
}

// Puts the name chosen last into the dialog's name field before the dialog shows. Qt also selects
// that file in the folder view, and the selection outranks the field: a name that reaches the
// field while it has no focus loses to it on Open, and whenever the selection changes (as the
// folder loads in the background) Qt writes it over an unfocused field. So the offered name stays
// text in the field, like a name the user typed.
void OfferName(QFileDialog& dialog, const QString& name)
{
    dialog.selectFile(name);
    for (auto* view : dialog.findChildren<QAbstractItemView*>())
        if (qobject_cast<QFileSystemModel*>(view->model())) // the folder views, not the places
            view->clearSelection();
}

// Qt lists and opens only file names that are UTF-8: a name in the program's code page (a file
// from the platform the program was made for) is shown as its Windows-1250 reading, which is how
// the user types it too, and found on the disk by that reading.
QString ShownName(const std::string& fileName)
{
    const std::filesystem::path path(fileName);
    return QString::fromStdString((path.parent_path() / "").string()) + ToQString(path.filename().string());
}

// The name of the file the user chose, as its bytes on the disk.
std::string NameOnDisk(const QString& chosen)
{
    const std::filesystem::path path(chosen.toStdString());
    std::error_code error;
    if (std::filesystem::exists(path, error) || !path.has_parent_path())
        return path.string();
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (rtl::AnsiToUtf8(name) == path.filename().string())
            return entry.path().string();
    }
    return path.string();
}

// Gives the window a dialog came from the keyboard back. Under a screen reader the window system
// hands the focus back while the dialog is still modal, and Qt's widgets then never learn that
// their window is active again: the keys still reach it, but nothing is announced.
void ActivateAgain(QWidget* window)
{
    if (!window->isVisible() || window->isActiveWindow())
        return;
    if (QGuiApplication::focusWindow() == window->windowHandle())
        QApplication::setActiveWindow(window);
    else
        window->activateWindow();
}

} // namespace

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

TButton::TButton(QWidget* parent, const QString& caption, int left, int top, int width, int height)
    : TControl<QPushButton>(caption, ClientOf(parent))
{
    setGeometry(left, top, width, height);
    connect(this, &QPushButton::clicked, this, [this] {
        Fire(OnClick);
        if (auto* form = dynamic_cast<TForm*>(window()); form && modalResult_ != mrNone)
            form->SetModalResult(modalResult_);
    });
}

void TButton::SetDefault()
{
    setDefault(true);
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)})
        connect(new QShortcut(key, this), &QShortcut::activated, this, &QPushButton::click);
}

namespace {

bool IsEnter(const QKeyEvent& event)
{
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

} // namespace

bool TButton::event(QEvent* event)
{
    // Keeps Enter from the default button's shortcut, so the key reaches this button.
    if (event->type() == QEvent::ShortcutOverride && IsEnter(static_cast<QKeyEvent&>(*event))) {
        event->accept();
        return true;
    }
    return TControl<QPushButton>::event(event);
}

void TButton::keyPressEvent(QKeyEvent* event)
{
    // Qt clicks at Enter only a dialog's buttons; the platform clicks whichever button has the
    // focus, in any window.
    if (IsEnter(*event))
        click();
    else
        TControl<QPushButton>::keyPressEvent(event);
}

void TButton::SetCancel()
{
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &QPushButton::click);
}

TStaticText::TStaticText(QWidget* parent, const QString& caption, int left, int top, int width,
                         int height)
    : TControl<QLabel>(caption, ClientOf(parent))
{
    // A static text sizes itself to its caption: the layouts give the size for the font they
    // were drawn with, and a wider face would cut the caption short.
    setGeometry(left, top, std::max(width, sizeHint().width()), height);
    setAutoFillBackground(true);
    // A caption laid over a control made before it says what that control is.
    for (QObject* sibling : parentWidget()->children()) {
        auto* control = qobject_cast<QWidget*>(sibling);
        if (control && control != this && (control->focusPolicy() & Qt::TabFocus) &&
            control->geometry().intersects(geometry())) {
            SetFocusControl(control);
            break;
        }
    }
}

TListBox::TListBox(QWidget* parent, int left, int top, int width, int height)
    : TControl<QListWidget>(ClientOf(parent))
{
    setGeometry(left, top, width, height);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The program's own selections are made with signals blocked.
    connect(this, &QListWidget::itemSelectionChanged, this, [this] { Fire(OnClick); });
}

void TListBox::AddItem(const std::string& text)
{
    addItem(ToQString(text));
}

std::string TListBox::Item(int index) const
{
    const QListWidgetItem* entry = item(index);
    return entry ? entry->text().toStdString() : std::string();
}

int TListBox::ItemIndex() const
{
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.first());
}

void TListBox::SetItemIndex(int index)
{
    // The list's own signals are held back; the view still hears its selection change and
    // repaints.
    const QSignalBlocker quiet(this);
    if (index < 0 || index >= count()) {
        clearSelection();
        return;
    }
    setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

namespace {

// A typed character as a byte of the program's code page, or 0 when it has none there.
char AnsiCharOf(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return '\r';
    case Qt::Key_Backspace:
        return '\b';
    default:
        break;
    }
    const QString text = event.text();
    if (text.size() != 1 || (event.modifiers() & Qt::AltModifier))
        return 0;
    if (text[0].unicode() < 0x80)
        return static_cast<char>(text[0].unicode());
    QStringEncoder toAnsi("windows-1250");
    const QByteArray bytes = toAnsi(text);
    return !toAnsi.hasError() && bytes.size() == 1 ? bytes[0] : 0;
}

bool IsSearchCharacter(const QKeyEvent& event)
{
    const QString text = event.text();
    return text.size() == 1 && text[0].isPrint() &&
           !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace

void TListBox::focusInEvent(QFocusEvent* event)
{
    QListWidget::focusInEvent(event);
    // Qt tells screen readers which entry has the focus only when it changes, so a list that
    // gets the focus was announced without the entry the user is on. Told once Qt has told of
    // the list's own focus, which comes after this handler and would take the entry's place.
    QTimer::singleShot(0, this, [this] {
        if (QAccessible::isActive() && hasFocus() && currentRow() >= 0) {
            QAccessibleEvent focus(this, QAccessible::Focus);
            focus.setChild(currentRow());
            QAccessible::updateAccessibility(&focus);
        }
    });
}

void TListBox::keyPressEvent(QKeyEvent* event)
{
    if (char key = AnsiCharOf(*event); key != 0 && OnKeyPress) {
        Application->Guard([&] { OnKeyPress(key); });
        if (key == 0)
            return; // the handler kept the character from the list
    }
    if (IsEnter(*event))
        return; // a list box does nothing with Enter
    if (event->key() == Qt::Key_Backspace || IsSearchCharacter(*event)) {
        Search(*event);
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TListBox::Search(const QKeyEvent& event)
{
    if (!sinceSearchKey_.isValid() || sinceSearchKey_.elapsed() >= 500)
        search_.clear();
    sinceSearchKey_.start();
    if (event.key() == Qt::Key_Backspace) {
        search_.chop(1);
        if (search_.isEmpty()) {
            SelectByUser(0, true);
            return;
        }
    } else {
        search_ += event.text();
    }
    for (int i = 0; i < count(); ++i) {
        if (item(i)->text().startsWith(search_, Qt::CaseInsensitive)) {
            SelectByUser(i, false);
            return;
        }
    }
}

void TListBox::SelectByUser(int index, bool evenIfSelected)
{
    if (!evenIfSelected && index == ItemIndex())
        return;
    SetItemIndex(index);
    if (QListWidgetItem* entry = item(index))
        scrollToItem(entry);
    Fire(OnClick);
}

void TListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        Fire(OnDblClick);
}

QItemSelectionModel::SelectionFlags TListBox::selectionCommand(const QModelIndex& index,
                                                               const QEvent* event) const
{
    // A click beside the entries, or Ctrl with a click, would clear the one selected entry; a
    // list box keeps it.
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    const QItemSelectionModel::SelectionFlags command = QListWidget::selectionCommand(index, event);
    if (command & QItemSelectionModel::Deselect)
        return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    return command;
}

TTimer::TTimer(QObject* parent, int intervalMs) : QObject(parent)
{
    timer_.setInterval(intervalMs);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this,
            [this] { Fire(OnTimer, TApplication::ErrorBox::AfterHandler); });
}

void TTimer::SetEnabled(bool enabled)
{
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

TOpenDialog::TOpenDialog(QWidget* owner, bool saving) : QObject(owner), owner_(owner), saving_(saving)
{
}

bool TOpenDialog::Execute()
{
    const bool chosen = ChooseFile();
    // The dialog's folder model, icons and mime data leave megabytes of freed heap behind that
    // malloc keeps for later, and its icons' pixmaps stay cached; the program runs for a whole
    // film without needing them again (what the window's style caches is drawn again once).
    QPixmapCache::clear();
    malloc_trim(0);
    return chosen;
}

bool TOpenDialog::ChooseFile()
{
    QFileDialog dialog(owner_);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(saving_ ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setSizeGripEnabled(true);
    if (!filter_.empty())
        dialog.setNameFilters(NameFilters(filter_));
    if (!fileName_.empty())
        OfferName(dialog, ShownName(fileName_));
    const int result = dialog.exec();
    ActivateAgain(owner_->window());
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName_ = NameOnDisk(dialog.selectedFiles().first());
    return true;
}

TProgressBar::TProgressBar(QWidget* parent, int left, int top, int width, int height)
    : TControl<QProgressBar>(ClientOf(parent))
{
    setGeometry(left, top, width, height);
    setRange(0, 100);
    setValue(0);
}

} // namespace vcl
