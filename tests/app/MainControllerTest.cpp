// The main window's logic on real files: scanning into the cache and the list,
// applying, saving with an error report, removing tags and undo.
#include <sys/stat.h>

#include <cstdio>

#include <gtest/gtest.h>

#include <QSet>
#include <QSignalSpy>

#include "app/services/MainController.h"
#include "tests/app/AppTestSupport.h"

namespace corvane {
namespace {

using test::Q;
using test::S;
namespace vt = velmora::test;

// The real service, except that loading the files named in FailLoads fails
// (as for a file that could not be read at scan time); records every save.
class TObservedService : public ITagService {
public:
    QSet<QString> FailLoads;
    QStringList Saves;

    bool LoadTag(const QString& fileName, TAudioTag& tag) override {
        if (!FailLoads.contains(fileName)) return FReal.LoadTag(fileName, tag);
        tag = TAudioTag();
        FError = QStringLiteral("unreadable");
        return false;
    }
    bool SaveTag(const TAudioTag& tag) override {
        Saves.append(tag.FileName);
        return FReal.SaveTag(tag);
    }
    QString GetLastError() const override { return FError.isEmpty() ? FReal.GetLastError() : FError; }
    void SetTransactional(bool value) override { FReal.SetTransactional(value); }
    bool GetTransactional() const override { return FReal.GetTransactional(); }

private:
    TTagService FReal;
    QString FError;
};

struct TFixture {
    vt::TTempDir Dir;
    TObservedService* Service = new TObservedService;
    TMainController Controller{std::unique_ptr<ITagService>(Service)};
    QString LastStatus;

    TFixture() {
        QObject::connect(&Controller, &TMainController::StatusChanged, [this](const QString& text) { LastStatus = text; });
    }
    QString Copy(const char* fixture, const std::string& as) {
        QDir().mkpath(Q(Dir.File(as)).section(u'/', 0, -2));
        return Q(Dir.CopyFixture(fixture, as));
    }
    void Scan(const QString& root) {
        QSignalSpy finished(&Controller, &TMainController::ScanFinished);
        Controller.StartScan(root);
        ASSERT_TRUE(test::ProcessEventsUntil([&] { return finished.count() > 0; }));
    }
    QString Title(const QString& file) {
        TTagService service;
        TAudioTag tag;
        service.LoadTag(file, tag);
        return tag.Title;
    }
};

TEditorValues Keep() {
    TEditorValues values;
    values.fill(kKeepText);
    return values;
}

TEditorValues Shown(const TEditorView& view) {
    TEditorValues values;
    for (int i = 0; i < kTagFieldCount; ++i) values[i] = view.Fields[i].Text;
    return values;
}

TEST(CorvaneController, ScanFillsTheCacheAndTheListAndKeepsUnreadFiles) {
    TFixture f;
    const QString tagged = f.Copy("id3v1-id3lib.mp3", "x/tagged.mp3");
    const QString unread = f.Copy("id3v1-eyed3.mp3", "x/y/unread.mp3");
    f.Copy("plain.mp3", "x/y/z/plain.MP3");
    f.Service->FailLoads.insert(unread);
    f.Scan(Q(f.Dir.Path()) + "/x");

    EXPECT_EQ(f.Controller.Cache().Count(), 3);
    EXPECT_EQ(f.Controller.Model()->rowCount(), 3);
    EXPECT_EQ(S(f.LastStatus), "Loaded 3 files.");
    const TAudioTag* record = f.Controller.Cache().Find(unread);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->Loaded);  // a row with its name only
    EXPECT_TRUE(record->Title.isEmpty());
    const int row = f.Controller.Model()->FindRow(unread);
    EXPECT_EQ(S(f.Controller.Model()->data(f.Controller.Model()->index(row, fcFile)).toString()), "unread.mp3");
    EXPECT_EQ(S(f.Controller.Cache().Find(tagged)->Title), "Fixture Title");

    // The filter narrows the rows and "Loaded %d files." counts rows, not files.
    f.Controller.SetFilterText("fixture");
    f.Scan(Q(f.Dir.Path()) + "/x");
    EXPECT_EQ(f.Controller.Cache().Count(), 3);
    EXPECT_EQ(S(f.LastStatus), "Loaded 1 files.");
}

// A file that could not be read at scan time keeps its tags: the empty record
// is never written; only what the user actually set is.
TEST(CorvaneController, UnreadFileIsNeverSavedFromItsEmptyRecord) {
    TFixture f;
    const QString file = f.Copy("id3v1-id3lib.mp3", "unread.mp3");
    const QByteArray original = test::ReadAll(file);
    f.Service->FailLoads.insert(file);
    f.Scan(Q(f.Dir.Path()));

    TEditorView view = f.Controller.SelectionChanged({file});
    f.Controller.EditorChanged();
    TSaveReport report = f.Controller.Save({file}, Shown(view));  // the empty editors as shown
    EXPECT_EQ(report.Saved, 0);
    EXPECT_TRUE(report.Errors.isEmpty());
    EXPECT_EQ(test::ReadAll(file), original);

    TEditorValues values = Shown(view);
    values[static_cast<int>(TTagField::Artist)] = QStringLiteral("Only Artist");
    f.Controller.EditorChanged();
    report = f.Controller.Save({file}, values);
    EXPECT_EQ(report.Saved, 1);
    f.Service->FailLoads.clear();
    TAudioTag after;
    ASSERT_TRUE(f.Service->LoadTag(file, after));
    EXPECT_EQ(S(after.Artist), "Only Artist");
    EXPECT_EQ(S(after.Title), "Fixture Title");
    EXPECT_EQ(S(after.Year), "2001");
}

TEST(CorvaneController, SaveReportsAReadOnlyFileAndRetriesOnlyIt) {
    TFixture f;
    const QString one = f.Copy("id3v1-id3lib.mp3", "one.mp3");
    const QString two = f.Copy("id3v1-eyed3.mp3", "two.mp3");
    const QString locked = f.Copy("id3v1-id3lib.mp3", "locked.mp3");
    f.Scan(Q(f.Dir.Path()));
    ASSERT_EQ(::chmod(S(locked).c_str(), 0444), 0);

    const QStringList selection = {one, two, locked};
    f.Controller.SelectionChanged(selection);
    TEditorValues values = Keep();
    values[static_cast<int>(TTagField::Album)] = QStringLiteral("Batch");
    f.Controller.EditorChanged();
    TSaveReport report = f.Controller.Save(selection, values);
    EXPECT_EQ(report.Saved, 2);
    ASSERT_EQ(report.Errors.size(), 1);
    EXPECT_EQ(S(report.Errors[0].FileName), S(locked));
    EXPECT_TRUE(report.Errors[0].Message.startsWith("Velmora save error: ")) << S(report.Errors[0].Message);
    EXPECT_EQ(S(f.LastStatus), "Saved tags to 2 files. Errors: 1");
    EXPECT_EQ(S(ErrorReportText(report.Errors)), S(locked + "\t" + report.Errors[0].Message + "\r\n"));
    EXPECT_EQ(S(f.Title(two)), "Eyed Title");  // "<keep>" left the titles alone

    f.Service->Saves.clear();
    report = f.Controller.Save(selection, values);  // nothing pending: only the failed record again
    EXPECT_EQ(f.Service->Saves, QStringList{locked});
    EXPECT_EQ(report.Errors.size(), 1);

    ASSERT_EQ(::chmod(S(locked).c_str(), 0644), 0);
    report = f.Controller.Save(selection, values);
    EXPECT_EQ(report.Saved, 1);
    EXPECT_TRUE(report.Errors.isEmpty());
    EXPECT_FALSE(f.Controller.Cache().Find(locked)->Modified);
}

TEST(CorvaneController, RemoveTagsClearsAndSavesDespitePendingEdits) {
    TFixture f;
    const QString file = f.Copy("id3v1-id3lib.mp3", "song.mp3");
    f.Scan(Q(f.Dir.Path()));
    f.Controller.SelectionChanged({file});
    f.Controller.EditorChanged();  // the user typed, then chose "Remove Tags"
    TSaveReport report = f.Controller.RemoveTags({file});
    EXPECT_EQ(report.Saved, 1);
    EXPECT_EQ(S(f.LastStatus), "Tags cleared for 1 file(s) (in memory).");
    EXPECT_EQ(vt::ReadFileBytes(S(file)), vt::ReadFileBytes(vt::FixturePath("plain.mp3")));
    EXPECT_EQ(S(f.Controller.ViewOfSelection({file}).Fields[0].Text), "");
    EXPECT_FALSE(f.Controller.TagsChanged());
}

TEST(CorvaneController, ThirtyUndosRestoreAndSaveTheThirtyFirstDoesNothing) {
    TFixture f;
    const QString file = f.Copy("id3v1-id3lib.mp3", "song.mp3");
    f.Scan(Q(f.Dir.Path()));
    QSignalSpy undoAvailable(&f.Controller, &TMainController::UndoAvailableChanged);
    f.Controller.SelectionChanged({file});
    for (int i = 1; i <= 31; ++i) {
        TEditorValues values = Keep();
        values[static_cast<int>(TTagField::Title)] = QStringLiteral("T%1").arg(i);
        f.Controller.ApplyEditors({file}, values);
    }
    f.Controller.SaveModified();
    EXPECT_EQ(S(f.Title(file)), "T31");
    EXPECT_EQ(f.Controller.UndoCount(), 30);  // the first snapshot (the original title) fell out

    TSaveReport report = f.Controller.Undo();
    EXPECT_EQ(report.Saved, 1);  // an undo saves at once
    EXPECT_EQ(S(f.Title(file)), "T30");
    for (int i = 2; i <= 30; ++i) f.Controller.Undo();
    EXPECT_EQ(S(f.Title(file)), "T1");
    EXPECT_EQ(S(f.Controller.Cache().Find(file)->Title), "T1");
    EXPECT_FALSE(f.Controller.CanUndo());
    EXPECT_EQ(undoAvailable.last().at(0).toBool(), false);

    report = f.Controller.Undo();
    EXPECT_EQ(report.Saved, 0);
    EXPECT_EQ(S(f.Title(file)), "T1");
}

// Undo must not write one file's old tags into another file that now has its path.
TEST(CorvaneController, UndoSkipsFilesRenamedOrReplacedSinceTheSnapshot) {
    TFixture f;
    const QString a = f.Copy("id3v1-id3lib.mp3", "a.mp3");
    const QString b = f.Copy("id3v1-eyed3.mp3", "b.mp3");
    const QString moved = Q(f.Dir.File("moved.mp3"));
    f.Scan(Q(f.Dir.Path()));
    f.Controller.SelectionChanged({a});
    TEditorValues values = Keep();
    values[static_cast<int>(TTagField::Title)] = QStringLiteral("Changed");
    f.Controller.EditorChanged();
    f.Controller.Save({a}, values);
    ASSERT_EQ(S(f.Title(a)), "Changed");

    ASSERT_EQ(std::rename(S(a).c_str(), S(moved).c_str()), 0);
    ASSERT_EQ(std::rename(S(b).c_str(), S(a).c_str()), 0);
    const TSaveReport report = f.Controller.Undo();
    ASSERT_EQ(report.Errors.size(), 1);
    EXPECT_EQ(S(report.Errors[0].FileName), S(a));
    EXPECT_EQ(S(f.Title(a)), "Eyed Title");  // the other file keeps its own tags
    EXPECT_EQ(S(f.Title(moved)), "Changed");
}

TEST(CorvaneController, UndoAfterAFolderChangeRestoresTheFileWithoutListingIt) {
    TFixture f;
    const QString file = f.Copy("id3v1-id3lib.mp3", "first/song.mp3");
    f.Copy("plain.mp3", "second/other.mp3");
    f.Scan(Q(f.Dir.Path()) + "/first");
    f.Controller.SelectionChanged({file});
    TEditorValues values = Keep();
    values[static_cast<int>(TTagField::Title)] = QStringLiteral("Changed");
    f.Controller.EditorChanged();
    f.Controller.Save({file}, values);

    f.Scan(Q(f.Dir.Path()) + "/second");
    const TSaveReport report = f.Controller.Undo();
    EXPECT_EQ(report.Saved, 1);
    EXPECT_TRUE(report.Errors.isEmpty());
    EXPECT_EQ(S(f.Title(file)), "Fixture Title");
    EXPECT_FALSE(f.Controller.Cache().Contains(file));
    EXPECT_EQ(f.Controller.Model()->rowCount(), 1);
}

TEST(CorvaneController, ReplacedScanAddsNoRowOfTheOldFolder) {
    TFixture f;
    const QString oldRoot = Q(f.Dir.Path()) + "/old";
    const QString newRoot = Q(f.Dir.Path()) + "/new";
    for (int i = 0; i < 200; ++i) test::WriteText(oldRoot + QStringLiteral("/o%1.mp3").arg(i));
    for (int i = 0; i < 3; ++i) test::WriteText(newRoot + QStringLiteral("/n%1.mp3").arg(i));

    QSignalSpy finished(&f.Controller, &TMainController::ScanFinished);
    f.Controller.StartScan(oldRoot);
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return f.Controller.Cache().Count() > 0; }));
    ASSERT_TRUE(f.Controller.IsScanning());
    f.Controller.StartScan(newRoot);
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return finished.count() > 0; }));
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();

    EXPECT_EQ(finished.count(), 1);  // the old scan does not report either
    EXPECT_EQ(f.Controller.Model()->rowCount(), 3);
    for (const QString& path : f.Controller.Cache().Paths()) EXPECT_TRUE(path.startsWith(newRoot + "/")) << S(path);
    EXPECT_EQ(S(f.LastStatus), "Loaded 3 files.");
}

TEST(CorvaneController, ClosingWhileAScanRunsNeitherHangsNorCrashes) {
    vt::TTempDir dir;
    const QString root = Q(dir.Path());
    for (int i = 0; i < 200; ++i) test::WriteText(root + QStringLiteral("/f%1.mp3").arg(i));
    auto* controller = new TMainController;
    int rows = 0;
    QObject::connect(controller->Model(), &QAbstractItemModel::rowsInserted, [&] { ++rows; });
    controller->StartScan(root);
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return rows > 0; }));
    ASSERT_TRUE(controller->IsScanning());
    delete controller;
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();  // hand-offs already queued go nowhere
    EXPECT_LT(rows, 200);
}

}  // namespace
}  // namespace corvane
