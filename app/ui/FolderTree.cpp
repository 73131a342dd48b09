/*
 * Shows a tree view over a QFileSystemModel filtered to folders and drives, with only the name
 * column. Archive folders are hidden as rows when the model inserts them, and IndexOf refuses
 * them. A folder the program selects is remembered in FRevealPath. Each time rows arrive or the
 * layout changes, one deferred Reveal scrolls it back to the centre, until a mouse press, wheel,
 * key press or slider press clears the path. Changes of the current row are reported through
 * FolderSelected.
 */
#include "app/ui/FolderTree.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>

#include "app/services/FileScanner.h"

namespace corvane {

TFolderTree::TFolderTree(QWidget* parent) : QTreeView(parent) {
    FFileSystem = new QFileSystemModel(this);
    FFileSystem->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // Loading starts at the file system root, and rows arrive in the background; the reveal
    // mechanism exists because of that.
    FFileSystem->setRootPath(QDir::rootPath());
    setModel(FFileSystem);

    // Hides every column but the first, the name.
    for (int column = 1; column < FFileSystem->columnCount(); ++column) hideColumn(column);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAnimated(false);
    header()->setStretchLastSection(true);

    // Archive folders are hidden rows rather than filtered out by a proxy
    // model: a proxy over the file system model crashes Qt 6.4 when a watched
    // folder disappears.
    connect(FFileSystem, &QAbstractItemModel::rowsInserted, this, &TFolderTree::HideArchiveFolders);
    connect(FFileSystem, &QAbstractItemModel::rowsInserted, this, &TFolderTree::ScheduleReveal);
    connect(verticalScrollBar(), &QScrollBar::sliderPressed, this, [this] { FRevealPath.clear(); });
    connect(FFileSystem, &QAbstractItemModel::layoutChanged, this, &TFolderTree::ScheduleReveal);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        // Reports only a valid current row, so losing the current row reports nothing.
        if (current.isValid()) emit FolderSelected(SelectedFolder());
    });
}

QString TFolderTree::SelectedFolder() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? FFileSystem->filePath(current) : QString();
}

QModelIndex TFolderTree::IndexOf(const QString& path) const {
    // cleanPath makes forms such as "a/b/" or "a/./b" match the model's path for "a/b".
    const QModelIndex index = FFileSystem->index(QDir::cleanPath(path));
    if (!index.isValid() || TFileScanner::IsArchiveFolder(FFileSystem->filePath(index))) return QModelIndex();
    return index;
}

bool TFolderTree::IsOffered(const QModelIndex& index) const {
    // A row counts as offered only when it is valid and not hidden by HideArchiveFolders.
    return index.isValid() && !isRowHidden(index.row(), index.parent());
}

void TFolderTree::HideArchiveFolders(const QModelIndex& parent, int first, int last) {
    // Rows first to last are the ones just inserted under parent; each is checked by its full
    // path.
    for (int row = first; row <= last; ++row)
        if (TFileScanner::IsArchiveFolder(FFileSystem->filePath(FFileSystem->index(row, 0, parent))))
            setRowHidden(row, parent, true);
}

bool TFolderTree::SelectFolder(const QString& path) {
    // Relative paths are resolved against the working folder by absoluteFilePath.
    if (path.isEmpty() || !QFileInfo(path).isDir()) return false;
    const QModelIndex index = IndexOf(QFileInfo(path).absoluteFilePath());
    if (!index.isValid()) return false;
    setCurrentIndex(index);
    expand(index);
    // Stores the model's own path form, so the later IndexOf in Reveal finds the same row.
    FRevealPath = FFileSystem->filePath(index);
    scrollTo(index, QAbstractItemView::PositionAtCenter);
    return true;
}

void TFolderTree::ShowHome(const QString& home, const QString& musicFolder) {
    const QModelIndex homeIndex = IndexOf(home);
    if (!homeIndex.isValid()) return;
    // Expands the home row and every ancestor up to the root, so the home is open in the tree.
    for (QModelIndex ancestor = homeIndex; ancestor.isValid(); ancestor = ancestor.parent()) expand(ancestor);
    const QModelIndex music = musicFolder.isEmpty() ? QModelIndex() : IndexOf(musicFolder);
    if (music.isValid()) {
        // The music folder's ancestors are expanded first so the row is reachable, then the music
        // folder itself.
        for (QModelIndex ancestor = music.parent(); ancestor.isValid(); ancestor = ancestor.parent()) expand(ancestor);
        expand(music);
    }
    // The home row is scrolled to the top, so the folders below it show first.
    scrollTo(homeIndex, QAbstractItemView::PositionAtTop);
}

void TFolderTree::ScheduleReveal() {
    // A burst of row insertions leads to a single Reveal: the flag stays set until the zero-delay
    // timer has run.
    if (FRevealPath.isEmpty() || FRevealScheduled) return;
    FRevealScheduled = true;
    QTimer::singleShot(0, this, &TFolderTree::Reveal);
}

void TFolderTree::Reveal() {
    FRevealScheduled = false;
    if (FRevealPath.isEmpty()) return;
    const QModelIndex index = IndexOf(FRevealPath);
    // Scrolls again only while the remembered folder is still the current row.
    if (index.isValid() && index == currentIndex()) scrollTo(index, QAbstractItemView::PositionAtCenter);
    else FRevealPath.clear();  // the selection moved on
}

void TFolderTree::mousePressEvent(QMouseEvent* event) {
    // Input on the tree ends the reveals before the base class handles the event; wheel and key
    // presses below do the same.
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
