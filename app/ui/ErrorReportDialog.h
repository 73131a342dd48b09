// "Tag Writing Errors": the files a save could not write, with the reason, and
// a button that copies the list as text.
#pragma once

#include <QDialog>

#include "app/services/MainController.h"

class QPushButton;
class QTreeWidget;

namespace corvane {

class TFrmErrorReport : public QDialog {
    Q_OBJECT

public:
    explicit TFrmErrorReport(QWidget* parent = nullptr);

    void LoadErrors(const QList<TErrorItem>& errors);
    const QList<TErrorItem>& Errors() const { return FErrors; }

private:
    void btnCopyClick();

    QTreeWidget* lvErrors;
    QPushButton* btnCopy;
    QPushButton* btnClose;
    QList<TErrorItem> FErrors;
};

}  // namespace corvane
