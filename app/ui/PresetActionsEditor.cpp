/*
 * Lets the user name a preset and build its ordered list of tag actions, all on a private copy,
 * FActions, which ExecuteEditor writes back to the caller's name and list only after OK. Every
 * change to FActions (add, edit, delete, move) is followed by Fill, which rebuilds the list widget
 * from the copy and selects a row again, so a row number in lb is always the index of the same
 * action in FActions. Single actions are edited through EditAction on a local TTagAction, and a
 * deletion is confirmed first through the window services.
 */
#include "app/ui/PresetActionsEditor.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "app/ui/ActionEditDialog.h"
#include "app/ui/SideButton.h"
#include "app/ui/WindowServices.h"

namespace corvane {

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 440;

}  // namespace

TFrmPresetActionsEditor::TFrmPresetActionsEditor(QWidget* parent, IWindowServices& services, const QString& name,
                                                 const QList<TTagAction>& actions)
    : QDialog(parent), FServices(services), FActions(actions) {
    setObjectName(QStringLiteral("FrmPresetActionsEditor"));
    setWindowTitle(QStringLiteral("Preset Actions"));
    edtName = new QLineEdit(name, this);
    edtName->setObjectName(QStringLiteral("edtName"));
    lb = new QListWidget(this);
    lb->setObjectName(QStringLiteral("lb"));
    // A double-click does what the Edit button does, on the row it makes current.
    connect(lb, &QListWidget::itemDoubleClicked, this, &TFrmPresetActionsEditor::btnEditClick);

    auto* nameRow = new QHBoxLayout;
    auto* nameLabel = new QLabel(QStringLiteral("Preset name:"), this);
    nameLabel->setBuddy(edtName);
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(edtName, 1);

    auto* side = new QVBoxLayout;
    // AddSideButton connects each button's clicked signal to the member pointer or lambda given
    // here, with this dialog as the receiver.
    const auto button = [this, side](const char* name, const QString& caption, auto handler) {
        AddSideButton(this, side, name, caption, handler);
    };
    button("btnAdd", QStringLiteral("Add..."), &TFrmPresetActionsEditor::btnAddClick);
    button("btnEdit", QStringLiteral("Edit..."), &TFrmPresetActionsEditor::btnEditClick);
    button("btnDelete", QStringLiteral("Delete"), &TFrmPresetActionsEditor::btnDeleteClick);
    button("btnMoveUp", QStringLiteral("Move up"), [this] { Move(-1); });
    button("btnMoveDown", QStringLiteral("Move down"), [this] { Move(1); });
    side->addStretch(1);

    auto* middle = new QHBoxLayout;
    middle->addWidget(lb, 1);
    middle->addLayout(side);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addLayout(middle, 1);
    layout->addWidget(buttons);
    resize(kWidth, kHeight);
    // Starts with the first action selected; with no actions, nothing is selected.
    Fill(0);
}

bool TFrmPresetActionsEditor::ExecuteEditor(QWidget* parent, IWindowServices& services, QString& name,
                                            QList<TTagAction>& actions) {
    TFrmPresetActionsEditor dialog(parent, services, name, actions);
    // On Cancel, or on OK refused by accept, the caller's name and actions stay as they were.
    if (dialog.exec() != QDialog::Accepted) return false;
    name = dialog.Name();
    actions = dialog.Actions();
    return true;
}

QString TFrmPresetActionsEditor::Name() const { return edtName->text().trimmed(); }

void TFrmPresetActionsEditor::Fill(int selected) {
    lb->clear();
    for (const TTagAction& action : FActions) lb->addItem(ActionCaption(action));
    // The isEmpty check keeps std::clamp's upper bound from dropping to -1. For example, deleting
    // row 2 of three actions leaves two, and clamp(2, 0, 1) selects row 1.
    if (!FActions.isEmpty()) lb->setCurrentRow(std::clamp(selected, 0, static_cast<int>(FActions.size()) - 1));
}

void TFrmPresetActionsEditor::btnAddClick() {
    TTagAction action;
    if (!EditAction(this, FServices, action)) return;
    FActions.append(action);
    Fill(static_cast<int>(FActions.size()) - 1);
}

void TFrmPresetActionsEditor::btnEditClick() {
    const int row = lb->currentRow();
    if (row < 0 || row >= FActions.size()) return;
    // The copy is edited, so cancelling EditAction leaves FActions unchanged.
    TTagAction action = FActions[row];
    if (!EditAction(this, FServices, action)) return;
    FActions[row] = action;
    Fill(row);
}

void TFrmPresetActionsEditor::btnDeleteClick() {
    const int row = lb->currentRow();
    if (row < 0 || row >= FActions.size()) return;
    if (!FServices.Confirm(this, QStringLiteral("Delete selected action?"))) return;
    FActions.removeAt(row);
    Fill(row);  // the action now at its place, or the new last one
}

void TFrmPresetActionsEditor::Move(int by) {
    const int row = lb->currentRow();
    const int other = row + by;
    // Row 0 moved by -1 gives other = -1 and stops here, and with no selection row is -1.
    // Otherwise Fill(other) keeps the moved action selected, so repeated clicks keep moving the
    // same action.
    if (row < 0 || other < 0 || other >= FActions.size()) return;
    FActions.swapItemsAt(row, other);
    Fill(other);
}

// The OK button is connected through &QDialog::accept, but the call is virtual, so it reaches this
// override.
void TFrmPresetActionsEditor::accept() {
    if (Name().isEmpty()) {
        FServices.Warning(this, QStringLiteral("Preset name cannot be empty."));
        // An empty name closes the dialog as rejected rather than leaving it open.
        reject();
        return;
    }
    QDialog::accept();
}

}  // namespace corvane
