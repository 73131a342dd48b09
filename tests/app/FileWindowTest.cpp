// Renaming, copying, moving and deleting files and creating and renaming
// folders through the window's buttons: questions, messages and outcomes.
#include <gtest/gtest.h>

#include "app/services/NativePath.h"
#include "app/ui/FolderTree.h"
#include "tests/app/WindowTestSupport.h"

namespace corvane {
namespace {

using test::Q;
using test::S;
using test::TWindowFixture;

// With no file selected, each of the five file buttons only shows an information message; then a
// selection of two shows that "Rename File..." works on one file only.
TEST(CorvaneFileWindow, NothingSelectedAndTooManySelected) {
    TWindowFixture f;
    const QString one = f.Copy("id3v1-id3lib.mp3", "music/one.mp3");
    const QString two = f.Copy("id3v1-eyed3.mp3", "music/two.mp3");
    f.Open(Q(f.Dir.File("music")));
    // The buttons are clicked in the order of the expected messages below; "btnTagToName" shares
    // the rename wording of "btnRenameFile".
    for (const char* button : {"btnRenameFile", "btnTagToName", "btnCopyFileTo", "btnMoveFileTo", "btnDeleteFile"})
        f.Click(button);
    EXPECT_EQ(f.Services->Messages, (QStringList{"information: Please select one or more files to rename.",
                                                 "information: Please select one or more files to rename.",
                                                 "information: Please select one or more files to copy.",
                                                 "information: Please select one or more files to move.",
                                                 "information: Please select one or more files to delete."}));
    // Cleared so the next check sees only the message of the two-file click.
    f.Services->Messages.clear();
    f.Select({one, two});
    f.Click("btnRenameFile");
    EXPECT_EQ(f.Services->Messages, QStringList{"information: Please select one file to rename."});
}

TEST(CorvaneFileWindow, RenamesCopiesMovesAndDeletes) {
    TWindowFixture f;
    const QString one = f.Copy("id3v1-id3lib.mp3", "music/one.mp3");
    const QString two = f.Copy("id3v1-eyed3.mp3", "music/two.mp3");
    const QString out = f.Folder("out");
    f.Open(Q(f.Dir.File("music")));
    const QString music = Q(f.Dir.File("music"));

    // "Tag to Name...": the pattern asked for, prefilled.
    f.List()->sortByColumn(fcFile, Qt::AscendingOrder);
    f.Select({one, two});
    // The fake services answer the next text question with this pattern; the message checked next
    // records the question and its prefilled default "%artist% - %title%".
    f.Services->TextAnswers = {QStringLiteral("%num% %artist%")};
    f.Click("btnTagToName");
    EXPECT_EQ(S(f.Services->Messages.last()),
              "ask text: Batch rename | Enter pattern (use %artist%, %title%, %album%, %track%, %year%, %num%): | "
              "%artist% - %title%");
    EXPECT_EQ(S(f.Window->StatusText()), "Renamed 2 file(s).");
    const QString first = music + "/01 Fixture Artist.mp3";
    const QString second = music + "/02 Eyed Artist.mp3";
    EXPECT_TRUE(PathExists(first) && PathExists(second));
    // Exactly two rows, both with the new names, so the list dropped the old paths instead of
    // adding rows.
    EXPECT_EQ(f.ListedPaths().size(), 2);
    EXPECT_TRUE(f.ListedPaths().contains(first) && f.ListedPaths().contains(second));

    // "Rename File...": the name asked for, prefilled; without an extension it keeps its own.
    f.Select({first});
    // The answer has spaces around it and no extension: the result "renamed.mp3" shows the name is
    // trimmed and the old extension kept.
    f.Services->TextAnswers = {QStringLiteral(" renamed ")};
    f.Click("btnRenameFile");
    EXPECT_EQ(S(f.Services->Messages.last()), "ask text: Rename file | Enter new file name: | 01 Fixture Artist.mp3");
    const QString renamed = music + "/renamed.mp3";
    EXPECT_TRUE(PathExists(renamed));
    EXPECT_EQ(S(f.Window->StatusText()), "Renamed: " + S(renamed));
    // The selection follows the file to its new name.
    EXPECT_EQ(f.Window->GetSelectedFiles(), QStringList{renamed});
    // Onto another file: refused, both stay.
    f.Services->TextAnswers = {QStringLiteral("02 Eyed Artist.mp3")};
    // Renaming onto the name of another file in the folder is refused with an error, and both
    // files stay as they were.
    f.Click("btnRenameFile");
    EXPECT_EQ(S(f.Services->Messages.last()),
              "error: Failed to rename file.\r\na file or folder of that name already exists");
    EXPECT_TRUE(PathExists(renamed) && PathExists(second));

    // Copy over a file of that name, then move onto one: replaced, refused.
    test::WriteText(out + "/renamed.mp3", "old");
    // The folder the fake services give as the answer to the folder question of the copy and move
    // buttons.
    f.Services->Folder = out;
    // The copy replaces the "old" file of the same name without a question: afterwards the target
    // holds the source's bytes.
    f.Click("btnCopyFileTo");
    EXPECT_EQ(S(f.Services->Messages.last()), "folder: Copy to folder");
    EXPECT_EQ(test::ReadAll(out + "/renamed.mp3"), test::ReadAll(renamed));
    EXPECT_EQ(S(f.Window->StatusText()), "Copied 1 file(s) to " + S(out) + "/");
    // Moving onto the copy just made is refused; the status still reports the move, with 0 files
    // moved.
    f.Click("btnMoveFileTo");
    EXPECT_EQ(S(f.Services->Messages.last()), "error: Failed to move \"" + S(renamed) +
                                                  "\": a file or folder of that name already exists");
    EXPECT_TRUE(PathExists(renamed));
    EXPECT_EQ(S(f.Window->StatusText()), "Moved 0 file(s) to " + S(out) + "/");
    // Out of the listed folder: the file leaves the list.
    f.Select({second});
    // The second file leaves the listed folder, so only renamed.mp3 stays listed.
    f.Click("btnMoveFileTo");
    EXPECT_TRUE(PathExists(out + "/02 Eyed Artist.mp3"));
    EXPECT_EQ(f.ListedPaths(), QStringList{renamed});

    // Deleting the file shown in the editors empties them.
    f.Select({renamed});
    // The title editor must show something first, or the emptiness awaited below would prove
    // nothing.
    ASSERT_FALSE(f.Combo("edtTitle")->currentText().isEmpty());
    // A declined confirmation leaves the file in place; the same click with Answer true then
    // deletes it.
    f.Services->Answer = false;
    f.Click("btnDeleteFile");
    EXPECT_EQ(S(f.Services->Messages.last()), "confirm: Delete 1 selected file(s)? This cannot be undone.");
    EXPECT_TRUE(PathExists(renamed));
    f.Services->Answer = true;
    f.Click("btnDeleteFile");
    EXPECT_FALSE(PathExists(renamed));
    EXPECT_TRUE(f.ListedPaths().isEmpty());
    // The editors are emptied later than the click returns, so events are run for up to 5000 ms
    // until they are.
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return f.Combo("edtTitle")->currentText().isEmpty(); }, 5000));
    EXPECT_EQ(S(f.Window->StatusText()), "Deleted 1 file(s).");
}

TEST(CorvaneFileWindow, NewAndRenamedFolders) {
    TWindowFixture f;
    f.Copy("id3v1-id3lib.mp3", "music/one.mp3");
    f.Folder("taken");
    f.Open(Q(f.Dir.File("music")));
    const QString music = Q(f.Dir.File("music"));

    // One answer per "New Folder" click below, used in order: a nested path made with its parents,
    // the same folder again, and a path leading out of the folder.
    f.Services->TextAnswers = {QStringLiteral("Live/1999"), QStringLiteral("Live"), QStringLiteral("../x")};
    f.Click("btnNewFolder");
    EXPECT_EQ(S(f.Services->Messages.last()), "information: Created folder: " + S(music) + "/Live/1999");
    EXPECT_TRUE(QFileInfo(music + "/Live/1999").isDir());
    f.Click("btnNewFolder");
    EXPECT_EQ(S(f.Services->Messages.last()), "information: Folder already exists.");
    f.Click("btnNewFolder");
    // Only the start of the message is fixed; the rest is the text of the error that occurred.
    EXPECT_TRUE(S(f.Services->Messages.last()).rfind("error: Failed to create folder:\r\n", 0) == 0);
    // "../x" would name a folder beside "music"; its absence shows nothing was made outside the
    // listed folder.
    EXPECT_FALSE(PathExists(Q(f.Dir.File("x"))));

    // "Rename Folder" renames the listed folder itself: onto its existing sibling "taken" it is
    // refused, then "songs" is used.
    f.Services->TextAnswers = {QStringLiteral("taken"), QStringLiteral("songs")};
    f.Click("btnRenameFolder");
    EXPECT_EQ(S(f.Services->Messages.last()), "information: Folder already exists.");
    f.Click("btnRenameFolder");
    // Both clicks asked with the folder's current name, "music", prefilled.
    EXPECT_EQ(f.Services->Messages.filter(QStringLiteral("ask text: Rename folder | Folder name: | music")).size(), 2);
    const QString songs = Q(f.Dir.File("songs"));
    EXPECT_TRUE(QFileInfo(songs + "/one.mp3").exists());
    EXPECT_FALSE(PathExists(music));
    // The file system model learns of the rename on its own time; the list
    // must end up showing the renamed folder whatever it does meanwhile.
    const QStringList expected{songs + "/one.mp3"};
    EXPECT_TRUE(test::ProcessEventsUntil([&] { return f.ListedPaths() == expected; }, 5000)) << S(f.ListedPaths().join(u' '));
    // A condition that is never true just runs events for 300 ms, to catch the list changing back
    // afterwards.
    test::ProcessEventsUntil([] { return false; }, 300);  // and it stays there
    EXPECT_EQ(f.ListedPaths(), expected);
    // The folder tree's selection also moves to the renamed folder.
    EXPECT_EQ(f.Window->findChild<TFolderTree*>()->SelectedFolder(), songs);
}

}  // namespace
}  // namespace corvane
