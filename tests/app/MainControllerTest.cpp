// The main window's logic on real files: scanning into the cache and the list,
// applying, saving with an error report, removing tags and undo.
#include <sys/stat.h>

#include <cstdio>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include <QSet>
#include <QThread>
#include <QTimer>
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
    // Read and written under Lock, since the scan loads files from other threads.
    QSet<QString> FailLoads;
    // Mutable so the const SaveTag can append; guarded by Lock.
    mutable QStringList Saves;
    mutable std::mutex Lock;
    // Atomic so a test can set the delays while other threads read them.
    std::atomic<int> DelayMs{0};      // a slow disk: each read takes this long
    std::atomic<int> SaveDelayMs{0};  // and each save

    // Sleeps first, then under Lock either forwards to the real service or, for a name in
    // FailLoads, returns false with an empty record and the error "unreadable".
    bool LoadTag(const QString& fileName, TAudioTag& tag, QString* error = nullptr) const override {
        if (DelayMs > 0) QThread::msleep(static_cast<unsigned long>(DelayMs.load()));
        {
            std::lock_guard guard(Lock);
            if (!FailLoads.contains(fileName)) return FReal.LoadTag(fileName, tag, error);
        }
        // Reset so nothing of an earlier use of tag remains in the failed record.
        tag = TAudioTag();
        if (error) *error = QStringLiteral("unreadable");
        return false;
    }
    bool LoadCover(const QString& fileName, QByteArray& data, QString& mime) const override {
        return FReal.LoadCover(fileName, data, mime);
    }
    // The name is recorded before forwarding, so a save that fails is recorded too.
    TSaveResult SaveTag(const TAudioTag& tag, bool keepImage) const override {
        if (SaveDelayMs > 0) QThread::msleep(static_cast<unsigned long>(SaveDelayMs.load()));
        {
            std::lock_guard guard(Lock);
            Saves.append(tag.FileName);
        }
        return FReal.SaveTag(tag, keepImage);
    }
    TSaveResult RestoreImage(const QString& fileName, const TTagImage& image) const override {
        return FReal.RestoreImage(fileName, image);
    }
    void SetTransactional(bool value) override { FReal.SetTransactional(value); }
    bool GetTransactional() const override { return FReal.GetTransactional(); }

private:
    TTagService FReal;
};

// The controller owns the service through the unique_ptr; Service is declared first so it exists
// when Controller takes it, and stays a usable pointer while Controller lives.
struct TFixture {
    vt::TTempDir Dir;
    TObservedService* Service = new TObservedService;
    TMainController Controller{std::unique_ptr<ITagService>(Service)};
    QString LastStatus;

    TFixture() {
        QObject::connect(&Controller, &TMainController::StatusChanged, [this](const QString& text) { LastStatus = text; });
    }
    QString Copy(const char* fixture, const std::string& as) {
        // Makes the parent folders first: section(u'/', 0, -2) drops the last part, so
        // ".../x/y/unread.mp3" gives ".../x/y".
        QDir().mkpath(Q(Dir.File(as)).section(u'/', 0, -2));
        return Q(Dir.CopyFixture(fixture, as));
    }
    void Scan(const QString& root) {
        // The spy is in place before StartScan, so a scan that finishes at once is still seen.
        QSignalSpy finished(&Controller, &TMainController::ScanFinished);
        Controller.StartScan(root);
        ASSERT_TRUE(test::ProcessEventsUntil([&] { return finished.count() > 0; }));
    }
    // Runs a step that may start a save and waits for its report.
    TSaveReport Run(const std::function<bool()>& step) {
        // Stays default-constructed when the step reports that no save started, because then there
        // is no wait.
        TSaveReport report;
        bool finished = false;
        const QMetaObject::Connection done =
            QObject::connect(&Controller, &TMainController::SaveFinished, [&](const TSaveReport& r) {
                report = r;
                finished = true;
            });
        if (step()) {
            EXPECT_TRUE(test::ProcessEventsUntil([&] { return finished; }));
        }
        // Must disconnect: the lambda holds references to report and finished, which end with this
        // call.
        QObject::disconnect(done);
        return report;
    }
    TSaveReport Save(const QStringList& selection, const TEditorValues& values) {
        return Run([&] { return Controller.Save(selection, values); });
    }
    TSaveReport Undo(bool writeUnlisted = true) {
        return Run([&] { return Controller.Undo(writeUnlisted); });
    }
    // Read from the disk with a fresh service, not from the controller's cache.
    QString Title(const QString& file) {
        TTagService service;
        TAudioTag tag;
        service.LoadTag(file, tag);
        return tag.Title;
    }
};

// Every editor holds kKeepText, so only the fields set afterwards change anything.
TEditorValues Keep() {
    TEditorValues values;
    values.fill(kKeepText);
    return values;
}

// The values exactly as the editors show them for the view.
TEditorValues Shown(const TEditorView& view) {
    TEditorValues values;
    for (int i = 0; i < kTagFieldCount; ++i) values[i] = view.Fields[i].Text;
    return values;
}

TEditorValues With(TEditorValues values, TTagField field, const QString& text) {
    values[static_cast<int>(field)] = text;
    return values;
}

TEST(CorvaneController, ScanFillsTheCacheAndTheListAndKeepsUnreadFiles) {
    TFixture f;
    const QString tagged = f.Copy("id3v1-id3lib.mp3", "x/tagged.mp3");
    const QString unread = f.Copy("id3v1-eyed3.mp3", "x/y/unread.mp3");
    // The upper-case extension is found too, so all three files are listed.
    f.Copy("plain.mp3", "x/y/z/plain.MP3");
    // Its load fails, yet it still gets a row, checked below.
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
    // The cache still holds all three files; only the rows are narrowed by the filter.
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

    // SelectionChanged returns what the editors show; EditorChanged marks that the user typed.
    TEditorView view = f.Controller.SelectionChanged({file});
    f.Controller.EditorChanged();
    // Saving the empty values as shown writes nothing and reports no error.
    TSaveReport report = f.Save({file}, Shown(view));  // the empty editors as shown
    EXPECT_EQ(report.Saved, 0);
    EXPECT_TRUE(report.Errors.isEmpty());
    EXPECT_EQ(test::ReadAll(file), original);

    // Only Artist differs from the shown empty values, so only Artist is written and the file
    // keeps its title and year.
    TEditorValues values = Shown(view);
    values[static_cast<int>(TTagField::Artist)] = QStringLiteral("Only Artist");
    f.Controller.EditorChanged();
    report = f.Save({file}, values);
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
    // Made read-only after the scan, so the scan read it normally and only the save fails.
    ASSERT_EQ(::chmod(S(locked).c_str(), 0444), 0);

    const QStringList selection = {one, two, locked};
    f.Controller.SelectionChanged(selection);
    TEditorValues values = Keep();
    values[static_cast<int>(TTagField::Album)] = QStringLiteral("Batch");
    f.Controller.EditorChanged();
    TSaveReport report = f.Save(selection, values);
    EXPECT_EQ(report.Saved, 2);
    ASSERT_EQ(report.Errors.size(), 1);
    EXPECT_EQ(S(report.Errors[0].FileName), S(locked));
    EXPECT_EQ(S(report.Errors[0].Message), "Cannot save the tags: the file is read-only.");
    // The failure leaves no backup file.
    EXPECT_FALSE(QFile::exists(TTagService::BackupFileName(locked)));
    // Its row keeps the edit, marked with the error.
    const int lockedRow = f.Controller.Model()->FindRow(locked);
    // The state of a row is read from column 0 under kStateRole.
    EXPECT_EQ(f.Controller.Model()->data(f.Controller.Model()->index(lockedRow, 0), TFileListModel::kStateRole).toInt(),
              TFileListModel::rsFailed);
    EXPECT_EQ(f.Controller.PendingCount(), 1);
    EXPECT_EQ(S(f.LastStatus), "Saved tags to 2 files. Errors: 1");
    // Each line of the report: the path, a tab, the message, then CRLF.
    EXPECT_EQ(S(ErrorReportText(report.Errors)), S(locked + "\t" + report.Errors[0].Message + "\r\n"));
    EXPECT_EQ(S(f.Title(two)), "Eyed Title");  // "<keep>" left the titles alone

    f.Service->Saves.clear();
    // The same values again: only the failed record is written, since the other two no longer have
    // pending edits.
    report = f.Save(selection, values);  // nothing typed: only the failed record again
    EXPECT_EQ(f.Service->Saves, QStringList{locked});
    EXPECT_EQ(report.Errors.size(), 1);

    // With write permission back the retry succeeds and clears Modified, SaveError and the pending
    // count.
    ASSERT_EQ(::chmod(S(locked).c_str(), 0644), 0);
    report = f.Save(selection, values);
    EXPECT_EQ(report.Saved, 1);
    EXPECT_TRUE(report.Errors.isEmpty());
    EXPECT_FALSE(f.Controller.Cache().Find(locked)->Modified);
    EXPECT_TRUE(f.Controller.Cache().Find(locked)->SaveError.isEmpty());
    EXPECT_EQ(f.Controller.PendingCount(), 0);
}

TEST(CorvaneController, RemoveTagsClearsAndSavesDespitePendingEdits) {
    TFixture f;
    const QString file = f.Copy("id3v1-id3lib.mp3", "song.mp3");
    f.Scan(Q(f.Dir.Path()));
    f.Controller.SelectionChanged({file});
    // The typing is pending when "Remove Tags" runs; the removal goes ahead anyway.
    f.Controller.EditorChanged();  // the user typed, then chose "Remove Tags"
    TSaveReport report = f.Run([&] { return f.Controller.RemoveTags({file}); });
    EXPECT_EQ(report.Saved, 1);
    EXPECT_EQ(S(f.LastStatus), "Tags cleared for 1 file(s) (in memory).");
    // Afterwards the file is byte for byte equal to the plain.mp3 fixture.
    EXPECT_EQ(vt::ReadFileBytes(S(file)), vt::ReadFileBytes(vt::FixturePath("plain.mp3")));
    EXPECT_EQ(S(f.Controller.ViewOfSelection({file}).Fields[0].Text), "");
    // The pending typing is dropped with the removal.
    EXPECT_FALSE(f.Controller.TagsChanged());
}

TEST(CorvaneController, ThirtyUndosRestoreAndSaveTheThirtyFirstDoesNothing) {
    TFixture f;
    const QString file = f.Copy("id3v1-id3lib.mp3", "song.mp3");
    f.Scan(Q(f.Dir.Path()));
    QSignalSpy undoAvailable(&f.Controller, &TMainController::UndoAvailableChanged);
    f.Controller.SelectionChanged({file});
    // Each apply adds a snapshot; with a limit of 30, the snapshot taken before T1, holding the
    // original title, is the one that falls out.
    for (int i = 1; i <= 31; ++i) {
        TEditorValues values = Keep();
        values[static_cast<int>(TTagField::Title)] = QStringLiteral("T%1").arg(i);
        f.Controller.ApplyEditors({file}, values);
    }
    f.Run([&] { return f.Controller.SaveFiles({file}); });
    EXPECT_EQ(S(f.Title(file)), "T31");
    EXPECT_EQ(f.Controller.UndoCount(), 30);  // the first snapshot (the original title) fell out

    // Each undo goes back one title and writes it: T31 becomes T30, and after 30 undos the title
    // is T1.
    TSaveReport report = f.Undo();
    EXPECT_EQ(report.Saved, 1);  // an undo saves at once
    EXPECT_EQ(S(f.Title(file)), "T30");
    EXPECT_EQ(S(f.LastStatus), "Undo restored the tags of song.mp3.");
    for (int i = 2; i <= 30; ++i) f.Undo();
    EXPECT_EQ(S(f.Title(file)), "T1");
    EXPECT_EQ(S(f.Controller.Cache().Find(file)->Title), "T1");
    EXPECT_FALSE(f.Controller.CanUndo());
    // The last signal sent when the stack ran empty carries false.
    EXPECT_EQ(undoAvailable.last().at(0).toBool(), false);

    // The 31st undo has nothing left: nothing saved, the title stays T1.
    report = f.Undo();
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
    f.Save({a}, values);
    ASSERT_EQ(S(f.Title(a)), "Changed");

    // The first file leaves for moved.mp3 and the second takes its path, so the file now at a is
    // not the one the snapshot was taken of.
    ASSERT_EQ(std::rename(S(a).c_str(), S(moved).c_str()), 0);
    ASSERT_EQ(std::rename(S(b).c_str(), S(a).c_str()), 0);
    const TSaveReport report = f.Undo();
    ASSERT_EQ(report.Errors.size(), 1);
    EXPECT_EQ(S(report.Errors[0].FileName), S(a));
    // The undo reports a and leaves it alone; the moved file still has the title it was saved
    // with.
    EXPECT_EQ(S(f.Title(a)), "Eyed Title");  // the other file keeps its own tags
    EXPECT_EQ(S(f.Title(moved)), "Changed");
}

// Undo does not write files of a folder the user has left unless allowed (the
// window asks), and then restores them without listing them.
TEST(CorvaneController, UndoAfterAFolderChangeWritesTheFileOnlyWhenAllowed) {
    TFixture f;
    const QString file = f.Copy("id3v1-id3lib.mp3", "first/song.mp3");
    f.Copy("plain.mp3", "second/other.mp3");
    f.Scan(Q(f.Dir.Path()) + "/first");
    f.Controller.SelectionChanged({file});
    f.Controller.EditorChanged();
    f.Save({file}, With(Keep(), TTagField::Title, QStringLiteral("Changed")));
    f.Controller.SelectionChanged({file});
    f.Controller.EditorChanged();
    // Two saves give two snapshots.
    f.Save({file}, With(Keep(), TTagField::Title, QStringLiteral("Changed Again")));

    // Scanning another folder unlists first/song.mp3, which the undo's snapshots name.
    f.Scan(Q(f.Dir.Path()) + "/second");
    EXPECT_EQ(f.Controller.UnlistedFilesOfUndo(), QStringList{file});
    // With writeUnlisted false nothing is written and the file is reported as an error.
    TSaveReport report = f.Undo(false);
    EXPECT_EQ(report.Saved, 0);
    ASSERT_EQ(report.Errors.size(), 1);
    EXPECT_EQ(S(f.Title(file)), "Changed Again");

    // The refused undo still used up its snapshot: this one goes back to before the first save, so
    // the title is the fixture's, not "Changed".
    report = f.Undo(true);
    EXPECT_EQ(report.Saved, 1);
    EXPECT_TRUE(report.Errors.isEmpty());
    EXPECT_EQ(S(f.Title(file)), "Fixture Title");
    EXPECT_EQ(S(f.LastStatus), "Undo restored the tags of song.mp3.");
    // The file is restored without being added to the cache or the list, which still shows
    // second's single file.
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
    // 2 ms per read over 200 files keeps the first scan running when the second starts.
    f.Service->DelayMs = 2;
    f.Controller.StartScan(oldRoot);
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return f.Controller.Cache().Count() > 0; }));
    ASSERT_TRUE(f.Controller.IsScanning());
    // The second scan replaces the running one.
    f.Controller.StartScan(newRoot);
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return finished.count() > 0; }));
    // Extra event rounds give any late hand-off of the old scan the chance to arrive; it must add
    // nothing.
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
    // Reading takes a while, so the scan is still running when the controller goes.
    struct TSlowService : TTagService {
        // Only slower: each read sleeps 2 ms, then reads as the real service does.
        bool LoadTag(const QString& fileName, TAudioTag& tag, QString* error) const override {
            QThread::msleep(2);
            return TTagService::LoadTag(fileName, tag, error);
        }
    };
    auto* controller = new TMainController(std::make_unique<TSlowService>());
    int rows = 0;
    // Counts insert signals, so rows > 0 shows the scan had delivered something before the delete.
    QObject::connect(controller->Model(), &QAbstractItemModel::rowsInserted, [&] { ++rows; });
    controller->StartScan(root);
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return rows > 0; }));
    ASSERT_TRUE(controller->IsScanning());
    delete controller;
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();  // hand-offs already queued go nowhere
    EXPECT_LT(rows, 200);
}

// Another program changed the file after it was listed: a save writes only
// the field the user changed, keeps the other program's change, and the list
// shows the file as it is now.
TEST(CorvaneController, SaveKeepsChangesMadeByAnotherProgram) {
    TFixture f;
    const QString file = f.Copy("id3v24-mutagen.mp3", "song.mp3");
    f.Scan(Q(f.Dir.Path()));
    // Another process sets the album on disk after the scan, so the cache still holds the old
    // album.
    const vt::TCommandResult other = vt::RunCommand({vt::CliPath(), "set", S(file), "ALBUM=Changed Elsewhere"});
    ASSERT_EQ(other.Exit, 0) << other.Stderr;

    f.Controller.SelectionChanged({file});
    f.Controller.EditorChanged();
    // Only Title is set; every other field is kept.
    const TSaveReport report = f.Save({file}, With(Keep(), TTagField::Title, QStringLiteral("Mine")));
    EXPECT_EQ(report.Saved, 1);
    TAudioTag onDisk;
    ASSERT_TRUE(TTagService().LoadTag(file, onDisk));
    EXPECT_EQ(S(onDisk.Title), "Mine");
    EXPECT_EQ(S(onDisk.Album), "Changed Elsewhere");
    EXPECT_EQ(S(f.Controller.Cache().Find(file)->Album), "Changed Elsewhere");
    // The cached identity is updated to the file as it is after the save.
    EXPECT_EQ(f.Controller.Cache().Find(file)->Identity, FileIdentityOf(file));
}

TEST(CorvaneController, NumericFieldsAreCheckedBeforeAnythingIsWritten) {
    TFixture f;
    const QString file = f.Copy("id3v1-id3lib.mp3", "song.mp3");
    f.Scan(Q(f.Dir.Path()));
    struct TCase {
        TTagField Field;
        const char* Text;
        bool Accepted;
    };
    // Year takes four digits or nothing; Track and Disc take a number or number/number, spaces
    // around allowed; BPM takes whole numbers only.
    const TCase cases[] = {
        {TTagField::Year, "1999", true},   {TTagField::Year, "", true},       {TTagField::Year, "99", false},
        {TTagField::Year, "19x9", false},  {TTagField::Year, "1999-05", false}, {TTagField::Track, "3", true},
        {TTagField::Track, " 3/12 ", true}, {TTagField::Track, "3/", false},  {TTagField::Track, "three", false},
        {TTagField::Disc, "1/2", true},    {TTagField::Disc, "A", false},     {TTagField::BPM, "120", true},
        {TTagField::BPM, "fast", false},   {TTagField::BPM, "12.5", false},
    };
    for (const TCase& c : cases) {
        // Each case starts from the file's current bytes and the editors as shown, changing one
        // field.
        const QByteArray before = test::ReadAll(file);
        const TEditorView view = f.Controller.SelectionChanged({file});
        f.Controller.EditorChanged();
        std::optional<TFieldProblem> problem;
        const TEditorValues values = With(Shown(view), c.Field, QString::fromUtf8(c.Text));
        const bool accepted = f.Controller.ApplyEditors({file}, values, &problem);
        EXPECT_EQ(accepted, c.Accepted) << c.Text;
        if (!c.Accepted) {
            ASSERT_TRUE(problem) << c.Text;
            EXPECT_EQ(problem->Field, c.Field);
            EXPECT_FALSE(problem->Message.isEmpty());
            // A refused value also makes Save return false, so no save starts.
            EXPECT_FALSE(f.Controller.Save({file}, values));  // refused: no save starts
        }
        // SaveFiles runs for every case; for a refused one the file must keep its bytes.
        f.Run([&] { return f.Controller.SaveFiles({file}); });
        if (!c.Accepted) {
            EXPECT_EQ(test::ReadAll(file), before) << c.Text;
        }
        // The undo takes back what an accepted case saved, so the cases do not affect each other.
        f.Run([&] { return f.Controller.Undo(); });
    }
    // A value the file already holds is not the user's: it is never refused.
    TAudioTag odd = *f.Controller.Cache().Find(file);
    // A three-digit year, refused if typed, is stored as the file's own value; the apply below
    // changes only Title and is accepted.
    odd.Year = QStringLiteral("199");
    f.Controller.StoreRecord(odd);
    const TEditorView view = f.Controller.SelectionChanged({file});
    EXPECT_TRUE(f.Controller.ApplyEditors({file}, With(Shown(view), TTagField::Title, QStringLiteral("T"))));
}

// Ctrl+S on a selection saves that selection, not other files' older edits;
// a failed file is retried only when the user saves it again.
TEST(CorvaneController, SaveWritesTheSelectionOnly) {
    TFixture f;
    const QString a = f.Copy("id3v1-id3lib.mp3", "a.mp3");
    const QString b = f.Copy("id3v1-eyed3.mp3", "b.mp3");
    f.Scan(Q(f.Dir.Path()));
    // b is read-only, so its save fails and it stays pending and marked.
    ASSERT_EQ(::chmod(S(b).c_str(), 0444), 0);
    f.Controller.SelectionChanged({b});
    f.Controller.EditorChanged();
    EXPECT_EQ(f.Save({b}, With(Keep(), TTagField::Title, QStringLiteral("B"))).Errors.size(), 1);
    ASSERT_EQ(::chmod(S(b).c_str(), 0644), 0);

    f.Service->Saves.clear();
    f.Controller.SelectionChanged({a});
    f.Controller.EditorChanged();
    const TSaveReport report = f.Save({a}, With(Keep(), TTagField::Title, QStringLiteral("A")));
    // Only a is written; b's older failed edit is not retried.
    EXPECT_EQ(f.Service->Saves, QStringList{a});
    EXPECT_TRUE(report.Errors.isEmpty());
    EXPECT_EQ(S(f.Title(b)), "Eyed Title");
    EXPECT_EQ(f.Controller.PendingCount(), 1);  // b still waits, marked
}

// Removing the tags of a read-only file is a failure: counted, and the list
// keeps the file's values (the file still has them).
TEST(CorvaneController, RemoveTagsOfAReadOnlyFileFailsAndKeepsTheList) {
    TFixture f;
    const QString locked = f.Copy("id3v1-id3lib.mp3", "locked.mp3");
    const QString open = f.Copy("id3v1-eyed3.mp3", "open.mp3");
    f.Scan(Q(f.Dir.Path()));
    ASSERT_EQ(::chmod(S(locked).c_str(), 0444), 0);
    const QByteArray original = test::ReadAll(locked);

    // One read-only file and one writable: one failure and one removal.
    const TSaveReport report = f.Run([&] { return f.Controller.RemoveTags({locked, open}); });
    EXPECT_EQ(report.Saved, 1);
    ASSERT_EQ(report.Errors.size(), 1);
    EXPECT_EQ(S(report.Errors[0].Message), "Cannot remove the tags: the file is read-only.");
    EXPECT_EQ(S(f.LastStatus), "Tags cleared for 1 file(s). Errors: 1");
    EXPECT_EQ(test::ReadAll(locked), original);
    const TAudioTag* kept = f.Controller.Cache().Find(locked);
    EXPECT_EQ(S(kept->Title), "Fixture Title");
    // The kept record has no pending edits but carries the save error.
    EXPECT_FALSE(kept->HasPendingEdits());
    EXPECT_FALSE(kept->SaveError.isEmpty());
    EXPECT_TRUE(f.Controller.Cache().Find(open)->Title.isEmpty());
    EXPECT_FALSE(QFile::exists(TTagService::BackupFileName(locked)));
    ASSERT_EQ(::chmod(S(locked).c_str(), 0644), 0);
}

// Undo of a cover change and of "Remove Tags" puts back exactly what the file
// had: every picture with its type and description, totals, other frames.
TEST(CorvaneController, UndoOfCoverChangesAndRemovalRestoresEveryFrame) {
    VELMORA_REQUIRE_TOOLS("mutagen", "ffmpeg");
    TFixture f;
    const QString file = f.Copy("id3v24-mutagen.mp3", "song.mp3");
    const std::string audio = vt::AudioMd5(S(file));
    // Every entry of the original file, compared after each undo.
    const vt::TPeerTags original = vt::PeerTags(S(file));
    ASSERT_TRUE(original.Ok);
    f.Scan(Q(f.Dir.Path()));

    f.Controller.SelectionChanged({file});
    QString error;
    // The PNG becomes the front cover in memory; the save with all-keep values then writes only
    // that change.
    ASSERT_TRUE(f.Controller.LoadCover({file}, Q(vt::FixturePath("cover.png")), error)) << S(error);
    EXPECT_EQ(f.Save({file}, Keep()).Saved, 1);
    EXPECT_NE(vt::PeerTags(S(file)).Get("id3v2.APIC:Cover"), original.Get("id3v2.APIC:Cover"));
    EXPECT_EQ(f.Undo().Saved, 1);
    EXPECT_EQ(vt::PeerTags(S(file)).Entries, original.Entries);

    f.Controller.SelectionChanged({file});
    // Only the front cover goes; the checks below show the back picture kept.
    f.Controller.ClearCover({file});
    EXPECT_EQ(f.Save({file}, Keep()).Saved, 1);
    EXPECT_FALSE(vt::PeerTags(S(file)).Has("id3v2.APIC:Cover"));
    EXPECT_EQ(vt::PeerTags(S(file)).Get("id3v2.APIC:Back"), original.Get("id3v2.APIC:Back"));
    EXPECT_EQ(f.Undo().Saved, 1);
    EXPECT_EQ(vt::PeerTags(S(file)).Entries, original.Entries);

    EXPECT_EQ(f.Run([&] { return f.Controller.RemoveTags({file}); }).Saved, 1);
    // The removal leaves no id3v2 entry at all.
    EXPECT_FALSE(vt::PeerTags(S(file)).HasPrefix("id3v2."));
    EXPECT_EQ(f.Undo().Saved, 1);
    EXPECT_EQ(vt::PeerTags(S(file)).Entries, original.Entries);
    EXPECT_EQ(S(f.Controller.Cache().Find(file)->Title), "T\u00edtle v2.4");
    // Across every save and undo the audio stayed as it was.
    EXPECT_EQ(vt::AudioMd5(S(file)), audio);
}

// A filter that hides the edited file: the editors follow the selection, and
// what was typed stays as that file's unsaved edit.
TEST(CorvaneController, EditsOfAFileTheListNoLongerShowsAreKept) {
    TFixture f;
    const QString song = f.Copy("id3v1-id3lib.mp3", "song.mp3");
    f.Copy("id3v1-eyed3.mp3", "other.mp3");
    f.Scan(Q(f.Dir.Path()));
    f.Controller.SelectionChanged({song});
    f.Controller.EditorChanged();
    f.Controller.SetFilterText(QStringLiteral("other"));
    // The list now shows no selection; the typed values go into song's record as a pending edit
    // while the editors are emptied.
    const TEditorView view = f.Controller.ListChanged({}, With(Keep(), TTagField::Title, QStringLiteral("Typed")));
    EXPECT_EQ(view.Kind, TSelectionKind::None);
    EXPECT_TRUE(view.Fields[0].Text.isEmpty());
    EXPECT_FALSE(f.Controller.TagsChanged());
    const TAudioTag* kept = f.Controller.Cache().Find(song);
    EXPECT_EQ(S(kept->Title), "Typed");
    EXPECT_TRUE(kept->HasPendingEdits());
    EXPECT_EQ(f.Controller.PendingCount(), 1);
    // The status names the file that keeps unsaved edits.
    EXPECT_TRUE(f.LastStatus.contains("song.mp3")) << S(f.LastStatus);
}

// Saving runs beside the event loop: the user-interface thread keeps turning
// while files are written, and Cancel stops before the next file.
TEST(CorvaneController, SaveRunsBesideTheEventLoopAndCanBeCancelled) {
    TFixture f;
    QStringList files;
    for (int i = 0; i < 40; ++i) files.append(f.Copy("id3v1-id3lib.mp3", "many/s" + std::to_string(i) + ".mp3"));
    f.Scan(Q(f.Dir.Path()) + "/many");
    f.Controller.SelectionChanged(files);
    // Album set on all 40 files marks each of them pending.
    ASSERT_TRUE(f.Controller.ApplyEditors(files, With(Keep(), TTagField::Album, QStringLiteral("Batch"))));
    EXPECT_EQ(f.Controller.PendingCount(), 40);

    // 20 ms per save: 40 files take about 800 ms, long enough to watch.
    f.Service->SaveDelayMs = 20;  // the files are written while the test watches
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // A zero-interval timer ticks whenever the event loop turns, so ticks > 0 shows the loop ran
    // during the save.
    timer.start(0);
    int progress = 0;
    QObject::connect(&f.Controller, &TMainController::SaveProgress, [&](int done, int) {
        progress = done;
        // Cancelled at the tenth file done; the file in progress may still finish, hence at least
        // 10 saved.
        if (done == 10) f.Controller.CancelSave();
    });
    const TSaveReport report = f.Run([&] {
        const bool started = f.Controller.SaveFiles(files);
        // SaveFiles returns while the save still runs.
        EXPECT_TRUE(f.Controller.IsSaving());  // returned before the files were written
        return started;
    });
    EXPECT_GT(ticks, 0);
    EXPECT_TRUE(report.Cancelled);
    EXPECT_GE(report.Saved, 10);
    EXPECT_LT(report.Saved, 40);
    // Every file not written keeps its pending edit.
    EXPECT_EQ(f.Controller.PendingCount(), 40 - report.Saved);
    EXPECT_TRUE(f.LastStatus.contains("Cancelled")) << S(f.LastStatus);
}

}  // namespace
}  // namespace corvane
