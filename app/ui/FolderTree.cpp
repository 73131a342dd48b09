#include "app/ui/FolderTree.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTimer>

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
    header()->setStretchLastSection(true);

    connect(FFolders, &QAbstractItemModel::rowsInserted, this, &TFolderTree::ScheduleReveal);
    connect(verticalScrollBar(), &QScrollBar::sliderPressed, this, [this] { FRevealPath.clear(); });
    connect(FFolders, &QAbstractItemModel::layoutChanged, this, &TFolderTree::ScheduleReveal);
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
    expand(index);
    FRevealPath = FFileSystem->filePath(FFolders->mapToSource(index));
    scrollTo(index, QAbstractItemView::PositionAtCenter);
    return true;
}

void TFolderTree::ShowHome(const QString& home, const QString& musicFolder) {
    const QModelIndex homeIndex = IndexOf(home);
    if (!homeIndex.isValid()) return;
    for (QModelIndex ancestor = homeIndex; ancestor.isValid(); ancestor = ancestor.parent()) expand(ancestor);
    const QModelIndex music = musicFolder.isEmpty() ? QModelIndex() : IndexOf(musicFolder);
    if (music.isValid()) {
        for (QModelIndex ancestor = music.parent(); ancestor.isValid(); ancestor = ancestor.parent()) expand(ancestor);
        expand(music);
    }
    scrollTo(homeIndex, QAbstractItemView::PositionAtTop);
}

void TFolderTree::ScheduleReveal() {
    if (FRevealPath.isEmpty() || FRevealScheduled) return;
    FRevealScheduled = true;
    QTimer::singleShot(0, this, &TFolderTree::Reveal);
}

void TFolderTree::Reveal() {
    FRevealScheduled = false;
    if (FRevealPath.isEmpty()) return;
    const QModelIndex index = IndexOf(FRevealPath);
    if (index.isValid() && index == currentIndex()) scrollTo(index, QAbstractItemView::PositionAtCenter);
    else FRevealPath.clear();  // the selection moved on
}

void TFolderTree::mousePressEvent(QMouseEvent* event) {
    FRevealPath.clear();
    QTreeView::mousePressEvent(event);
}

void TFolderTree::wheelEvent(QWheelEvent* event) {
    FRevealPath.clear();
    QTreeView::wheelEvent(event);
}

void TFolderTree::keyPressEvent(QKeyEvent* event) {
    FRevealPath.clear();
    QTreeView::keyPressEvent(event);
}

}  // namespace corvane
