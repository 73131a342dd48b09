/*
 * Shows the release candidates found for one file in a read-only four-column table, in the order
 * given, so the user can pick one. The constructor builds the widgets and FormCreate fills them.
 * ExecutePick runs the dialog modally and maps the selected row back to the candidate list by
 * index. OK is disabled when the list is empty, and a double click accepts only while OK is
 * enabled.
 */
#include "app/ui/AutoTagPickDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/services/NativePath.h"

namespace corvane {

namespace {

constexpr int kClientWidth = 522;
constexpr int kClientHeight = 356;

struct TColumn {
    const char* Caption;
    int Width;
};
// These are the captions and starting pixel widths of the columns, in the same order in which
// FormCreate fills each row: score, title, artist, album.
constexpr TColumn kColumns[] = {{"Score", 60}, {"Title", 250}, {"Artist", 200}, {"Album", 250}};

}  // namespace

TFrmAutoTagPick::TFrmAutoTagPick(QWidget* parent, const QString& fileName, const QList<TMBReleaseCandidate>& candidates)
    : QDialog(parent) {
    setObjectName(QStringLiteral("FrmAutoTagPick"));
    setWindowTitle(QStringLiteral("Results from Online Database"));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setWordWrap(true);
    lv = new QTreeWidget(this);
    lv->setObjectName(QStringLiteral("lv"));
    lv->setRootIsDecorated(false);
    lv->setSelectionMode(QAbstractItemView::SingleSelection);
    lv->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv->setAllColumnsShowFocus(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOK = buttons->button(QDialogButtonBox::Ok);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(lv, &QTreeWidget::itemDoubleClicked, this, &TFrmAutoTagPick::lvDblClick);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(lv, 1);
    layout->addWidget(buttons);
    FormCreate(fileName, candidates);
    resize(kClientWidth, kClientHeight);
    // Centres the dialog over the parent's top-level window. The resize comes first because rect()
    // supplies the dialog's own size for the offset.
    if (parent != nullptr) move(parent->window()->geometry().center() - rect().center());
}

void TFrmAutoTagPick::FormCreate(const QString& fileName, const QList<TMBReleaseCandidate>& candidates) {
    Label1->setText(QStringLiteral("Results for %1").arg(DisplayPath(fileName)));
    QStringList captions;
    for (const TColumn& column : kColumns) captions.append(QString::fromLatin1(column.Caption));
    lv->setHeaderLabels(captions);
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) lv->setColumnWidth(i, kColumns[i].Width);
    for (const TMBReleaseCandidate& candidate : candidates)
        lv->addTopLevelItem(new QTreeWidgetItem(
            QStringList{QString::number(candidate.Score), candidate.Title, candidate.Artist, candidate.Album}));
    // The first row starts selected, so OK works without a click. With no rows, OK stays disabled,
    // which also stops lvDblClick from accepting.
    if (lv->topLevelItemCount() > 0) lv->setCurrentItem(lv->topLevelItem(0));
    btnOK->setEnabled(lv->topLevelItemCount() > 0);
}

void TFrmAutoTagPick::lvDblClick() {
    // Double clicks go through the same enabled check as OK, so an empty list can never be
    // accepted this way.
    if (btnOK->isEnabled()) accept();
}

int TFrmAutoTagPick::SelectedRow() const {
    const QList<QTreeWidgetItem*> selected = lv->selectedItems();
    // Rows are added in candidate order and never sorted, so a row's top-level index equals its
    // candidate index. Single selection means first() is the only selected item, and -1 means
    // none.
    return selected.isEmpty() ? -1 : lv->indexOfTopLevelItem(selected.first());
}

bool TFrmAutoTagPick::ExecutePick(QWidget* parent, const QString& fileName,
                                  const QList<TMBReleaseCandidate>& candidates, TMBReleaseCandidate& pick) {
    TFrmAutoTagPick dialog(parent, fileName, candidates);
    if (dialog.exec() != QDialog::Accepted) return false;
    const int row = dialog.SelectedRow();
    // Rejects an accepted dialog with no selected row (-1) and any row past the end of the
    // candidates.
    if (row < 0 || row >= candidates.size()) return false;
    pick = candidates[row];
    return true;
}

}  // namespace corvane
