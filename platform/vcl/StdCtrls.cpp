#include "platform/vcl/StdCtrls.h"

#include "platform/vcl/Forms.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QShortcut>
#include <QStringEncoder>
#include <QTimer>

#include <algorithm>

namespace vcl {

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

} // namespace vcl
