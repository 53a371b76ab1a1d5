// The open dialog's folder view with the files Qt leaves out of it.
#pragma once

#include <QDateTime>
#include <QIdentityProxyModel>
#include <QPersistentModelIndex>

#include <vector>

class QFileDialog;

namespace vcl {

// Qt lists only the files whose names are UTF-8: a file named in the program's code page (copied
// from the platform the program was made for, or out of an archive made there) would be missing
// from the dialog. This listing is the folder as Qt lists it, followed by those files under their
// Windows-1250 reading, in the dialog's name filter. Choosing one gives that reading as the
// dialog's chosen name; the caller finds the file on the disk by it. Nothing here writes.
class FolderListing : public QIdentityProxyModel {
public:
    // Lists the dialog's folders from now on; call before the dialog shows.
    static void Install(QFileDialog& dialog);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QMap<int, QVariant> itemData(const QModelIndex& index) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QModelIndex buddy(const QModelIndex& index) const override;
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                          Qt::MatchFlags flags) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FolderListing(QFileDialog& dialog);

    // Lists the files Qt leaves out of the folder, dropping those of the folder listed before.
    void List(const QString& folder);
    void Forget();
    // A row of the files Qt leaves out.
    bool IsListed(const QModelIndex& index) const
    {
        return index.isValid() && index.internalPointer() == this;
    }
    struct File {
        QString name; // as it reads
        qint64 size;
        QDateTime modified;
    };
    // A listed row's file, while the row is still in the folder.
    const File* FileAt(const QModelIndex& index) const;
    QModelIndex Folder() const { return mapFromSource(folder_); }
    bool HoldsListed(const QModelIndex& parent) const
    {
        return !files_.empty() && folder_.isValid() && parent == Folder();
    }
    // The rows of Qt's own model in the folder; the files it leaves out follow them.
    int QtsRows() const;
    // Puts a selected file's name into the name field, as Qt does for its own files.
    void OfferSelected();
    // Qt's model sorts its rows again as files change or a column is chosen, and the views then
    // let go of the listed files they selected, which that model does not know: they are held
    // across it.
    void HoldSelected();
    void SelectHeld();

    QFileDialog& dialog_;
    QPersistentModelIndex folder_; // in Qt's own model
    std::vector<File> files_;
    std::vector<int> heldRows_; // selected, counted from the first listed file
    int heldCurrent_ = -1;
};

} // namespace vcl
