// The "Preset Actions" dialog: a preset's name and its ordered actions. It
// works on a copy, which replaces the caller's only on "OK".
#pragma once

#include <QDialog>

#include "app/services/TagActions.h"

class QLineEdit;
class QListWidget;

namespace corvane {

class IWindowServices;

class TFrmPresetActionsEditor : public QDialog {
    Q_OBJECT

public:
    TFrmPresetActionsEditor(QWidget* parent, IWindowServices& services, const QString& name,
                            const QList<TTagAction>& actions);

    // True on a confirmed edit, with the trimmed name and the actions.
    static bool ExecuteEditor(QWidget* parent, IWindowServices& services, QString& name, QList<TTagAction>& actions);

    QString Name() const;
    const QList<TTagAction>& Actions() const { return FActions; }
    void accept() override;

private:
    void Fill(int selected);
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void Move(int by);

    IWindowServices& FServices;
    QList<TTagAction> FActions;
    QLineEdit* edtName;
    QListWidget* lb;
};

}  // namespace corvane
