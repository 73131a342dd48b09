// The single-action dialog ("Edit Action"): the kind, the target field and,
// depending on the kind, the source field or the search and replace texts.
#pragma once

#include <QDialog>

#include "app/services/TagActions.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace corvane {

class IWindowServices;

// Shows the controls the chosen kind uses and hides the others.
class TActionEditVisibilityHelper {
public:
    TActionEditVisibilityHelper(QComboBox* kind, QList<QWidget*> sourceControls, QList<QWidget*> replaceControls)
        : FKind(kind), FSource(std::move(sourceControls)), FReplace(std::move(replaceControls)) {}

    void UpdateVisibility();
    void KindChange() { UpdateVisibility(); }
    TTagActionKind SelectedKind() const;

private:
    QComboBox* FKind;
    QList<QWidget*> FSource;
    QList<QWidget*> FReplace;
};

class TFrmEditAction : public QDialog {
    Q_OBJECT

public:
    TFrmEditAction(QWidget* parent, IWindowServices& services, const TTagAction& action);
    ~TFrmEditAction() override;

    // The action as the dialog shows it: source only for "Copy field", texts
    // only for "Replace text".
    TTagAction Action() const;
    void accept() override;

private:
    IWindowServices& FServices;
    QComboBox* cbKind;
    QComboBox* cbTarget;
    QComboBox* cbSource;
    QLineEdit* edtSearch;
    QLineEdit* edtReplace;
    std::unique_ptr<TActionEditVisibilityHelper> FVisibility;
};

// Edits an action; true (and the action replaced) when confirmed and valid.
bool EditAction(QWidget* parent, IWindowServices& services, TTagAction& action);

}  // namespace corvane
