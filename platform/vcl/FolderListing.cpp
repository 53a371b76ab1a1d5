/*
 * Shows regular files whose names fail to decode as UTF-8 as extra rows after Qt's own in a file
 * dialog's folder. Install puts the model between the dialog and its QFileSystemModel; List then
 * scans a folder into files_ and Forget takes those rows out again. An extra row is known by an
 * internal pointer equal to this model, and its place in files_ is its row less QtsRows(). The
 * model overrides answer for such rows themselves and pass the others to the identity proxy. The
 * event filter and the selection methods do for these rows what the dialog does only for Qt's.
 */
#include "platform/vcl/FolderListing.h"

#include "platform/vcl/Application.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QStringDecoder>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace vcl {

namespace {

bool IsUtf8(const std::string& name)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder converts only when its result is turned into a QString, so hasError() has to be
    // asked after this line.
    const QString decoded = utf8(QByteArrayView(name.data(), qsizetype(name.size()))); // finds the error
    return !utf8.hasError();
}

// Qt's own folder views; the dialog's other views list places and file types.
QList<QAbstractItemView*> FolderViews(QFileDialog& dialog)
{
    QList<QAbstractItemView*> views;
    for (const char* name : {"listView", "treeView"})
        if (auto* view = dialog.findChild<QAbstractItemView*>(name))
            views << view;
    return views;
}

} // namespace

void FolderListing::Install(QFileDialog& dialog)
{
    auto* listing = new FolderListing(dialog);
    // The dialog sets its own file model as the proxy's source here, so sourceModel() is of use
    // only from the next line on.
    dialog.setProxyModel(listing);
    auto* files = qobject_cast<QFileSystemModel*>(listing->sourceModel());
    if (!files)
        return;
    connect(files, &QFileSystemModel::rootPathChanged, listing, &FolderListing::List);
    connect(files, &QAbstractItemModel::modelAboutToBeReset, listing, &FolderListing::Forget);
    connect(files, &QAbstractItemModel::layoutAboutToBeChanged, listing, &FolderListing::HoldSelected);
    connect(files, &QAbstractItemModel::layoutChanged, listing, &FolderListing::SelectHeld);
    // The name patterns are applied while listing, so another filter needs a new scan of the same
    // folder.
    connect(&dialog, &QFileDialog::filterSelected, listing,
            [listing, files] { listing->List(files->rootPath()); });
    const QList<QAbstractItemView*> views = FolderViews(dialog);
    for (QAbstractItemView* view : views) {
        // Key presses arrive at the view itself but double clicks at its viewport, so both are
        // watched.
        view->installEventFilter(listing);
        view->viewport()->installEventFilter(listing);
    }
    if (!views.isEmpty()) // the views share one selection
        connect(views.first()->selectionModel(), &QItemSelectionModel::selectionChanged, listing,
                &FolderListing::OfferSelected);
    // The root path may have been set before the signal was connected, so the current folder is
    // listed by hand.
    listing->List(files->rootPath());
}

FolderListing::FolderListing(QFileDialog& dialog) : QIdentityProxyModel(&dialog), dialog_(dialog)
{
}

void FolderListing::List(const QString& folder)
{
    Forget();
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (folder.isEmpty() || !files)
        return;
    const QStringList patterns = files->nameFilters();
    const bool hidden = files->filter() & QDir::Hidden;
    std::vector<File> listed;
    std::error_code error;
    // A folder that can't be opened gives no rows; an error partway ends the walk, and the files
    // found so far are still listed.
    for (std::filesystem::directory_iterator entry(QFile::encodeName(folder).toStdString(), error), end;
         !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        struct stat file {};
        // stat() follows links, so a link to a regular file is listed, while folders, broken links
        // and files that vanished meanwhile are passed over.
        if (IsUtf8(name) || (name.front() == '.' && !hidden) || ::stat(entry->path().c_str(), &file) != 0 ||
            !S_ISREG(file.st_mode))
            continue;
        const QString shown = ToQString(name);
        if (patterns.isEmpty() || QDir::match(patterns, shown))
            listed.push_back({shown, qint64(file.st_size), QDateTime::fromSecsSinceEpoch(file.st_mtime)});
    }
    // With no files the range below would end before it begins, which beginInsertRows does not
    // allow.
    if (listed.empty())
        return;
    // The extra rows keep this order whichever column Qt's model is sorted by.
    std::sort(listed.begin(), listed.end(), [](const File& a, const File& b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    // Set before the rows are announced, because QtsRows() and Folder() both read it. With 12 rows
    // of Qt's and 3 files found, rows 12 to 14 are inserted.
    folder_ = files->index(folder);
    const int first = QtsRows();
    beginInsertRows(Folder(), first, first + int(listed.size()) - 1);
    files_ = std::move(listed);
    endInsertRows();
}

// Announces the removal while folder_ still names the folder, then clears the state in either
// case, so a second call changes nothing.
void FolderListing::Forget()
{
    // A folder gone from Qt's model has taken its rows along.
    if (!files_.empty() && folder_.isValid()) {
        const int first = QtsRows();
        beginRemoveRows(Folder(), first, first + int(files_.size()) - 1);
        files_.clear();
        endRemoveRows();
    }
    files_.clear();
    folder_ = QPersistentModelIndex();
}

int FolderListing::QtsRows() const
{
    // Counted anew at each call: Qt's model fills and changes the folder in the background, and
    // the extra rows move with its count.
    return sourceModel()->rowCount(folder_);
}

// Null for Qt's rows and for an extra row past the end of files_. With 12 rows of Qt's, row 13 is
// files_[1].
const FolderListing::File* FolderListing::FileAt(const QModelIndex& index) const
{
    const int at = index.row() - QtsRows();
    return IsListed(index) && at >= 0 && at < int(files_.size()) ? &files_[size_t(at)] : nullptr;
}

QModelIndex FolderListing::index(int row, int column, const QModelIndex& parent) const
{
    if (HoldsListed(parent) && row >= QtsRows()) {
        if (row - QtsRows() >= int(files_.size()) || column < 0 || column >= columnCount(parent))
            return {};
        // This pointer is the mark IsListed looks for.
        return createIndex(row, column, this);
    }
    return QIdentityProxyModel::index(row, column, parent);
}

QModelIndex FolderListing::parent(const QModelIndex& child) const
{
    return IsListed(child) ? Folder() : QIdentityProxyModel::parent(child);
}

QModelIndex FolderListing::sibling(int row, int column, const QModelIndex& index) const
{
    // Goes through this model's own index(), so a step from one of Qt's rows can land on an extra
    // row and back.
    return this->index(row, column, parent(index));
}

int FolderListing::rowCount(const QModelIndex& parent) const
{
    if (IsListed(parent))
        return 0;
    const int rows = QIdentityProxyModel::rowCount(parent);
    return HoldsListed(parent) ? rows + int(files_.size()) : rows;
}

bool FolderListing::hasChildren(const QModelIndex& parent) const
{
    if (IsListed(parent))
        return false;
    return HoldsListed(parent) || QIdentityProxyModel::hasChildren(parent);
}

bool FolderListing::canFetchMore(const QModelIndex& parent) const
{
    return !IsListed(parent) && QIdentityProxyModel::canFetchMore(parent);
}

void FolderListing::fetchMore(const QModelIndex& parent)
{
    if (!IsListed(parent))
        QIdentityProxyModel::fetchMore(parent);
}

QVariant FolderListing::data(const QModelIndex& index, int role) const
{
    if (!IsListed(index))
        return QIdentityProxyModel::data(index, role);
    const File* listed = FileAt(index);
    if (!listed)
        return {};
    const File& file = *listed;
    // The cast needs no check: files_ is filled only by List, which has tested the model's type.
    const auto* files = static_cast<QFileSystemModel*>(sourceModel());
    // The columns as Qt's model gives them: name, size, type, time of the last change.
    if (role == QFileSystemModel::FileNameRole)
        return file.name;
    // The path ends in the name as it reads, not in its bytes on the disk; NameOnDisk in
    // Dialogs.cpp finds the real one.
    if (role == QFileSystemModel::FilePathRole)
        return QDir(files->filePath(folder_)).filePath(file.name);
    if (role == Qt::DecorationRole && index.column() == 0)
        return files->iconProvider()->icon(QAbstractFileIconProvider::File);
    if (role == Qt::TextAlignmentRole && index.column() == 1)
        return QVariant(Qt::AlignTrailing | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case 0:
        return file.name;
    case 1:
        return QLocale::system().formattedDataSize(file.size);
    case 2:
        // Goes by the extension alone, since the disk has no file under this reading to look into.
        return QMimeDatabase().mimeTypeForFile(file.name, QMimeDatabase::MatchExtension).comment();
    case 3:
        return QLocale::system().toString(file.modified, QLocale::ShortFormat);
    default:
        return {};
    }
}

QMap<int, QVariant> FolderListing::itemData(const QModelIndex& index) const
{
    // The base version gathers the roles through data(), which knows the extra rows; the proxy's
    // would ask Qt's model.
    return IsListed(index) ? QAbstractItemModel::itemData(index) : QIdentityProxyModel::itemData(index);
}

Qt::ItemFlags FolderListing::flags(const QModelIndex& index) const
{
    if (IsListed(index))
        return FileAt(index) ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren
                             : Qt::NoItemFlags;
    return QIdentityProxyModel::flags(index);
}

QModelIndex FolderListing::buddy(const QModelIndex& index) const
{
    return IsListed(index) ? index : QIdentityProxyModel::buddy(index);
}

// Searched here, not in Qt's model: typing a name's first letters in the folder view finds these
// files too.
QModelIndexList FolderListing::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                     Qt::MatchFlags flags) const
{
    return QAbstractItemModel::match(start, role, value, hits, flags);
}

QModelIndex FolderListing::mapToSource(const QModelIndex& proxyIndex) const
{
    // The identity proxy would pass the internal pointer on, and Qt's model would take this object
    // for one of its own nodes.
    return IsListed(proxyIndex) ? QModelIndex() : QIdentityProxyModel::mapToSource(proxyIndex);
}

// The dialog opens what is activated in its views by Qt's model, which does not have these files:
// they are opened here, by the name chosen.
bool FolderListing::eventFilter(QObject* watched, QEvent* event)
{
    auto* view = qobject_cast<QAbstractItemView*>(watched);
    if (!view)
        view = qobject_cast<QAbstractItemView*>(watched->parent());
    if (!view)
        return false;
    // Stays invalid for other events, which IsListed then turns down, so they go on to the view.
    QModelIndex activated;
    if (event->type() == QEvent::KeyPress && watched == view) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            activated = view->currentIndex();
    } else if (event->type() == QEvent::MouseButtonDblClick && watched == view->viewport()) {
        auto* click = static_cast<QMouseEvent*>(event);
        if (click->button() == Qt::LeftButton)
            activated = view->indexAt(click->position().toPoint());
    }
    if (!IsListed(activated))
        return false;
    if (FileAt(activated)) {
        // Selected before accepting, so the dialog goes by this file and not by an earlier
        // selection.
        view->setCurrentIndex(activated);
        // accept() is protected in QFileDialog but public in QDialog; being virtual, it still runs
        // the file dialog's version.
        static_cast<QDialog&>(dialog_).accept(); // the file dialog's own acceptance
    }
    // Swallowed even when the file is gone, so the view never activates a row Qt's model lacks.
    return true;
}

// Qt writes the name of a file selected in its views into the name field, unless the user is
// typing there; it leaves these files out.
void FolderListing::OfferSelected()
{
    auto* field = dialog_.findChild<QLineEdit*>("fileNameEdit");
    const QList<QAbstractItemView*> views = FolderViews(dialog_);
    if (!field || field->hasFocus() || views.isEmpty())
        return;
    const QModelIndexList rows = views.first()->selectionModel()->selectedRows();
    // With several rows selected, none, or one of Qt's, the field is left alone.
    if (const File* file = rows.size() == 1 ? FileAt(rows.first()) : nullptr)
        field->setText(file->name);
}

void FolderListing::HoldSelected()
{
    heldRows_.clear();
    heldCurrent_ = -1;
    const QList<QAbstractItemView*> views = FolderViews(dialog_);
    if (views.isEmpty())
        return;
    const QItemSelectionModel* selection = views.first()->selectionModel();
    // Held as offsets into files_, not as rows, so they stay right if Qt's row count differs
    // afterwards.
    for (const QModelIndex& row : selection->selectedRows())
        if (FileAt(row))
            heldRows_.push_back(row.row() - QtsRows());
    if (FileAt(selection->currentIndex()))
        heldCurrent_ = selection->currentIndex().row() - QtsRows();
}

void FolderListing::SelectHeld()
{
    const QList<QAbstractItemView*> views = FolderViews(dialog_);
    if (views.isEmpty() || files_.empty())
        return;
    QItemSelectionModel* selection = views.first()->selectionModel();
    // An offset of 1 held at row 13 after 12 rows comes back at row 16 if Qt's model now has 15.
    const auto row = [this](int held) { return index(QtsRows() + held, 0, Folder()); };
    for (int held : heldRows_)
        selection->select(row(held), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the current row without touching the selection just restored.
    if (heldCurrent_ >= 0)
        selection->setCurrentIndex(row(heldCurrent_), QItemSelectionModel::NoUpdate);
    // Emptied so that a later layout change can't select these rows again.
    heldRows_.clear();
    heldCurrent_ = -1;
}

} // namespace vcl
