// TFrmMain: quick-action presets and auto-tagging from MusicBrainz.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QSslCertificate>
#include <QToolBar>
#include <QToolButton>

#include "app/services/FileOperations.h"
#include "app/services/NativePath.h"
#include "app/services/Settings.h"
#include "app/services/TextRules.h"
#include "app/ui/AutoTagPickDialog.h"
#include "app/ui/MainWindow.h"
#include "app/ui/PresetEditor.h"
#include "app/ui/TagEditors.h"

namespace corvane {

// Quick actions

void TFrmMain::BuildQuickActionsMenu() {
    // The menu is built anew from the preset store on every call and parented to the button; the
    // menu it replaces is released at the end.
    auto* menu = new QMenu(btnQuickActions);
    menu->setObjectName(QStringLiteral("pmQuickActions"));
    for (int i = 0; i < FPresets.PresetCount(); ++i) {
        const QString name = FPresets.PresetByIndex(i)->Name;
        // No accelerators: an "&" in a name is shown as it is.
        QAction* action = menu->addAction(QString(name).replace(u'&', QStringLiteral("&&")));
        // The raw name goes into the action's data and into the lambda, so a name such as "Rock &
        // Roll" reaches btnQuickActionsClick unchanged, while the caption holds "Rock && Roll" and
        // still shows a single "&".
        action->setData(name);
        if (SameTextAscii(name, FPresets.LastPresetName())) {
            QFont bold = action->font();
            bold.setBold(true);
            action->setFont(bold);  // the default item
        }
        connect(action, &QAction::triggered, this, [this, name] { btnQuickActionsClick(name); });
    }
    menu->addSeparator();
    QAction* editor = menu->addAction(QStringLiteral("Preset Editor..."));
    editor->setObjectName(QStringLiteral("ActionPresetEditor"));
    connect(editor, &QAction::triggered, this, &TFrmMain::PresetEditorClick);
    QMenu* old = btnQuickActions->menu();
    btnQuickActions->setMenu(menu);
    // When a preset was picked from the old menu, that menu is still delivering its triggered
    // signal at this point, so it is freed later, from the event loop, and not here.
    if (old != nullptr) old->deleteLater();
}

void TFrmMain::PresetEditorClick() {
    TFrmPresetEditor::ExecuteEditor(this, *FServices, FPresets);
    // The editor has already saved its changes to the file, so reloading picks up any added,
    // renamed or deleted presets before the menu is rebuilt.
    FPresets.Load();
    FLastExecutedPreset = FPresets.LastPresetName();
    BuildQuickActionsMenu();
}

void TFrmMain::btnQuickActionsClick(const QString& presetName) {
    if (FController->IsSaving()) return;
    const QString name = presetName.trimmed();
    if (name.isEmpty()) return;
    // The name is looked up after trimming; an unknown name gives a warning and a preset without
    // actions gives a message, and neither changes the default or saves anything.
    const TActionPreset* preset = FPresets.FindByName(name);
    if (preset == nullptr) {
        FServices->Warning(this, QStringLiteral("Preset not found: ") + name);
        return;
    }
    if (preset->Actions.isEmpty()) {
        FServices->Information(this, QStringLiteral("Preset has no actions: ") + name);
        return;
    }
    // When the actions are refused, the default preset, the presets file and the files' tags are
    // all left as they were.
    if (!ApplyActionsToSelection(preset->Actions)) return;
    FPresets.SetLastPresetName(preset->Name);
    QString error;
    // A failure to write the presets file is reported, but the tag save below still runs.
    if (!FPresets.Save(&error))
        FServices->Error(this, QStringLiteral("The presets could not be saved to \"%1\":\r\n%2")
                                   .arg(DisplayPath(FPresets.FileName()), error));
    FLastExecutedPreset = FPresets.LastPresetName();
    BuildQuickActionsMenu();
    // The actions changed only the pending edits; btnSaveClick writes them to the files.
    btnSaveClick();
}

bool TFrmMain::ApplyActionsToSelection(const QList<TTagAction>& actions) {
    const QStringList selection = GetSelectedFiles();
    // An empty selection counts as success, so a click with nothing selected still makes the
    // preset the default and saves.
    if (selection.isEmpty()) return true;
    std::optional<TFieldProblem> problem;
    // The typed values from the editors are passed in together with the actions. On refusal, the
    // problem, when one is given, is shown and the list is not refreshed.
    if (!FController->ApplyActions(selection, FEditors->Values(), actions, &problem)) {
        if (problem) ShowProblem(*problem);
        return false;
    }
    RefreshSelection();
    return true;
}

// Auto-tag

TAutoTagOptions TFrmMain::AutoTagOptions() const {
    TAutoTagOptions options;
    // The settings file is read on each call, so a changed endpoint or certificate takes effect on
    // the next auto-tag. Blank or whitespace-only values keep the TAutoTagOptions defaults.
    const TSettings settings = LoadSettings(FSettingsFile);
    if (!settings.MusicBrainzEndpoint.trimmed().isEmpty()) options.Endpoint = settings.MusicBrainzEndpoint.trimmed();
    if (!settings.MusicBrainzCertificate.trimmed().isEmpty())
        options.TrustedCertificates = QSslCertificate::fromPath(settings.MusicBrainzCertificate.trimmed());
    return options;
}

void TFrmMain::SetBusy(bool busy) {
    FBusy = busy;
    FToolBar->setEnabled(!busy);
    FSplitter->setEnabled(!busy);
    // The window's keys too (save, undo, rescan, open a folder ...).
    for (QAction* action : actions()) {
        if (busy) {
            // The enabled state of each action is saved in a dynamic property before it is turned
            // off, so leaving the busy state restores that state instead of enabling every action.
            action->setProperty("enabledBeforeBusy", action->isEnabled());
            action->setEnabled(false);
        } else if (const QVariant before = action->property("enabledBeforeBusy"); before.isValid()) {
            action->setEnabled(before.toBool());
        }
    }
    // Undo is set from the controller's state, not from the saved property, and stays off while
    // busy.
    ActionUndo->setEnabled(!busy && FController->CanUndo());
}

void TFrmMain::ToolButton1Click() {
    const QStringList selection = GetSelectedFiles();
    if (selection.isEmpty() || FController->IsSaving()) return;
    // What the user typed belongs to the files before the service's values do.
    std::optional<TFieldProblem> problem;
    // PushUndo below runs only after the typed edits are in and before any value from the service
    // is applied.
    if (!FController->ApplyTypedEdits(selection, FEditors->Values(), &problem)) {
        if (problem) ShowProblem(*problem);
        return;
    }
    FController->PushUndo(selection);
    SetBusy(true);
    // One client, with options read once, serves every file in the selection.
    TAutoTagService client(AutoTagOptions());
    for (const QString& path : selection) {
        const TAudioTag* cached = FController->Cache().Find(path);
        // Files that are not in the cache are skipped without a message.
        if (cached == nullptr) continue;
        const TAudioTag tag = *cached;
        if (tag.Artist.trimmed().isEmpty() || tag.Title.trimmed().isEmpty()) {
            FServices->Information(this, QStringLiteral("Need at least Artist and Title to auto-tag:\r\n") +
                                             DisplayPath(NameOf(path)));
            continue;
        }
        FStatusText->setText(QStringLiteral("Searching MusicBrainz: ") + tag.Artist + QStringLiteral(" - ") + tag.Title);
        const TAutoTagResult found = client.SearchRecording(tag.Artist, tag.Title, tag.Album);
        // No candidates together with an error text means the request failed; without an error
        // text, the search found nothing. Either way, the next file follows.
        if (found.Candidates.isEmpty()) {
            if (!client.LastError().isEmpty())
                FServices->Warning(this, QStringLiteral("MusicBrainz service is currently unavailable. Try again in a "
                                                        "minute.\r\n") +
                                             client.LastError());
            else
                FServices->Information(this, QStringLiteral("No matches found for:\r\n") + tag.Artist +
                                                 QStringLiteral(" - ") + tag.Title);
            continue;
        }
        TMBReleaseCandidate pick;
        // Cancelling the pick dialog skips this file only; the loop goes on with the rest.
        if (!TFrmAutoTagPick::ExecutePick(this, path, found.Candidates, pick)) continue;
        QString albumArtist, year;
        // A failed release request only loses the album artist and the year
        // (both come back empty), without a message.
        client.GetReleaseDetails(pick.ReleaseId, albumArtist, year);
        FController->ApplyAutoTag(path, pick, albumArtist, year);
        FStatusText->setText(QStringLiteral("Auto-tag applied: ") + DisplayPath(NameOf(path)));
    }
    // The busy state ends only after the whole loop, and the save and refresh below run even when
    // every file was skipped.
    SetBusy(false);
    btnSaveClick();
    RefreshSelection();
}

}  // namespace corvane
