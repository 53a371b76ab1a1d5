#include "platform/vcl/Controls.h"

#include "platform/vcl/Application.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFont>

namespace vcl {

namespace {

void Fire(const TNotifyEvent& handler,
          TApplication::ErrorBox when = TApplication::ErrorBox::AtOnce)
{
    if (handler)
        Application->Guard(handler, when);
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

} // namespace

TForm::TForm(QWidget* parent) : QWidget(parent)
{
    // The layouts are drawn for an 11-pixel sans-serif font; a larger desktop font would clip
    // the captions. Fontconfig picks the nearest sans-serif face installed.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);
}

void TForm::SetBounds(int left, int top, int clientWidth, int clientHeight)
{
    setGeometry(left, top, clientWidth, clientHeight);
}

TButton::TButton(QWidget* parent, const QString& caption, int left, int top, int width, int height)
    : QPushButton(caption, parent)
{
    setGeometry(left, top, width, height);
    connect(this, &QPushButton::clicked, this, [this] { Fire(OnClick); });
}

TStaticText::TStaticText(QWidget* parent, const QString& caption, int left, int top, int width,
                         int height)
    : QLabel(caption, parent)
{
    setGeometry(left, top, width, height);
}

TListBox::TListBox(QWidget* parent, int left, int top, int width, int height) : QListWidget(parent)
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
    return entry ? entry->text().toStdString() : std::string();
}

int TListBox::ItemIndex() const
{
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.first());
}

void TListBox::SetItemIndex(int index)
{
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

bool TOpenDialog::Execute()
{
    QFileDialog dialog(owner_);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setSizeGripEnabled(true);
    if (!fileName_.empty())
        OfferName(dialog, QString::fromStdString(fileName_));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName_ = dialog.selectedFiles().first().toStdString();
    return true;
}

} // namespace vcl

