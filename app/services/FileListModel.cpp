/*
 * Presents the paths of cached tag records as a nine-column table for Qt views. Rows hold only
 * paths, and each cell's text is worked out on demand from the shared cache. FRows keeps the shown
 * order and FRowOfPath maps each path back to its row. Any change that shifts rows rebuilds that
 * map through Reindex before views are told. Rows enter through AddRow, AddRows or Rebuild only
 * when they pass the normalised filter, and sort reorders them on request, carrying persistent
 * indexes along.
 */
#include "app/services/FileListModel.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "app/services/FileOperations.h"
#include "app/services/NativePath.h"
#include "app/services/TagCache.h"
#include "app/services/TextRules.h"

namespace corvane {

namespace {

struct TColumnInfo {
    const char* Caption;
    int DefaultPercent;
};

// The column number indexes this table, so its order must follow TFileColumn. The percents add up
// to 100, so the default widths fill the list.
constexpr TColumnInfo kColumns[kFileColumnCount] = {
    {"File", 18}, {"Directory", 20}, {"Title", 15}, {"Artist", 10}, {"Album Artist", 8},
    {"Album", 10}, {"Duration", 7},  {"Year", 7},   {"Track", 5},
};

// A recorded save error outranks pending edits, so a row whose save failed stays marked failed
// even while it still has edits.
TFileListModel::TRowState StateOf(const TAudioTag& tag) {
    if (!tag.SaveError.isEmpty()) return TFileListModel::rsFailed;
    return tag.HasPendingEdits() ? TFileListModel::rsPending : TFileListModel::rsSaved;
}

}  // namespace

const char* FileColumnCaption(int column) {
    return column >= 0 && column < kFileColumnCount ? kColumns[column].Caption : "";
}

// Each share is rounded to the nearest pixel, so the sum may differ from listWidth by a few. For
// 1000 pixels, File gets 180 and Track 50.
std::array<int, kFileColumnCount> DefaultColumnWidths(int listWidth) {
    std::array<int, kFileColumnCount> widths{};
    for (int i = 0; i < kFileColumnCount; ++i)
        widths[i] = static_cast<int>(std::nearbyint(listWidth * kColumns[i].DefaultPercent / 100.0));
    return widths;
}

// 185 seconds gives "3:05": the minutes are unbounded and the seconds are padded to two digits.
QString FormatDuration(qint32 seconds) {
    if (seconds <= 0) return QString();
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Inverse of FormatDuration, used for sorting: "3:05" gives 3*60+5 = 185. Empty text, as shown for
// an unknown duration, has no colon and gives 0, as does a total outside the 32-bit range.
qint32 DurationTextToSeconds(const QString& text) {
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0) return 0;
    bool minutesOk = false, secondsOk = false;
    const qint64 minutes = text.left(colon).toLongLong(&minutesOk);
    const qint64 seconds = text.mid(colon + 1).toLongLong(&secondsOk);
    if (!minutesOk || !secondsOk) return 0;
    const qint64 total = minutes * 60 + seconds;
    return total > INT32_MAX || total < INT32_MIN ? 0 : static_cast<qint32>(total);
}

QString NormalizeFilter(const QString& text) { return AsciiLowerCase(TrimControl(text)); }

// Looks only at the file's own name, not its folder, and at title, artist and album. Album artist,
// year and the other fields never make a row match.
bool MatchesFilter(const TAudioTag& tag, const QString& filter) {
    if (filter.isEmpty()) return true;
    for (const QString& text : {NameOf(tag.FileName), tag.Title, tag.Artist, tag.Album})
        if (AsciiLowerCase(text).contains(filter)) return true;
    return false;
}

QString ColumnText(const TAudioTag& tag, int column) {
    switch (column) {
    case fcFile: return DisplayPath(NameOf(tag.FileName));
    case fcDirectory: return DisplayPath(FolderOf(tag.FileName));
    case fcTitle: return tag.Title;
    case fcArtist: return tag.Artist;
    case fcAlbumArtist: return tag.AlbumArtist;
    case fcAlbum: return tag.Album;
    case fcDuration: return FormatDuration(tag.DurationSec);
    case fcYear: return tag.Year;
    case fcTrack: return tag.Track;
    default: return QString();
    }
}

// Keeps a reference to the cache, so the cache must outlive the model. Records are looked up on
// every data call, so a record must be current in the cache before its row is updated.
TFileListModel::TFileListModel(const TTagCache& cache, QObject* parent) : QAbstractTableModel(parent), FCache(cache) {}

int TFileListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TFileListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kFileColumnCount; }

QVariant TFileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= FRows.size()) return {};
    const QString& path = FRows[index.row()];
    if (role == kPathRole) return path;
    const TAudioTag* tag = FCache.Find(path);
    // A path with no record in the cache counts as saved.
    if (role == kStateRole) return tag != nullptr ? StateOf(*tag) : rsSaved;
    if (role == Qt::ToolTipRole) {
        if (tag == nullptr) return {};
        if (!tag->SaveError.isEmpty()) return QStringLiteral("Not saved: %1").arg(tag->SaveError);
        if (tag->HasPendingEdits()) return QStringLiteral("Edited, not saved yet");
        return {};
    }
    if (role != Qt::DisplayRole) return {};
    if (tag != nullptr) return ColumnText(*tag, index.column());
    // A row without a record still names its file.
    TAudioTag bare;
    bare.FileName = path;
    return ColumnText(bare, index.column());
}

QVariant TFileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return QString::fromLatin1(FileColumnCaption(section));
}

void TFileListModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= kFileColumnCount) return;
    FSortColumn = column;
    FSortAscending = order == Qt::AscendingOrder;

    // Keys come from the displayed text, so the order follows exactly what the columns show,
    // including the bare file name of rows without a record.
    const int count = rowCount();
    std::vector<QString> keys(static_cast<size_t>(count));
    std::vector<qint32> seconds(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        const QString text = data(this->index(row, column)).toString();
        // Durations compare as seconds, because as text "10:00" would sort before "9:59".
        if (column == fcDuration) seconds[row] = DurationTextToSeconds(text);
        else keys[row] = AsciiUpperCase(text);  // case of a to z ignored
    }
    std::vector<int> order_(static_cast<size_t>(count));
    std::iota(order_.begin(), order_.end(), 0);
    // stable_sort keeps the previous order among equal keys. Sorting by album and then by artist
    // therefore leaves each artist's files grouped by album.
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
        int comparison = column == fcDuration ? (seconds[a] > seconds[b]) - (seconds[a] < seconds[b])
                                              : QString::compare(keys[a], keys[b], Qt::CaseSensitive);
        // Descending flips the comparison rather than reversing the result, so ties keep their
        // earlier order in both directions.
        return FSortAscending ? comparison < 0 : comparison > 0;
    });

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QStringList sorted;
    sorted.reserve(count);
    // newRowOf maps each old row to its new position, so that persistent indexes such as the
    // selection and the current item follow their rows.
    std::vector<int> newRowOf(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        sorted.append(FRows[order_[i]]);
        newRowOf[order_[i]] = i;
    }
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.append(index.row() < count ? this->index(newRowOf[index.row()], index.column()) : QModelIndex());
    FRows = sorted;
    // The path map must match the new order before layoutChanged, since views react by querying
    // rows.
    Reindex();
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TFileListModel::HeaderClicked(int column) {
    // Clicking Title twice sorts it ascending and then descending; clicking Year next sorts Year
    // ascending.
    const bool ascending = column == FSortColumn ? !FSortAscending : true;
    sort(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

QString TFileListModel::FilePath(int row) const { return row >= 0 && row < FRows.size() ? FRows[row] : QString(); }

int TFileListModel::FindRow(const QString& path) const {
    const auto found = FRowOfPath.find(path);
    return found == FRowOfPath.end() ? -1 : found->second;
}

bool TFileListModel::PassesFilter(const QString& path) const {
    const TAudioTag* tag = FCache.Find(path);
    if (tag != nullptr) return MatchesFilter(*tag, FFilter);
    TAudioTag bare;
    bare.FileName = path;
    return MatchesFilter(bare, FFilter);
}

bool TFileListModel::AddRow(const QString& path) {
    // A listed path is refreshed without checking the filter again, so its row stays until the
    // next Rebuild even if its record no longer matches.
    if (FindRow(path) >= 0) {
        UpdateRow(path);
        return true;
    }
    if (!PassesFilter(path)) return false;
    const int row = rowCount();
    beginInsertRows({}, row, row);
    FRows.append(path);
    // Appending keeps every earlier row in place, so only the new entry goes into the map rather
    // than a full Reindex.
    FRowOfPath.insert_or_assign(path, row);
    endInsertRows();
    return true;
}

int TFileListModel::AddRows(const QStringList& paths) {
    QStringList added;
    added.reserve(paths.size());
    for (const QString& path : paths) {
        if (FindRow(path) >= 0) UpdateRow(path);
        else if (PassesFilter(path)) added.append(path);
    }
    if (added.isEmpty()) return 0;
    // All the new rows are announced in one insertion at the end, and each map entry takes the row
    // it is about to occupy.
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
    for (const QString& path : added) {
        FRowOfPath.insert_or_assign(path, static_cast<int>(FRows.size()));
        FRows.append(path);
    }
    endInsertRows();
    return static_cast<int>(added.size());
}

void TFileListModel::UpdateRow(const QString& path) {
    const int row = FindRow(path);
    if (row >= 0) emit dataChanged(index(row, 0), index(row, kFileColumnCount - 1));
}

bool TFileListModel::RemoveRow(const QString& path) {
    const int row = FindRow(path);
    if (row < 0) return false;
    beginRemoveRows({}, row, row);
    FRows.removeAt(row);
    // Removing a row shifts every later row up by one, so the whole map is rebuilt.
    Reindex();
    endRemoveRows();
    return true;
}

bool TFileListModel::RenameRow(const QString& from, const QString& to) {
    if (from == to || FindRow(from) < 0) return false;
    // Any row already at the target path goes first, so that two rows never share a path. The
    // source's row is looked up again because that removal may have moved it up by one.
    RemoveRow(to);
    const int row = FindRow(from);
    FRows[row] = to;
    FRowOfPath.erase(from);
    FRowOfPath.insert_or_assign(to, row);
    emit dataChanged(index(row, 0), index(row, kFileColumnCount - 1));
    return true;
}

void TFileListModel::Clear() {
    beginResetModel();
    FRows.clear();
    FRowOfPath.clear();
    endResetModel();
}

TFileListModel::TRows TFileListModel::TakeRows() {
    beginResetModel();
    TRows rows{std::move(FRows), std::move(FRowOfPath)};
    // Reassigned after the move so that the model holds known empty containers rather than relying
    // on their moved-from state.
    FRows = QStringList();
    FRowOfPath = TPathMap<int>();
    endResetModel();
    return rows;
}

// A reset rather than inserts, because the whole row set changes. Rows follow the cache's order,
// so any earlier sort is not applied.
void TFileListModel::Rebuild() {
    beginResetModel();
    FRows.clear();
    for (const QString& path : FCache.Paths())
        if (PassesFilter(path)) FRows.append(path);
    Reindex();
    endResetModel();
}

void TFileListModel::SetFilterText(const QString& text) {
    FFilter = NormalizeFilter(text);
    Rebuild();
}

// Called after any change that shifts rows, so that FindRow keeps matching FRows.
void TFileListModel::Reindex() {
    FRowOfPath.clear();
    FRowOfPath.reserve(static_cast<size_t>(FRows.size()));
    for (int row = 0; row < FRows.size(); ++row) FRowOfPath.insert_or_assign(FRows[row], row);
}

}  // namespace corvane
