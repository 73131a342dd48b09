// TFrmMain: renaming, copying, moving and deleting files; new and renamed folders.
#include <QLabel>

#include "app/services/FileNaming.h"
#include "app/services/FileOperations.h"
#include "app/services/NativePath.h"
#include "app/ui/FolderTree.h"
#include "app/ui/MainWindow.h"

namespace corvane {

namespace {

// Shared by renaming a folder and creating one, when the target path is already taken.
const QString kFolderExists = QStringLiteral("Folder already exists.");

}  // namespace

void TFrmMain::btnRenameFileClick(bool fromPattern) {
    if (FController->IsSaving()) return;
    const QStringList selection = GetSelectedFiles();
    if (selection.isEmpty()) {
        FServices->Information(this, QStringLiteral("Please select one or more files to rename."));
        return;
    }
    // Renaming by pattern takes any number of files, while a plain rename needs exactly one.
    if (fromPattern) RenameByPattern(selection);
    else if (selection.size() == 1) RenameSingleFile(selection.first());
    else FServices->Information(this, QStringLiteral("Please select one file to rename."));
}

void TFrmMain::RenameSingleFile(const QString& path) {
    QString answer;
    // The dialog starts with the current name; Cancel or a blank answer leaves the file alone, and
    // otherwise the answer is trimmed before the controller gets it.
    if (!FServices->AskText(this, QStringLiteral("Rename file"), QStringLiteral("Enter new file name:"),
                            DisplayPath(NameOf(path)), answer) ||
        answer.trimmed().isEmpty())
        return;
    QString error;
    if (!FController->RenameFile(path, answer.trimmed(), &error))
        FServices->Error(this, QStringLiteral("Failed to rename file.\r\n") + error);
}

void TFrmMain::RenameByPattern(const QStringList& selection) {
    QString pattern;
    // The pattern starts as "%artist% - %title%"; the controller applies it, and this method shows
    // no error itself.
    if (!FServices->AskText(this, QStringLiteral("Batch rename"),
                            QStringLiteral("Enter pattern (use %artist%, %title%, %album%, %track%, %year%, %num%):"),
                            QStringLiteral("%artist% - %title%"), pattern) ||
        pattern.trimmed().isEmpty())
        return;
    FController->RenameByPattern(selection, pattern);
}

void TFrmMain::btnCopyFileToClick() {
    if (FController->IsSaving()) return;
    const QStringList selection = GetSelectedFiles();
    if (selection.isEmpty()) {
        FServices->Information(this, QStringLiteral("Please select one or more files to copy."));
        return;
    }
    // The folder chooser opens at FFolder, and an empty result means the user cancelled.
    const QString folder = FServices->ChooseFolder(this, QStringLiteral("Copy to folder"), FFolder);
    if (folder.isEmpty()) return;
    // The controller reports errors through the callback, one message box for each message.
    FController->CopyFiles(selection, folder, [this](const QString& message) { FServices->Error(this, message); });
}

void TFrmMain::btnMoveFileToClick() {
    if (FController->IsSaving()) return;
    const QStringList selection = GetSelectedFiles();
    if (selection.isEmpty()) {
        FServices->Information(this, QStringLiteral("Please select one or more files to move."));
        return;
    }
    const QString folder = FServices->ChooseFolder(this, QStringLiteral("Move to folder"), FFolder);
    if (folder.isEmpty()) return;
    // Files leaving the list take no unsaved edits along unless the user says so.
    const QStringList leaving = FController->PendingFilesLeavingTheList(selection, folder);
    if (!leaving.isEmpty()) {
        switch (FServices->AskSaveChanges(
            this, QStringLiteral("Save the unsaved tag edits of %1 file(s) before moving them out of the listed folder?")
                      .arg(leaving.size()))) {
        // Cancel stops the move completely. Discard moves the files with their edits unsaved.
        case TSaveChoice::Cancel: return;
        case TSaveChoice::Discard: break;
        case TSaveChoice::Save:
            // WaitForSave runs only when SaveFiles started a save, so the move begins after that
            // save has finished.
            if (FController->SaveFiles(leaving)) FController->WaitForSave();
            break;
        }
    }
    FController->MoveFiles(selection, folder, [this](const QString& message) { FServices->Error(this, message); });
}

void TFrmMain::btnDeleteFileClick() {
    if (FController->IsSaving()) return;
    const QStringList selection = GetSelectedFiles();
    if (selection.isEmpty()) {
        FServices->Information(this, QStringLiteral("Please select one or more files to delete."));
        return;
    }
    // Deletion is confirmed with the number of selected files, for example "Delete 3 selected
    // file(s)?".
    if (!FServices->Confirm(
            this, QStringLiteral("Delete %1 selected file(s)? This cannot be undone.").arg(selection.size())))
        return;
    FController->DeleteFiles(selection, [this](const QString& message) { FServices->Error(this, message); });
}

void TFrmMain::btnRenameFolderClick() {
    if (FController->IsSaving()) return;
    const QString folder = FTree->SelectedFolder();
    const QString parent = FolderOf(folder);
    // Nothing happens with no folder selected, or for a folder that has no parent or is its own
    // parent, as FolderOf gives.
    if (folder.isEmpty() || parent.isEmpty() || folder == parent) return;
    QString answer;
    if (!FServices->AskText(this, QStringLiteral("Rename folder"), QStringLiteral("Folder name:"),
                            DisplayPath(NameOf(folder)), answer) ||
        answer.trimmed().isEmpty())
        return;
    // The answer goes through NameFromAnswer together with the old name, and TypedNameProblem then
    // checks the result; any problem text stops the rename before the disk is touched.
    const QString name = NameFromAnswer(NameOf(folder), answer.trimmed());
    if (const QString problem = TypedNameProblem(name); !problem.isEmpty()) {
        FServices->Error(this, QStringLiteral("Failed to rename folder:\r\n") + problem);
        return;
    }
    const QString target = JoinPath(parent, name);
    // Keeping the same name does nothing, and a taken target is reported and left alone.
    if (target == folder) return;
    if (PathExists(target)) {
        FServices->Information(this, kFolderExists);
        return;
    }
    // The listed files' paths change with the folder: their edits are settled first.
    if (!SettleUnsavedEdits(QStringLiteral("Save the unsaved tag edits of %1 file(s) before renaming the folder?")))
        return;
    QString error;
    if (!RenameEntry(folder, target, &error)) {
        FServices->Error(this, QStringLiteral("Failed to rename folder:\r\n") + error);
        return;
    }
    // The controller hears of the new path before the tree and the list move to it.
    FController->FolderRenamed(folder, target);
    FStatusText->setText(QStringLiteral("Renamed folder: ") + DisplayPath(target));
    // The blocker lasts until the method returns, so it covers ScanFolder as well as SelectFolder.
    const QSignalBlocker quiet(FTree);  // the list follows below, without a question
    FTree->SelectFolder(target);
    ScanFolder(target);
}

void TFrmMain::btnNewFolderClick() {
    // The new folder goes under the folder selected in the tree; the method needs no list and
    // makes no check for a running save.
    const QString folder = FTree->SelectedFolder();
    if (folder.isEmpty()) return;
    QString answer;
    if (!FServices->AskText(this, QStringLiteral("New folder"), QStringLiteral("Folder name:"),
                            QStringLiteral("New Folder"), answer) ||
        answer.trimmed().isEmpty())
        return;
    const QString name = answer.trimmed();
    // The typed name is checked with TypedFolderPathProblem, and the folder is created with
    // CreateFolderPath.
    if (const QString problem = TypedFolderPathProblem(name); !problem.isEmpty()) {
        FServices->Error(this, QStringLiteral("Failed to create folder:\r\n") + problem);
        return;
    }
    const QString target = JoinPath(folder, name);
    if (PathExists(target)) {
        FServices->Information(this, kFolderExists);
        return;
    }
    QString error;
    if (!CreateFolderPath(target, &error)) {
        FServices->Error(this, QStringLiteral("Failed to create folder:\r\n") + error);
        return;
    }
    // Success is shown in a message box, while the tree and the file list are left as they are.
    FServices->Information(this, QStringLiteral("Created folder: ") + DisplayPath(target));
}

}  // namespace corvane
