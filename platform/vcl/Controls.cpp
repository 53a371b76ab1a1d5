#include "platform/vcl/Controls.h"

#include "platform/vcl/Application.h"

#include <QFileDialog>
#include <QFont>

namespace vcl {

namespace {

void Fire(const TNotifyEvent& handler,
          TApplication::ErrorBox when = TApplication::ErrorBox::AtOnce)
{
    if (handler)
        Application->Guard(handler, when);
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
        dialog.selectFile(QString::fromStdString(fileName_));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName_ = dialog.selectedFiles().first().toStdString();
    return true;
}

} // namespace vcl

