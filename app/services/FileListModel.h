// The file list: one row per cached record that passes the filter, nine
// columns, sorting on request only (rows added later are appended unsorted).
#pragma once

#include <array>

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

#include "app/services/AudioTag.h"
#include "app/services/PathMap.h"

namespace corvane {

class TTagCache;

enum TFileColumn {
    fcFile, fcDirectory, fcTitle, fcArtist, fcAlbumArtist, fcAlbum, fcDuration, fcYear, fcTrack
};
constexpr int kFileColumnCount = 9;

const char* FileColumnCaption(int column);
// The first-run widths: a share of the list's width per column.
std::array<int, kFileColumnCount> DefaultColumnWidths(int listWidth);

// "%d:%.2d" (minutes unpadded); empty for 0 seconds or less.
QString FormatDuration(qint32 seconds);
// "m:ss" back to seconds; 0 when either side of the first ':' is not a number.
qint32 DurationTextToSeconds(const QString& text);
// filter is trimmed and lower-cased (see NormalizeFilter); empty passes all.
bool MatchesFilter(const TAudioTag& tag, const QString& filter);
QString NormalizeFilter(const QString& text);
QString ColumnText(const TAudioTag& tag, int column);

class TFileListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kPathRole = Qt::UserRole;        // the row's full path
    static constexpr int kStateRole = Qt::UserRole + 1;   // TRowState
    enum TRowState { rsSaved, rsPending, rsFailed };      // rsFailed: the last save of its edits failed

    explicit TFileListModel(const TTagCache& cache, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // A header click: the current sort column reverses its direction, another
    // column sorts ascending.
    void HeaderClicked(int column);
    int SortColumn() const { return FSortColumn; }
    bool SortAscending() const { return FSortAscending; }

    QString FilePath(int row) const;
    int FindRow(const QString& path) const;  // -1 when not listed
    QStringList Paths() const { return FRows; }

    // Adds the cached record's row at the end when it passes the filter;
    // refreshes the row instead when the path is already listed.
    bool AddRow(const QString& path);
    // The same for many records at once (one insertion); returns the rows added.
    int AddRows(const QStringList& paths);
    void UpdateRow(const QString& path);
    bool RemoveRow(const QString& path);
    // The row of a file that was renamed or moved now names its new path.
    bool RenameRow(const QString& from, const QString& to);
    void Clear();
    // The rows as they were, handed out so a large list can be freed beside
    // the user interface; the model is empty afterwards.
    struct TRows {
        QStringList Paths;
        TPathMap<int> RowOfPath;
    };
    TRows TakeRows();
    // Rows for every cached record that passes the filter, in cache order.
    void Rebuild();

    void SetFilterText(const QString& text);  // normalises and rebuilds
    const QString& FilterText() const { return FFilter; }
    bool PassesFilter(const QString& path) const;

private:
    void Reindex();

    const TTagCache& FCache;
    QStringList FRows;
    TPathMap<int> FRowOfPath;
    QString FFilter;
    int FSortColumn = 0;
    bool FSortAscending = true;
};

}  // namespace corvane
