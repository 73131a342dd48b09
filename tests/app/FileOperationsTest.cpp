// File names from tag patterns, and renaming, copying, moving and deleting
// listed files: the disk, the cache, the rows and the undo snapshots in step.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/services/FileNaming.h"
#include "app/services/FileOperations.h"
#include "app/services/MainController.h"
#include "app/services/NativePath.h"
#include "tests/app/AppTestSupport.h"

namespace corvane {
namespace {

using test::Q;
using test::S;
namespace vt = velmora::test;

TEST(CorvaneFileNaming, PatternsExpandAndSanitise) {
    TAudioTag tag;
    tag.Artist = QStringLiteral("AC/DC");
    tag.Title = QStringLiteral("Live? <1>");
    tag.Track = QStringLiteral("3/12");
    tag.Album = QStringLiteral("%title%");  // a value is never read as a placeholder
    struct TCase {
        const char* Pattern;
        int Position;
        const char16_t* Name;
    };
    // Position feeds %num%, which pads to two digits ("01") but leaves 123 as "123"; placeholders
    // ignore case; "/" (from AC/DC and the track "3/12"), "?", "<", ">" and the other listed
    // characters become "_"; empty fields expand to nothing and blanks trim away; ".." becomes
    // "__" and "." becomes "_"; an unknown placeholder stays as text.
    const TCase cases[] = {
        {"%artist% - %title%", 1, u"AC_DC - Live_ _1_"},
        {"%NUM% - %Title%", 1, u"01 - Live_ _1_"},
        {"%num%", 123, u"123"},
        {"%track% %album%", 1, u"3_12 %title%"},
        {"%year%%genre%", 1, u""},
        {"  %genre%  ", 1, u""},
        {"a:b|c*d\"e\\f", 1, u"a_b_c_d_e_f"},
        {"%composer%%albumartist%..", 1, u"__"},
        {".", 1, u"_"},
        {"%unknown%", 1, u"%unknown%"},
    };
    // The pattern is printed on failure so the failing case can be told apart.
    for (const TCase& c : cases)
        EXPECT_EQ(S(ExpandRenamePattern(QString::fromLatin1(c.Pattern), tag, c.Position)),
                  S(QString::fromUtf16(c.Name)))
            << c.Pattern;

    // Control characters anywhere, NUL included, become "_"; the ends are trimmed.
    EXPECT_EQ(S(SanitizeFileName(QString::fromUtf16(u" \ta\nb\x7f" "c\x01 ") + QChar(0) + u'd')), "a_b_c_ _d");
    // Trimming " .. " leaves "..", which becomes "__", while "..." is kept as it is.
    EXPECT_EQ(S(SanitizeFileName(QStringLiteral(" .. "))), "__");
    EXPECT_EQ(S(SanitizeFileName(QStringLiteral("..."))), "...");
}

// An empty problem text means the name is accepted. A slash or ".." in a typed file name is
// refused; a folder path may hold subfolders, but not ".." that climbs out, nor an absolute path.
TEST(CorvaneFileNaming, TypedNamesStayInTheirFolder) {
    EXPECT_EQ(S(TypedNameProblem(QStringLiteral("new name.mp3"))), "");
    EXPECT_NE(S(TypedNameProblem(QStringLiteral("../escape.mp3"))), "");
    EXPECT_NE(S(TypedNameProblem(QStringLiteral("sub/x.mp3"))), "");
    EXPECT_NE(S(TypedNameProblem(QStringLiteral(".."))), "");
    EXPECT_EQ(S(TypedFolderPathProblem(QStringLiteral("Live/1999"))), "");
    EXPECT_NE(S(TypedFolderPathProblem(QStringLiteral("Live/../../x"))), "");
    EXPECT_NE(S(TypedFolderPathProblem(QStringLiteral("/etc"))), "");
}

// Scratch folder plus controller; it records the last status text and every error message so tests
// can check them after each operation.
struct TFiles {
    vt::TTempDir Dir;
    TMainController Controller;
    QString LastStatus;
    QStringList Errors;
    // The sink captures this, so errors land in this object's Errors list.
    TMainController::TErrorSink OnError = [this](const QString& message) { Errors.append(message); };

    TFiles() {
        // Only the most recent status text is kept, so each check reads what the latest operation
        // reported.
        QObject::connect(&Controller, &TMainController::StatusChanged, [this](const QString& text) { LastStatus = text; });
    }
    QString Root() const { return Q(Dir.File("music")); }
    // A copy of plain.mp3 under music/, with these title and artist.
    QString Song(const QString& name, const QString& title, const QString& artist = QStringLiteral("Band")) {
        // The folder is made first so cp has somewhere to copy into.
        QDir().mkpath(Root());
        const QString path = Root() + u'/' + name;
        // cp is given the native byte form of the target path.
        EXPECT_TRUE(vt::RunCommand({"cp", vt::FixturePath("plain.mp3"), NativePath(path)}).Exit == 0);
        TTagService service;
        TAudioTag tag;
        service.LoadTag(path, tag);
        tag.Title = title;
        tag.Artist = artist;
        tag.ChangedFields = FieldBit(TTagField::Title) | FieldBit(TTagField::Artist);
        EXPECT_TRUE(service.SaveTag(tag, false).Ok);
        return path;
    }
    void Scan() {
        // The spy is created before StartScan, so a finish signalled during the call is still
        // counted.
        QSignalSpy finished(&Controller, &TMainController::ScanFinished);
        Controller.StartScan(Root());
        ASSERT_TRUE(test::ProcessEventsUntil([&] { return finished.count() > 0; }));
    }
    // A file counts as listed only with both a model row and a cache entry, so a test catches one
    // of them updated without the other.
    bool Listed(const QString& path) { return Controller.Model()->FindRow(path) >= 0 && Controller.Cache().Contains(path); }
    QString TitleOnDisk(const QString& path) {
        TTagService service;
        TAudioTag tag;
        service.LoadTag(path, tag);
        return tag.Title;
    }
};

TEST(CorvaneFileOperations, PatternRenameNumbersTheSelectionAndSkipsCollisions) {
    TFiles f;
    const QString a = f.Song("a.mp3", "A");
    const QString b = f.Song("b.mp3", "B");
    const QString c = f.Song("c.mp3", "C");
    const QString empty = f.Song("empty.mp3", "");
    const QString same = f.Song("same.mp3", "same", "");
    f.Scan();
    // "02 - B.mp3" is taken by another file: b stays, and is never replaced.
    test::WriteText(f.Root() + "/02 - B.mp3", "keep");

    // Positions follow the order of the list passed: a is 1, b 2, c 3; b's target "02 - B.mp3"
    // exists, so b is skipped and only 2 renames count.
    EXPECT_EQ(f.Controller.RenameByPattern({a, b, c}, QStringLiteral("%num% - %title%")), 2);
    EXPECT_EQ(S(f.LastStatus), "Renamed 2 file(s).");
    const QString a2 = f.Root() + "/01 - A.mp3";
    const QString c2 = f.Root() + "/03 - C.mp3";
    // empty and same were not in this call, so they stay as they are.
    EXPECT_TRUE(PathExists(a2) && PathExists(c2) && PathExists(b) && PathExists(empty));
    EXPECT_FALSE(PathExists(a) || PathExists(c));
    EXPECT_EQ(test::ReadAll(f.Root() + "/02 - B.mp3"), "keep");
    EXPECT_TRUE(f.Listed(a2) && f.Listed(c2));
    EXPECT_FALSE(f.Listed(a));
    // The cache record's FileName and the row's File column both follow the new path.
    EXPECT_EQ(S(f.Controller.Cache().Find(a2)->FileName), S(a2));
    EXPECT_EQ(S(f.Controller.Model()->data(f.Controller.Model()->index(f.Controller.Model()->FindRow(a2), fcFile)).toString()),
              "01 - A.mp3");

    // A pattern that expands to nothing, or to the file's own name, changes nothing.
    EXPECT_EQ(f.Controller.RenameByPattern({empty, same}, QStringLiteral("%title%")), 0);
    // same's title "same" expands to its own name, same.mp3, and empty's title expands to nothing,
    // so neither file is renamed.
    EXPECT_TRUE(PathExists(same));
}

TEST(CorvaneFileOperations, RenameByHand) {
    TFiles f;
    const QString song = f.Song("song.mp3", "T");
    const QString other = f.Song("other.mp3", "O");
    f.Scan();
    QString error;
    // Without an extension the file keeps its own.
    ASSERT_TRUE(f.Controller.RenameFile(song, QStringLiteral("new"), &error)) << S(error);
    const QString renamed = f.Root() + "/new.mp3";
    EXPECT_TRUE(PathExists(renamed));
    EXPECT_TRUE(f.Listed(renamed));
    // The status names the full new path.
    EXPECT_EQ(S(f.LastStatus), "Renamed: " + S(renamed));
    // Linux names are case-sensitive: a change of case is a real rename.
    ASSERT_TRUE(f.Controller.RenameFile(renamed, QStringLiteral("New.mp3"), &error)) << S(error);
    // The file is found under the new case of its name.
    EXPECT_TRUE(f.Listed(f.Root() + "/New.mp3"));

    // Never onto an existing file, never out of the folder.
    EXPECT_FALSE(f.Controller.RenameFile(f.Root() + "/New.mp3", QStringLiteral("other.mp3"), &error));
    // The rename onto other.mp3 is refused with this message.
    EXPECT_EQ(S(error), "a file or folder of that name already exists");
    // other.mp3 still has its title "O", so it was not overwritten.
    EXPECT_EQ(S(f.TitleOnDisk(other)), "O");
    EXPECT_FALSE(f.Controller.RenameFile(f.Root() + "/New.mp3", QStringLiteral("../out.mp3"), &error));
    // A "../" name is refused: nothing appears one level up, and the file keeps its name.
    EXPECT_FALSE(PathExists(f.Root() + "/../out.mp3"));
    EXPECT_TRUE(PathExists(f.Root() + "/New.mp3"));
}

// A name holding the byte 0xE9 on its own, which is not valid UTF-8, must keep that byte through
// rename, copy and delete.
TEST(CorvaneFileOperations, NamesThatAreNotUtf8KeepTheirBytes) {
    TFiles f;
    QDir().mkpath(f.Root());
    const std::string native = NativePath(f.Root()) + "/Caf\xe9.mp3";
    ASSERT_EQ(vt::RunCommand({"cp", vt::FixturePath("plain.mp3"), native}).Exit, 0);
    f.Scan();
    // PathFromNative turns the raw bytes into the QString the program lists, and that path must be
    // found.
    const QString path = PathFromNative(native);
    ASSERT_TRUE(f.Listed(path));
    // The user changed the extension of the name shown with U+FFFD in it.
    QString error;
    // The typed name is built the way it is displayed, with U+FFFD in place of the byte; the
    // rename must map it back to 0xE9 and change only the case of the extension.
    ASSERT_TRUE(f.Controller.RenameFile(path, DisplayPath(QStringLiteral("Caf")) + QChar(0xFFFD) + ".MP3", &error))
        << S(error);
    struct stat info {};
    // stat on the raw bytes shows the renamed file kept 0xE9 in its name.
    EXPECT_EQ(::stat((NativePath(f.Root()) + "/Caf\xe9.MP3").c_str(), &info), 0);

    const QString copyTo = Q(f.Dir.File("copies"));
    QDir().mkpath(copyTo);
    // The copy and the delete each use the path built from native bytes; stat finds the copy under
    // the same bytes and no longer finds the source.
    EXPECT_EQ(f.Controller.CopyFiles({PathFromNative(NativePath(f.Root()) + "/Caf\xe9.MP3")}, copyTo, f.OnError), 1);
    EXPECT_EQ(::stat((NativePath(copyTo) + "/Caf\xe9.MP3").c_str(), &info), 0);
    EXPECT_EQ(f.Controller.DeleteFiles({PathFromNative(NativePath(f.Root()) + "/Caf\xe9.MP3")}, f.OnError), 1);
    EXPECT_NE(::stat((NativePath(f.Root()) + "/Caf\xe9.MP3").c_str(), &info), 0);
    EXPECT_TRUE(f.Errors.isEmpty()) << S(f.Errors.join('\n'));
}

TEST(CorvaneFileOperations, CopyReplacesButNeverLosesTheSource) {
    TFiles f;
    const QString song = f.Song("song.mp3", "Mine");
    f.Scan();
    const QString target = Q(f.Dir.File("out"));
    test::WriteText(target + "/song.mp3", "old copy");
    // An existing file of that name in the target is replaced, so its bytes now equal the
    // source's.
    EXPECT_EQ(f.Controller.CopyFiles({song}, target, f.OnError), 1);
    EXPECT_EQ(vt::ReadFileBytes(S(target + "/song.mp3")), vt::ReadFileBytes(S(song)));
    EXPECT_EQ(S(f.LastStatus), "Copied 1 file(s) to " + S(target) + "/");

    // Copying a file over itself: refused, and the file is whole.
    const std::vector<uint8_t> before = vt::ReadFileBytes(S(song));
    // The target is the source's own folder with a trailing slash, so the copy would land on the
    // source itself; it counts 0 and reports one error.
    EXPECT_EQ(f.Controller.CopyFiles({song}, f.Root() + u'/', f.OnError), 0);
    ASSERT_EQ(f.Errors.size(), 1);
    EXPECT_EQ(S(f.Errors[0]), "Failed to copy \"" + S(song) + "\": the source and the target are the same file");
    // The source keeps its bytes and stays listed.
    EXPECT_EQ(vt::ReadFileBytes(S(song)), before);
    EXPECT_TRUE(f.Listed(song));
}

TEST(CorvaneFileOperations, MoveNeverReplacesAndFollowsTheFile) {
    TFiles f;
    const QString song = f.Song("song.mp3", "Mine");
    const QString stays = f.Song("stays.mp3", "Stays");
    f.Scan();
    const QString sub = f.Root() + "/sub";
    test::WriteText(sub + "/stays.mp3", "someone else's");
    // Only song moves; stays is refused because sub already holds a stays.mp3, and the error names
    // the source path.
    EXPECT_EQ(f.Controller.MoveFiles({song, stays}, sub, f.OnError), 1);
    ASSERT_EQ(f.Errors.size(), 1);
    EXPECT_EQ(S(f.Errors[0]), "Failed to move \"" + S(stays) + "\": a file or folder of that name already exists");
    // The file already in sub is left untouched.
    EXPECT_EQ(test::ReadAll(sub + "/stays.mp3"), "someone else's");
    EXPECT_TRUE(f.Listed(stays));
    // Inside the listed folder the moved file stays listed under its new path.
    EXPECT_TRUE(f.Listed(sub + "/song.mp3"));
    EXPECT_FALSE(PathExists(song));
    EXPECT_EQ(S(f.LastStatus), "Moved 1 file(s) to " + S(sub) + "/");

    // Out of the listed folder: it leaves the list.
    const QString away = Q(f.Dir.File("away"));
    QDir().mkpath(away);
    // away lies outside the listed music folder.
    EXPECT_EQ(f.Controller.MoveFiles({sub + "/song.mp3"}, away, f.OnError), 1);
    EXPECT_FALSE(f.Listed(sub + "/song.mp3"));
    // Reading the tag at the new path shows the file arrived whole.
    EXPECT_EQ(S(f.TitleOnDisk(away + "/song.mp3")), "Mine");
}

TEST(CorvaneFileOperations, MoveAcrossFileSystemsCopiesVerifiesThenDeletes) {
    struct stat here {}, shm {};
    vt::TTempDir dir;
    // The test runs only when /dev/shm is on a different device from the temp folder, so the move
    // really crosses file systems.
    if (::stat(dir.Path().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    const QString source = Q(dir.CopyFixture("plain.mp3", "song.mp3"));
    ::chmod(S(source).c_str(), 0640);
    const std::vector<uint8_t> bytes = vt::ReadFileBytes(S(source));
    char folder[] = "/dev/shm/corvane-move-XXXXXX";
    // mkdtemp fills in XXXXXX with a unique name in place.
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const QString target = Q(folder) + "/song.mp3";
    QString error;
    EXPECT_TRUE(MoveFile(source, target, &error)) << S(error);
    EXPECT_FALSE(PathExists(source));
    // The bytes match and the source is gone: the file was copied, then deleted.
    EXPECT_EQ(vt::ReadFileBytes(S(target)), bytes);
    struct stat info {};
    ASSERT_EQ(::stat(S(target).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // Back again onto a file that exists there now: refused, both stay.
    test::WriteText(source, "new one");
    // Moving back onto a file that now exists fails, and both files stay.
    EXPECT_FALSE(MoveFile(target, source, &error));
    EXPECT_EQ(test::ReadAll(source), "new one");
    EXPECT_TRUE(PathExists(target));
    // The /dev/shm folder was made here with mkdtemp, so it is removed here.
    vt::RunCommand({"rm", "-rf", folder});
}

TEST(CorvaneFileOperations, UndoFollowsARenamedFileAndLeavesTheOldNameAlone) {
    TFiles f;
    const QString song = f.Song("song.mp3", "Old");
    f.Scan();
    // Runs a step that starts a save, asserts that it started, then pumps events until
    // SaveFinished arrives.
    const auto wait = [&](const std::function<bool()>& step) {
        QSignalSpy finished(&f.Controller, &TMainController::SaveFinished);
        ASSERT_TRUE(step());
        ASSERT_TRUE(test::ProcessEventsUntil([&] { return finished.count() > 0; }));
    };
    TEditorValues values;
    // Every editor holds kKeepText except Title, so only the title is applied.
    values.fill(kKeepText);
    values[static_cast<int>(TTagField::Title)] = QStringLiteral("New");
    // The selection is set before ApplyEditors and SaveFiles act on song.
    f.Controller.SelectionChanged({song});
    ASSERT_TRUE(f.Controller.ApplyEditors({song}, values));
    wait([&] { return f.Controller.SaveFiles({song}); });
    ASSERT_EQ(S(f.TitleOnDisk(song)), "New");

    QString error;
    ASSERT_TRUE(f.Controller.RenameFile(song, QStringLiteral("renamed"), &error)) << S(error);
    const QString renamed = f.Root() + "/renamed.mp3";
    // Another file now has the old name: undo must not write into it.
    const QString stranger = f.Song("song.mp3", "Stranger");
    wait([&] { return f.Controller.Undo(true); });
    // The undo restores "Old" into renamed.mp3 and leaves the stranger's title alone.
    EXPECT_EQ(S(f.TitleOnDisk(renamed)), "Old");
    EXPECT_EQ(S(f.TitleOnDisk(stranger)), "Stranger");
}

TEST(CorvaneFileOperations, DeleteForgetsTheFilesAndTheEditorsShowNothingOfThem) {
    TFiles f;
    const QString one = f.Song("one.mp3", "One");
    const QString two = f.Song("two.mp3", "Two");
    f.Scan();
    f.Controller.SelectionChanged({one});
    ASSERT_EQ(S(f.Controller.CurrentFile()), S(one));
    RemoveFile(two);  // already gone: counts as deleted
    // Both files count as deleted, including the one already missing, and no error is reported.
    EXPECT_EQ(f.Controller.DeleteFiles({one, two}, f.OnError), 2);
    EXPECT_TRUE(f.Errors.isEmpty());
    EXPECT_FALSE(PathExists(one));
    EXPECT_FALSE(f.Listed(one) || f.Listed(two));
    // Deleting the current file leaves no current file.
    EXPECT_EQ(S(f.Controller.CurrentFile()), "");
    // The status counts both files.
    EXPECT_EQ(S(f.LastStatus), "Deleted 2 file(s).");
}

}  // namespace
}  // namespace corvane
