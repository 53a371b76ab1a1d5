#include "platform/vcl/Dialogs.h"

#include "platform/rtl/CodePage.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/FolderListing.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QPixmapCache>

#include <filesystem>
#include <malloc.h>

namespace vcl {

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
    for (auto* view : dialog.findChildren<QAbstractItemView*>()) // the folder views, not the places
        if (qobject_cast<QFileSystemModel*>(view->model()) || view->model() == dialog.proxyModel())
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
    if (!saving_)
        FolderListing::Install(dialog);
    if (!fileName_.empty())
        OfferName(dialog, ShownName(fileName_));
    const int result = dialog.exec();
    ActivateAgain(owner_->window());
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    // Only a name to read is looked up by its reading: Qt asks before replacing a file under the
    // name typed, never one found by the lookup, so a name to write stays as typed.
    const QString chosen = dialog.selectedFiles().first();
    fileName_ = saving_ ? chosen.toStdString() : NameOnDisk(chosen);
    return true;
}

} // namespace vcl
