#include "platform/vcl/FolderListing.h"

#include "platform/vcl/Application.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStringDecoder>

#include <algorithm>
#include <filesystem>

namespace vcl {

namespace {

bool IsUtf8(const std::string& name)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(QByteArrayView(name.data(), qsizetype(name.size())));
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
    dialog.setProxyModel(listing);
    auto* files = qobject_cast<QFileSystemModel*>(listing->sourceModel());
    if (!files)
        return;
    connect(files, &QFileSystemModel::rootPathChanged, listing, &FolderListing::List);
    connect(files, &QAbstractItemModel::modelAboutToBeReset, listing, &FolderListing::Forget);
    connect(&dialog, &QFileDialog::filterSelected, listing, [listing, files] { listing->List(files->rootPath()); });
    const QList<QAbstractItemView*> views = FolderViews(dialog);
    for (QAbstractItemView* view : views) {
        view->installEventFilter(listing);
        view->viewport()->installEventFilter(listing);
    }
    if (!views.isEmpty()) // the views share one selection
        connect(views.first()->selectionModel(), &QItemSelectionModel::selectionChanged, listing,
                &FolderListing::OfferSelected);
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
    std::vector<QString> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(QFile::encodeName(folder).toStdString(), error)) {
        const std::string name = entry.path().filename().string();
        std::error_code notAFile;
        if (IsUtf8(name) || !entry.is_regular_file(notAFile) || (name.front() == '.' && !hidden))
            continue;
        const QString shown = ToQString(name);
        if (patterns.isEmpty() || QDir::match(patterns, shown))
            names.push_back(shown);
    }
    if (names.empty())
        return;
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::localeAwareCompare(a, b) < 0;
    });
    folder_ = files->index(folder);
    const int first = QtsRows();
    beginInsertRows(Folder(), first, first + int(names.size()) - 1);
    names_ = std::move(names);
    endInsertRows();
}

void FolderListing::Forget()
{
    if (!names_.empty()) {
        const int first = QtsRows();
        beginRemoveRows(Folder(), first, first + int(names_.size()) - 1);
        names_.clear();
        endRemoveRows();
    }
    folder_ = QPersistentModelIndex();
}

int FolderListing::QtsRows() const
{
    return sourceModel()->rowCount(folder_);
}

const QString& FolderListing::NameOf(const QModelIndex& index) const
{
    return names_[size_t(index.row() - QtsRows())];
}

QModelIndex FolderListing::index(int row, int column, const QModelIndex& parent) const
{
    if (!names_.empty() && parent == Folder() && row >= QtsRows()) {
        if (row - QtsRows() >= int(names_.size()) || column < 0 || column >= columnCount(parent))
            return {};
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
    return this->index(row, column, parent(index));
}

int FolderListing::rowCount(const QModelIndex& parent) const
{
    if (IsListed(parent))
        return 0;
    const int rows = QIdentityProxyModel::rowCount(parent);
    return !names_.empty() && parent == Folder() ? rows + int(names_.size()) : rows;
}

bool FolderListing::hasChildren(const QModelIndex& parent) const
{
    if (IsListed(parent))
        return false;
    return (!names_.empty() && parent == Folder()) || QIdentityProxyModel::hasChildren(parent);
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
    if (index.column() != 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case QFileSystemModel::FileNameRole:
        return NameOf(index);
    case QFileSystemModel::FilePathRole:
        return QDir(static_cast<QFileSystemModel*>(sourceModel())->filePath(folder_)).filePath(NameOf(index));
    case Qt::DecorationRole:
        return static_cast<QFileSystemModel*>(sourceModel())->iconProvider()->icon(QAbstractFileIconProvider::File);
    default:
        return {};
    }
}

QMap<int, QVariant> FolderListing::itemData(const QModelIndex& index) const
{
    return IsListed(index) ? QAbstractItemModel::itemData(index) : QIdentityProxyModel::itemData(index);
}

Qt::ItemFlags FolderListing::flags(const QModelIndex& index) const
{
    if (IsListed(index))
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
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
    view->setCurrentIndex(activated);
    static_cast<QDialog&>(dialog_).accept(); // the file dialog's own acceptance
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
    if (rows.size() == 1 && IsListed(rows.first()))
        field->setText(NameOf(rows.first()));
}

} // namespace vcl
