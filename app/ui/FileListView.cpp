/*
 * Provides a table view over TFileListModel and a delegate that paints every cell itself. The
 * delegate fills the row background, puts a coloured strip in the file column of rows not in the
 * saved state, and draws a file-type icon there. It then draws the cell text elided, italic for
 * pending rows and red for failed ones. The view selects whole rows, passes header clicks to the
 * model for sorting, and copies the model's sort state back into the header indicator. Icons are
 * cached per lower-cased suffix, so the icon provider is asked once per file type.
 */
#include "app/ui/FileListView.h"

#include <algorithm>

#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QPainter>

#include "app/services/FileListModel.h"

namespace corvane {

namespace {

const QColor kSelectedBackground(58, 130, 246);
const QColor kEvenBackground(247, 247, 247);
const QColor kColumnLine(208, 208, 208);
// Rows with edits not saved yet, and rows whose save failed (the tool tip says why).
const QColor kPendingMark(245, 158, 11);
const QColor kFailedMark(220, 38, 38);
// File-column text starts 4 + 16 + 10 = 30 pixels into the cell, after the icon; text in the other
// columns starts 6 pixels in.
constexpr int kMarkWidth = 3;
constexpr int kIconSize = 16;
constexpr int kIconLeft = 4;
constexpr int kTextAfterIcon = 10;
constexpr int kTextLeft = 6;

}  // namespace

// The delegate owns the icon provider through this raw pointer and deletes it in its destructor.
TFileRowPainter::TFileRowPainter(QObject* parent) : QStyledItemDelegate(parent), FIcons(new QFileIconProvider) {}

TFileRowPainter::~TFileRowPainter() { delete FIcons; }

QIcon TFileRowPainter::IconFor(const QString& path) const {
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The key is the lower-cased suffix, so "a.MP3" and "b.mp3" share one icon. Files without a
    // suffix all share the empty key, so the first such file's icon serves them all.
    auto found = FIconOfSuffix.constFind(suffix);
    if (found != FIconOfSuffix.constEnd()) return *found;
    QIcon icon = FIcons->icon(QFileInfo(path));
    // Falls back to the provider's generic file icon when none is found for the path, and that
    // generic icon is cached too.
    if (icon.isNull()) icon = FIcons->icon(QFileIconProvider::File);
    FIconOfSuffix.insert(suffix, icon);
    return icon;
}

void TFileRowPainter::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    // The colour follows the model row index, so rows 0, 2, 4 get the light grey and odd rows are
    // white; selection overrides both.
    const QColor background = selected ? kSelectedBackground : index.row() % 2 == 0 ? kEvenBackground : QColor(Qt::white);
    painter->fillRect(option.rect, background);

    const int state = index.data(TFileListModel::kStateRole).toInt();
    // The strip is red for rsFailed and amber for any other state except rsSaved, pending
    // included.
    if (index.column() == fcFile && state != TFileListModel::rsSaved)
        painter->fillRect(QRect(option.rect.left(), option.rect.top(), kMarkWidth, option.rect.height()),
                          state == TFileListModel::rsFailed ? kFailedMark : kPendingMark);

    QRect text = option.rect;
    if (index.column() == fcFile) {
        const QIcon icon = IconFor(index.data(TFileListModel::kPathRole).toString());
        // The icon is centred vertically; for example, a 24-pixel row puts its top 4 pixels below
        // the cell's top.
        const QRect iconRect(option.rect.left() + kIconLeft, option.rect.top() + (option.rect.height() - kIconSize) / 2,
                             kIconSize, kIconSize);
        icon.paint(painter, iconRect);
        text.setLeft(option.rect.left() + kIconLeft + kIconSize + kTextAfterIcon);
    } else {
        text.setLeft(option.rect.left() + kTextLeft);
    }
    // Two pixels are kept free at the right, so the text stays clear of the column line drawn
    // there.
    text.setRight(option.rect.right() - 2);

    const QPalette::ColorRole role = selected ? QPalette::HighlightedText : QPalette::WindowText;
    // Failed rows get red text only while unselected; selected rows always use the palette's
    // highlighted-text colour.
    painter->setPen(state == TFileListModel::rsFailed && !selected ? kFailedMark
                                                                   : option.palette.color(QPalette::Active, role));
    QFont font = option.font;
    font.setItalic(state == TFileListModel::rsPending);
    painter->setFont(font);
    // Text too wide for the rectangle is cut at the right with an ellipsis.
    const QString shown = option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, text.width());
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);

    painter->setPen(kColumnLine);
    painter->drawLine(option.rect.right(), option.rect.top(), option.rect.right(), option.rect.bottom());
    painter->restore();
}

QSize TFileRowPainter::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Rows are at least 22 pixels high, so the 16-pixel icon keeps 3 pixels above and below.
    size.setHeight(std::max(size.height(), kIconSize + 6));
    return size;
}

TFileListView::TFileListView(QWidget* parent) : QTableView(parent) {
    setItemDelegate(new TFileRowPainter(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    verticalHeader()->hide();
    // Row height is the font height plus 8 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setMinimumSectionSize(12);  // the first-run shares may be narrow
}

void TFileListView::SetFileModel(TFileListModel* model) {
    setModel(model);
    // The indicator starts with the model's current sort column and order, which the header does
    // not learn by itself.
    horizontalHeader()->setSortIndicator(model->SortColumn(), model->SortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    // Rows are sorted only on a header click; rows added later stay where they are.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this, model](int column) {
        model->HeaderClicked(column);
        // After the model has re-sorted, the indicator copies the model's column and order. The
        // direction a click produces is therefore decided by the model, not by the header.
        horizontalHeader()->setSortIndicator(model->SortColumn(),
                                             model->SortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
    });
}

QStringList TFileListView::SelectedFiles() const {
    const auto* files = qobject_cast<const TFileListModel*>(model());
    if (files == nullptr || selectionModel() == nullptr) return {};
    QList<int> rows;
    // selectedRows comes in selection order; sorting the row numbers makes the paths follow list
    // order. Rows whose path is empty are skipped.
    for (const QModelIndex& index : selectionModel()->selectedRows()) rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    QStringList paths;
    for (int row : rows) {
        const QString path = files->FilePath(row);
        if (!path.isEmpty()) paths.append(path);
    }
    return paths;
}

QList<int> TFileListView::ColumnWidths() const {
    QList<int> widths;
    // Returns one width per header section, in column order, for the settings to store.
    for (int column = 0; column < horizontalHeader()->count(); ++column) widths.append(columnWidth(column));
    return widths;
}

}  // namespace corvane
