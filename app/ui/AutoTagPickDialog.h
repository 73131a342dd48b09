// "Results from Online Database": the recordings the service found for one
// file, in its order, for the user to pick one.
#pragma once

#include <QDialog>

#include "app/services/AutoTagService.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace corvane {

class TFrmAutoTagPick : public QDialog {
    Q_OBJECT

public:
    TFrmAutoTagPick(QWidget* parent, const QString& fileName, const QList<TMBReleaseCandidate>& candidates);

    // True with the picked candidate when the dialog ends with "OK" and a row selected.
    static bool ExecutePick(QWidget* parent, const QString& fileName, const QList<TMBReleaseCandidate>& candidates,
                            TMBReleaseCandidate& pick);
    int SelectedRow() const;

private:
    void FormCreate(const QString& fileName, const QList<TMBReleaseCandidate>& candidates);
    void lvDblClick();

    QLabel* Label1;
    QTreeWidget* lv;
    QPushButton* btnOK;
};

}  // namespace corvane
