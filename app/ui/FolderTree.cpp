#include "app/ui/FolderTree.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QSortFilterProxyModel>

#include "app/services/FileScanner.h"

namespace corvane {

namespace {

// Hides folders named like archives: some desktops present archives as folders.
class TArchiveFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override {
        const auto* model = static_cast<const QFileSystemModel*>(sourceModel());
        return !TFileScanner::IsArchiveFolder(model->filePath(model->index(sourceRow, 0, sourceParent)));
    }
};

}  // namespace

TFolderTree::TFolderTree(QWidget* parent) : QTreeView(parent) {
    FFileSystem = new QFileSystemModel(this);
    FFileSystem->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    FFileSystem->setRootPath(QDir::rootPath());
    FFolders = new TArchiveFilter(this);
    FFolders->setSourceModel(FFileSystem);
    setModel(FFolders);

    for (int column = 1; column < FFileSystem->columnCount(); ++column) hideColumn(column);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAnimated(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (current.isValid()) emit FolderSelected(SelectedFolder());
    });
}

QString TFolderTree::SelectedFolder() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? FFileSystem->filePath(FFolders->mapToSource(current)) : QString();
}

QModelIndex TFolderTree::IndexOf(const QString& path) const {
    const QModelIndex source = FFileSystem->index(QDir::cleanPath(path));
    return source.isValid() ? FFolders->mapFromSource(source) : QModelIndex();
}

bool TFolderTree::SelectFolder(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isDir()) return false;
    const QModelIndex index = IndexOf(QFileInfo(path).absoluteFilePath());
    if (!index.isValid()) return false;
    setCurrentIndex(index);
    scrollTo(index, QAbstractItemView::PositionAtCenter);
    return true;
}

}  // namespace corvane
