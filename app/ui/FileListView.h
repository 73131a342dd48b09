// The file list: a read-only table over the file list model that selects
// whole rows, sorts on header clicks through the model, and paints its rows
// itself (the file type's icon, alternating and selected backgrounds, column
// lines).
#pragma once

#include <QHash>
#include <QIcon>
#include <QStyledItemDelegate>
#include <QTableView>

class QFileIconProvider;

namespace corvane {

class TFileListModel;

class TFileRowPainter : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit TFileRowPainter(QObject* parent = nullptr);
    ~TFileRowPainter() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QIcon IconFor(const QString& path) const;

    QFileIconProvider* FIcons;
    mutable QHash<QString, QIcon> FIconOfSuffix;  // one look-up per file type
};

class TFileListView : public QTableView {
    Q_OBJECT

public:
    explicit TFileListView(QWidget* parent = nullptr);

    void SetFileModel(TFileListModel* model);
    // The selected files in list order.
    QStringList SelectedFiles() const;
    QList<int> ColumnWidths() const;
};

}  // namespace corvane
