// The folder tree: the file system from its root, folders only, without
// folders named like archives (".zip", ".rar"). Tells the window which folder
// the user selected.
#pragma once

#include <QTreeView>

class QFileSystemModel;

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
    // Whether a row of the model is shown (archive folders are hidden rows).
    bool IsOffered(const QModelIndex& index) const;
    // Opens the tree at the user's home, with the music folder (when there is
    // one inside it) expanded; the rest of the file system stays reachable.
    void ShowHome(const QString& home, const QString& musicFolder);

signals:
    void FolderSelected(const QString& path);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void HideArchiveFolders(const QModelIndex& parent, int first, int last);
    void ScheduleReveal();
    void Reveal();

    QFileSystemModel* FFileSystem;
    // The folder selected by the program. Folders load and sort in the
    // background, so it is scrolled into view again as rows arrive, until the
    // user takes the tree in hand.
    QString FRevealPath;
    bool FRevealScheduled = false;
};

}  // namespace corvane
