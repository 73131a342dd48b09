/*
 * Lists file and error pairs in a two-column read-only table, with Copy and Close buttons.
 * LoadErrors replaces both the shown rows and the stored list. That stored list is what Errors()
 * returns and what Copy turns into clipboard text through ErrorReportText.
 */
#include "app/ui/ErrorReportDialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace corvane {

TFrmErrorReport::TFrmErrorReport(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmErrorReport"));
    setWindowTitle(QStringLiteral("Tag Writing Errors"));

    lvErrors = new QTreeWidget(this);
    lvErrors->setObjectName(QStringLiteral("lvErrors"));
    lvErrors->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Error")});
    lvErrors->setRootIsDecorated(false);
    lvErrors->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvErrors->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Uses a fixed list height and a 300-pixel first column, so long paths leave the error column
    // the rest of the 600-pixel dialog.
    lvErrors->setFixedHeight(260);
    lvErrors->header()->resizeSection(0, 300);

    btnCopy = new QPushButton(QStringLiteral("Copy"), this);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    connect(btnCopy, &QPushButton::clicked, this, &TFrmErrorReport::btnCopyClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCopy);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 8, 8);
    layout->addWidget(lvErrors);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(600, 300);
}

void TFrmErrorReport::LoadErrors(const QList<TErrorItem>& errors) {
    FErrors = errors;
    lvErrors->clear();
    // Passing lvErrors as the parent appends each item as a top-level row. The clear() before it
    // drops the rows of any earlier load.
    for (const TErrorItem& error : errors) new QTreeWidgetItem(lvErrors, {error.FileName, error.Message});
}

void TFrmErrorReport::btnCopyClick() {
    // With no errors, the clipboard keeps its current contents instead of receiving the report
    // text of an empty list.
    if (FErrors.isEmpty()) return;
    QGuiApplication::clipboard()->setText(ErrorReportText(FErrors));
}

}  // namespace corvane
