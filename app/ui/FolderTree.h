// The folder tree: the file system from its root, folders only, without
// folders named like archives (".zip", ".rar"). Tells the window which folder
// the user selected.
#pragma once

#include <QTreeView>

class QFileSystemModel;
class QSortFilterProxyModel;

namespace corvane {

class TFolderTree : public QTreeView {
    Q_OBJECT

public:
    explicit TFolderTree(QWidget* parent = nullptr);

    QString SelectedFolder() const;  // empty when none is selected
    // Selects and reveals the folder; false when it does not exist.
    bool SelectFolder(const QString& path);
    // The tree's row for a folder; invalid when the tree does not offer it.
    QModelIndex IndexOf(const QString& path) const;

signals:
    void FolderSelected(const QString& path);

private:
    QFileSystemModel* FFileSystem;
    QSortFilterProxyModel* FFolders;
};

}  // namespace corvane
