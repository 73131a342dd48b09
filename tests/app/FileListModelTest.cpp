// The file list: columns, duration format, filter and sorting.
#include <gtest/gtest.h>

#include "app/services/FileListModel.h"
#include "app/services/TagCache.h"
#include "tests/app/AppTestSupport.h"

namespace corvane {
namespace {

using test::S;

// Builds a tag with only the fields these tests show; every other field keeps TAudioTag's
// defaults.
TAudioTag Record(const char* path, const char* title, const char* album, const char* genre, qint32 seconds,
                 const char* track) {
    TAudioTag tag;
    tag.FileName = QString::fromUtf8(path);
    tag.Title = QString::fromUtf8(title);
    tag.Album = QString::fromUtf8(album);
    tag.Genre = QString::fromUtf8(genre);
    tag.DurationSec = seconds;
    tag.Track = QString::fromUtf8(track);
    return tag;
}

// Reads one column's display text for every row, top to bottom, so whole columns can be compared
// in the current sort and filter order.
std::vector<std::string> Column(const TFileListModel& model, int column) {
    std::vector<std::string> texts;
    for (int row = 0; row < model.rowCount(); ++row) texts.push_back(S(model.data(model.index(row, column)).toString()));
    return texts;
}

TEST(CorvaneFileList, DurationTexts) {
    // Durations are minutes:seconds with no hour part, so 3600 s is "60:00"; zero and negative
    // seconds give an empty text.
    const std::pair<qint32, const char*> durations[] = {{59, "0:59"}, {61, "1:01"}, {3600, "60:00"}, {0, ""}, {-5, ""}};
    for (const auto& [seconds, text] : durations) {
        EXPECT_EQ(S(FormatDuration(seconds)), text);
        // Each text parses back to its seconds, except the empty text, which parses as 0, the
        // value for the non-positive cases.
        EXPECT_EQ(DurationTextToSeconds(QString::fromUtf8(text)), seconds > 0 ? seconds : 0);
    }
    // Text that is not a number, a non-numeric seconds part and three parts all parse as 0.
    EXPECT_EQ(DurationTextToSeconds("abc"), 0);
    EXPECT_EQ(DurationTextToSeconds("1:x"), 0);
    EXPECT_EQ(DurationTextToSeconds("2:3:4"), 0);
}

TEST(CorvaneFileList, ColumnsFilterAndSort) {
    TTagCache cache;
    const TAudioTag records[] = {
        Record("/music/Beatles.mp3", "Help", "", "", 599, "10"),
        Record("/music/b/jackson.flac", "Billie Jean", "Beat It", "", 600, "9"),
        Record("/music/genre.ogg", "Quiet", "", "Beat", 61, "2"),
        Record("/root.wav", "", "", "", 0, ""),
    };
    TFileListModel model(cache);
    for (const TAudioTag& tag : records) {
        // Each tag is stored in the cache before its row is added, since the rows show what the
        // cache holds for that path.
        cache.Store(tag.FileName, tag);
        model.AddRow(tag.FileName);
    }
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.columnCount(), kFileColumnCount);
    EXPECT_EQ(S(model.headerData(fcAlbumArtist, Qt::Horizontal).toString()), "Album Artist");
    EXPECT_EQ(Column(model, fcFile), (std::vector<std::string>{"Beatles.mp3", "jackson.flac", "genre.ogg", "root.wav"}));
    // The directory is the path without the file name; a file at the root shows "/".
    EXPECT_EQ(Column(model, fcDirectory), (std::vector<std::string>{"/music", "/music/b", "/music", "/"}));
    EXPECT_EQ(Column(model, fcDuration), (std::vector<std::string>{"9:59", "10:00", "1:01", ""}));
    // kPathRole returns the full path, while the display text is just the file name.
    EXPECT_EQ(S(model.data(model.index(1, 0), TFileListModel::kPathRole).toString()), "/music/b/jackson.flac");

    model.HeaderClicked(fcDuration);  // numbers: 9:59 before 10:00
    // The empty duration sorts first, as 0 seconds.
    EXPECT_EQ(Column(model, fcDuration), (std::vector<std::string>{"", "1:01", "9:59", "10:00"}));
    // FindRow follows the sort: Beatles.mp3 (9:59) has moved from row 0 to row 2.
    EXPECT_EQ(model.FindRow("/music/Beatles.mp3"), 2);
    model.HeaderClicked(fcDuration);  // again: descending
    EXPECT_FALSE(model.SortAscending());
    EXPECT_EQ(Column(model, fcDuration), (std::vector<std::string>{"10:00", "9:59", "1:01", ""}));
    model.HeaderClicked(fcTrack);  // texts: "10" before "9"; another column sorts ascending
    EXPECT_TRUE(model.SortAscending());
    // Compared as text: "" < "10" < "2" < "9".
    EXPECT_EQ(Column(model, fcTrack), (std::vector<std::string>{"", "10", "2", "9"}));
    model.HeaderClicked(fcTitle);  // the case of a to z is ignored
    EXPECT_EQ(Column(model, fcTitle), (std::vector<std::string>{"", "Billie Jean", "Help", "Quiet"}));

    // "beat" matches Beatles.mp3 by name and "Beat It" by album, not a genre.
    model.SetFilterText("  BeAt ");
    // The filter text is stored trimmed and in lower case.
    EXPECT_EQ(S(model.FilterText()), "beat");
    // Filtered rows keep the cache's order rather than the last title sort.
    EXPECT_EQ(Column(model, fcFile), (std::vector<std::string>{"Beatles.mp3", "jackson.flac"}));  // cache order
    EXPECT_FALSE(model.AddRow("/music/genre.ogg"));  // a scanned file that does not pass gets no row
    model.SetFilterText("");
    // Clearing the filter brings all four rows back.
    EXPECT_EQ(model.rowCount(), 4);
}

TEST(CorvaneFileList, CacheKeepsDiscoveryOrderThroughReplaceAndRemove) {
    TTagCache cache;
    for (const char* path : {"/a.mp3", "/b.mp3", "/c.mp3", "/d.mp3"})
        cache.Store(QString::fromUtf8(path), Record(path, path, "", "", 0, ""));
    const TAudioTag* d = cache.Find("/d.mp3");
    cache.Store("/b.mp3", Record("/b.mp3", "replaced", "", "", 0, ""));
    // The pointer Find gave for /d.mp3 stays valid after a replace and further stores.
    EXPECT_EQ(cache.Find("/d.mp3"), d);  // records never move as others come and change
    // Remove returns true only once; a path no longer cached returns false.
    EXPECT_TRUE(cache.Remove("/b.mp3"));
    EXPECT_FALSE(cache.Remove("/b.mp3"));
    // Paths keeps the discovery order, with the removed entry left out.
    EXPECT_EQ(cache.Paths(), (QStringList{"/a.mp3", "/c.mp3", "/d.mp3"}));
    // Each title still equals its own path, so replacing and then removing /b.mp3 touched no other
    // record.
    for (const QString& path : cache.Paths()) EXPECT_EQ(S(cache.Find(path)->Title), S(path));
    EXPECT_EQ(cache.Find("/b.mp3"), nullptr);
    cache.Clear();
    EXPECT_EQ(cache.Count(), 0);
    EXPECT_FALSE(cache.Contains("/a.mp3"));
}

}  // namespace
}  // namespace corvane
