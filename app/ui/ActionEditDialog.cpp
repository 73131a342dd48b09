/*
 * Builds and runs the dialog that edits one tag action: a kind combo, a target-field combo, and
 * kind-specific controls, which are a source-field combo or the search and replace texts. A
 * visibility helper reads the kind combo and shows only the controls that kind uses, once at
 * construction and again on each kind change. On OK, accept insists on a non-blank search text for
 * "Replace text". EditAction then copies back the result of Action(), which keeps only the fields
 * the chosen kind uses.
 */
#include "app/ui/ActionEditDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/ui/WindowServices.h"

namespace corvane {

namespace {

constexpr int kClientWidth = 420;
constexpr int kClientHeight = 240;

// Each item carries the field's enum value as int data, so SelectedField can read it back with a
// cast. A field that is not among ActionFields makes findData return -1, and std::max turns that
// into the first item.
QComboBox* FieldBox(QWidget* parent, const char* name, TTagField selected) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    for (TTagField field : ActionFields()) box->addItem(ActionFieldName(field), static_cast<int>(field));
    box->setCurrentIndex(std::max(0, box->findData(static_cast<int>(selected))));
    return box;
}

// An empty box has no current data; toInt then gives 0, and the cast yields the enum value 0.
TTagField SelectedField(const QComboBox* box) { return static_cast<TTagField>(box->currentData().toInt()); }

}  // namespace

TTagActionKind TActionEditVisibilityHelper::SelectedKind() const {
    return static_cast<TTagActionKind>(FKind->currentData().toInt());
}

// Source controls show only for takCopyField, and replace controls only for takReplaceText. Any
// other kind hides both lists, leaving just the kind and target rows.
void TActionEditVisibilityHelper::UpdateVisibility() {
    const TTagActionKind kind = SelectedKind();
    for (QWidget* widget : FSource) widget->setVisible(kind == takCopyField);
    for (QWidget* widget : FReplace) widget->setVisible(kind == takReplaceText);
}

TFrmEditAction::TFrmEditAction(QWidget* parent, IWindowServices& services, const TTagAction& action)
    : QDialog(parent), FServices(services) {
    setObjectName(QStringLiteral("FrmEditAction"));
    setWindowTitle(QStringLiteral("Edit Action"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    cbKind = new QComboBox(this);  // not editable: a choice among the kinds
    cbKind->setObjectName(QStringLiteral("cbKind"));
    for (TTagActionKind kind : EditorActionKinds()) cbKind->addItem(ActionKindCaption(kind), static_cast<int>(kind));
    // Uses the same fallback as FieldBox: a kind that is not among EditorActionKinds selects the
    // first kind listed.
    cbKind->setCurrentIndex(std::max(0, cbKind->findData(static_cast<int>(action.Kind))));
    cbTarget = FieldBox(this, "cbTarget", action.TargetField);
    cbSource = FieldBox(this, "cbSource", action.SourceField);
    edtSearch = new QLineEdit(action.SearchText, this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtReplace = new QLineEdit(action.ReplaceText, this);
    edtReplace->setObjectName(QStringLiteral("edtReplace"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Action:"), cbKind);
    form->addRow(QStringLiteral("Target field:"), cbTarget);
    // The kind-specific labels are created as widgets rather than passed to addRow as text, so the
    // helper can hide each label together with its field.
    auto* sourceLabel = new QLabel(QStringLiteral("Source field:"), this);
    auto* searchLabel = new QLabel(QStringLiteral("Search:"), this);
    auto* replaceLabel = new QLabel(QStringLiteral("Replace:"), this);
    form->addRow(sourceLabel, cbSource);
    form->addRow(searchLabel, edtSearch);
    form->addRow(replaceLabel, edtReplace);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addWidget(buttons);

    // The helper keeps raw pointers to widgets the dialog owns. As a member, it is destroyed
    // before the QDialog base deletes those child widgets.
    FVisibility = std::make_unique<TActionEditVisibilityHelper>(
        cbKind, QList<QWidget*>{sourceLabel, cbSource}, QList<QWidget*>{searchLabel, edtSearch, replaceLabel, edtReplace});
    connect(cbKind, &QComboBox::currentIndexChanged, this, [this] { FVisibility->KindChange(); });
    // Needed once here because the connection fires only on later changes; without it, all six
    // kind-specific widgets would start visible whatever the action's kind.
    FVisibility->UpdateVisibility();
    setFixedSize(kClientWidth, kClientHeight);
}

TFrmEditAction::~TFrmEditAction() = default;

// Fields the chosen kind does not use keep the values of a default TTagAction rather than what the
// hidden controls hold. For example, a "Copy field" action carries no search or replace text even
// if the hidden edits contain some.
TTagAction TFrmEditAction::Action() const {
    TTagAction action;
    action.Kind = FVisibility->SelectedKind();
    action.TargetField = SelectedField(cbTarget);
    if (action.Kind == takCopyField) action.SourceField = SelectedField(cbSource);
    if (action.Kind == takReplaceText) {
        action.SearchText = edtSearch->text();
        action.ReplaceText = edtReplace->text();
    }
    return action;
}

void TFrmEditAction::accept() {
    // A search text that is empty or only blanks, such as "  ", gives a warning and then rejects
    // the dialog. exec therefore returns Rejected, and EditAction leaves the caller's action
    // unchanged.
    if (FVisibility->SelectedKind() == takReplaceText && edtSearch->text().trimmed().isEmpty()) {
        FServices.Warning(this, QStringLiteral("Search text cannot be empty for \"Replace text\"."));
        reject();
        return;
    }
    QDialog::accept();
}

// The action serves both as the dialog's starting values and as the output; it is overwritten only
// when exec returns Accepted.
bool EditAction(QWidget* parent, IWindowServices& services, TTagAction& action) {
    TFrmEditAction dialog(parent, services, action);
    if (dialog.exec() != QDialog::Accepted) return false;
    action = dialog.Action();
    return true;
}

}  // namespace corvane
