/*
 * Shows the store's presets in a list and changes the store in place. Every add, edit, delete or
 * change of default is followed by Save, which writes the whole store to its file and reports a
 * failure, and then by Fill, which rebuilds the list and selects a preset by name. The default
 * preset is the store's LastPresetName: the checkbox shows whether the selected row is that
 * preset, and it cannot be cleared. Add and Edit pass a name and an action list to the Preset
 * Actions dialog and check the name against the store only after that dialog closes.
 */
#include "app/ui/PresetEditor.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>

#include "app/services/PresetStore.h"
#include "app/services/TextRules.h"
#include "app/ui/PresetActionsEditor.h"
#include "app/ui/SideButton.h"
#include "app/ui/WindowServices.h"

namespace corvane {

namespace {

constexpr int kWidth = 520;
constexpr int kHeight = 380;
const QString kNameTaken = QStringLiteral("A preset with this name already exists.");

}  // namespace

TFrmPresetEditor::TFrmPresetEditor(QWidget* parent, IWindowServices& services, TActionPresetStore& store)
    : QDialog(parent), FServices(services), FStore(store) {
    setObjectName(QStringLiteral("FrmPresetEditor"));
    setWindowTitle(QStringLiteral("Preset Editor"));
    lbPresets = new QListWidget(this);
    lbPresets->setObjectName(QStringLiteral("lbPresets"));
    // Each change of the current row, made by the user, sets the checkbox to match the newly
    // selected preset.
    connect(lbPresets, &QListWidget::currentRowChanged, this, &TFrmPresetEditor::UpdateDefaultBox);
    connect(lbPresets, &QListWidget::itemDoubleClicked, this, &TFrmPresetEditor::btnEditClick);
    chkDefault = new QCheckBox(QStringLiteral("Default (button click)"), this);
    chkDefault->setObjectName(QStringLiteral("chkDefault"));
    connect(chkDefault, &QCheckBox::clicked, this, &TFrmPresetEditor::chkDefaultClick);

    auto* side = new QVBoxLayout;
    side->addWidget(chkDefault);
    const auto button = [this, side](const char* name, const QString& caption, auto handler) {
        AddSideButton(this, side, name, caption, handler);
    };
    button("btnAdd", QStringLiteral("Add..."), &TFrmPresetEditor::btnAddClick);
    button("btnEdit", QStringLiteral("Edit..."), &TFrmPresetEditor::btnEditClick);
    button("btnDelete", QStringLiteral("Delete"), &TFrmPresetEditor::btnDeleteClick);
    side->addStretch(1);
    // Close only ends the dialog: the changes are already saved, so ExecuteEditor ignores the
    // result of exec.
    button("btnClose", QStringLiteral("Close"), &QDialog::accept);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(lbPresets, 1);
    layout->addLayout(side);
    resize(kWidth, kHeight);
    // Centred on the screen, not on the window.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Fill(FStore.LastPresetName());
}

void TFrmPresetEditor::ExecuteEditor(QWidget* parent, IWindowServices& services, TActionPresetStore& store) {
    TFrmPresetEditor dialog(parent, services, store);
    dialog.exec();
}

void TFrmPresetEditor::Fill(const QString& selected) {
    // The blocker keeps clear and setCurrentRow from calling UpdateDefaultBox on each row change;
    // it is called once at the end instead.
    const QSignalBlocker quiet(lbPresets);
    lbPresets->clear();
    for (int i = 0; i < FStore.PresetCount(); ++i) lbPresets->addItem(FStore.PresetByIndex(i)->Name);
    const int row = FStore.IndexOf(selected);
    // A name that is not in the store, such as an empty one, gives IndexOf < 0, and the first row
    // is selected.
    if (lbPresets->count() > 0) lbPresets->setCurrentRow(row >= 0 ? row : 0);
    UpdateDefaultBox();
}

QString TFrmPresetEditor::SelectedName() const {
    const QListWidgetItem* item = lbPresets->currentItem();
    return item ? item->text() : QString();
}

void TFrmPresetEditor::UpdateDefaultBox() {
    const QString name = SelectedName();
    chkDefault->setChecked(!name.isEmpty() && SameTextAscii(name, FStore.LastPresetName()));
}

void TFrmPresetEditor::chkDefaultClick() {
    // There is always exactly one default: unchecking is refused.
    if (!chkDefault->isChecked() || SelectedName().isEmpty()) {
        UpdateDefaultBox();
        return;
    }
    FStore.SetLastPresetName(SelectedName());
    Save();
}

void TFrmPresetEditor::btnAddClick() {
    QString name = QStringLiteral("New Preset");
    QList<TTagAction> actions;
    if (!TFrmPresetActionsEditor::ExecuteEditor(this, FServices, name, actions)) return;
    // The clash check runs after the dialog closes, so on a taken name nothing is added.
    if (FStore.FindByName(name) != nullptr) {
        FServices.Warning(this, kNameTaken);
        return;
    }
    FStore.AddPreset({name, actions});
    Save();
    Fill(name);
}

void TFrmPresetEditor::btnEditClick() {
    TActionPreset* preset = FStore.FindByName(SelectedName());
    if (preset == nullptr) return;
    const QString oldName = preset->Name;
    QString name = oldName;
    QList<TTagAction> actions = preset->Actions;
    if (!TFrmPresetActionsEditor::ExecuteEditor(this, FServices, name, actions)) return;
    // The preset is looked up again by its old name, so the pointer used below is taken after the
    // modal dialog's event loop has run.
    preset = FStore.FindByName(oldName);
    // A new name that SameTextAscii matches with the old one skips the clash check, because the
    // only preset it matches is the one being edited.
    if (!SameTextAscii(name, oldName) && FStore.FindByName(name) != nullptr) {
        FServices.Warning(this, kNameTaken);
        return;
    }
    const bool wasDefault = SameTextAscii(oldName, FStore.LastPresetName());
    preset->Name = name;
    preset->Actions = actions;
    // The default is stored by name, so renaming the default preset also moves the default to the
    // new name.
    if (wasDefault) FStore.SetLastPresetName(name);
    Save();
    Fill(name);
}

void TFrmPresetEditor::btnDeleteClick() {
    const QString name = SelectedName();
    const int index = FStore.IndexOf(name);
    if (index < 0) return;
    if (!FServices.Confirm(this, QStringLiteral("Delete preset \"%1\"?").arg(name))) return;
    FStore.DeletePresetByIndex(index);
    // Deleting the last preset refills the store with CreateDefaultPresets; deleting the default
    // makes the first remaining preset the default.
    if (FStore.PresetCount() == 0) FStore.CreateDefaultPresets();
    else if (SameTextAscii(name, FStore.LastPresetName())) FStore.SetLastPresetName(FStore.PresetByIndex(0)->Name);
    Save();
    // The row at the deleted index is selected, or the new last one. For example, deleting index 2
    // of three presets gives min(2, 1) and selects index 1.
    Fill(FStore.PresetByIndex(std::min(index, FStore.PresetCount() - 1))->Name);
}

void TFrmPresetEditor::Save() {
    QString error;
    if (!FStore.Save(&error))
        FServices.Error(this, QStringLiteral("The presets could not be saved to \"%1\":\r\n%2")
                                  .arg(FStore.FileName(), error));
}

}  // namespace corvane
