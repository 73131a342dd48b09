// The main window driven through its real widgets, headless: scanning a
// folder into the list, the editors of a selection, saving with the error
// dialog, removing tags, undo, the folder tree and set.ini.
#include <sys/stat.h>

#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "app/services/Settings.h"
#include "app/ui/CoverBox.h"
#include "app/ui/ErrorReportDialog.h"
#include "app/ui/FileListView.h"
#include "app/ui/FolderTree.h"
#include "app/ui/MainWindow.h"
#include "tests/app/WindowTestSupport.h"

namespace corvane {
namespace {

using test::OnDisk;
using test::Q;
using test::S;
using test::TScriptedServices;
using test::TWindowFixture;
namespace vt = velmora::test;

// Copies six files the window should list, at depths from the opened folder down to music/c/d/e,
// including one whose extension is upper-case ".MP3"; the .mkv copy and notes.txt sit in the same
// tree and must stay out of the list.
TEST(CorvaneWindow, ScanListsEverySupportedFileOfNestedFoldersFilterAndSort) {
    TWindowFixture f;
    const QStringList files = {
        f.Copy("id3v1-id3lib.mp3", "music/top.mp3"),
        f.Copy("id3v1-eyed3.mp3", "music/a/Beatles.mp3"),
        f.Copy("id3v1-lyrics3.mp3", "music/a/b/deep.MP3"),
        f.Copy("plain.flac", "music/c/plain.flac"),
        f.Copy("plain.ogg", "music/c/plain.ogg"),
        f.Copy("plain.wav", "music/c/d/e/plain.wav"),
    };
    f.Copy("plain.m4a", "music/c/clip.mkv");  // not a type the library can tag
    test::WriteText(Q(f.Dir.File("music/notes.txt")), "text");
    f.Open(Q(f.Dir.File("music")));

    // Both lists are sorted before comparing, because the view's row order follows the current
    // sort column and not the order in which the files were copied.
    QStringList listed = f.ListedPaths();
    listed.sort();
    QStringList expected = files;
    expected.sort();
    EXPECT_EQ(listed, expected);
    // The count is six, not eight: the .mkv file and notes.txt are skipped by the scan and are not
    // counted.
    EXPECT_EQ(S(f.Window->StatusText()), "Loaded 6 files.");
    EXPECT_EQ(S(f.Child<TFolderTree>("tvFolders")->SelectedFolder()), f.Dir.File("music"));
    const TFileListModel* model = f.Window->Controller().Model();
    // The deep file lies three levels below the opened folder, so its Directory column must show
    // music/a/b and not the folder that was opened.
    const int deep = model->FindRow(files[2]);
    EXPECT_EQ(S(model->data(model->index(deep, fcDirectory)).toString()), f.Dir.File("music/a/b"));
    // The expected title is longer than thirty bytes, so this fails if the column cuts the text at
    // that length.
    EXPECT_EQ(S(model->data(model->index(deep, fcTitle)).toString()), "Fixture Title That Is Longer Than Thirty Bytes");

    // The filter box matches the file name or the main fields.
    QTest::keyClicks(f.Child<QLineEdit>("edtFilter"), "beat");
    // The typed "beat" is lower-case and the file name is "Beatles.mp3", so only a match that
    // ignores case keeps this row.
    EXPECT_EQ(f.ListedPaths(), QStringList{files[1]});
    // Emptying the filter brings every hidden row back.
    f.Child<QLineEdit>("edtFilter")->clear();
    EXPECT_EQ(f.ListedPaths().size(), 6);

    // A click on the header of the sort column ("File" at first) reverses the
    // order; a click on another column sorts it ascending.
    QHeaderView* header = f.List()->horizontalHeader();
    // Clicks the middle of one header section: sectionViewportPosition gives the section's left
    // edge in viewport coordinates, and half its width plus half the header height is its centre.
    const auto clickHeader = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                                 header->height() / 2));
    };
    // The list starts sorted ascending on File, so this first click reverses it: descending,
    // "top.mp3" comes before the three "plain" files, "deep.MP3" and "Beatles.mp3".
    clickHeader(fcFile);
    EXPECT_EQ(S(model->data(model->index(0, fcFile)).toString()), "top.mp3");
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // A second click on the same column turns it back to ascending, which puts "Beatles.mp3" on
    // top.
    clickHeader(fcFile);
    EXPECT_EQ(S(model->data(model->index(0, fcFile)).toString()), "Beatles.mp3");
    clickHeader(fcTrack);  // tracks compare as texts: the three empty ones, then "12" before "3"
    EXPECT_EQ(header->sortIndicatorSection(), fcTrack);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(S(model->data(model->index(3, fcTrack)).toString()), "12");
    EXPECT_EQ(S(model->data(model->index(4, fcTrack)).toString()), "3");
}

// Files one and three are copies of the same fixture, so every field agrees; file two comes from
// another fixture, and its artist and comment differ from those of file one.
TEST(CorvaneWindow, MultiSelectionShowsKeepWhereValuesDiffer) {
    TWindowFixture f;
    const QString one = f.Copy("id3v1-id3lib.mp3", "music/one.mp3");
    const QString two = f.Copy("id3v1-eyed3.mp3", "music/two.mp3");
    const QString three = f.Copy("id3v1-id3lib.mp3", "music/three.mp3");
    f.Open(Q(f.Dir.File("music")));

    // With equal values the editors show the shared value itself rather than a placeholder.
    f.Select({one, three});
    EXPECT_EQ(S(f.Combo("edtTitle")->currentText()), "Fixture Title");
    EXPECT_EQ(S(f.Child<QPlainTextEdit>("memComment")->toPlainText()), "A comment");

    // Artist and comment differ between these two files, so each shows "<keep>"; a field empty in
    // both stays empty.
    f.Select({one, two});
    EXPECT_EQ(S(f.Combo("edtArtist")->currentText()), "<keep>");
    QComboBox* artist = f.Combo("edtArtist");
    QStringList offered;  // the drop-down offers both values
    for (int i = 0; i < artist->count(); ++i) offered.append(artist->itemText(i));
    offered.sort();
    EXPECT_EQ(offered, (QStringList{"Eyed Artist", "Fixture Artist"}));
    EXPECT_EQ(S(f.Child<QPlainTextEdit>("memComment")->toPlainText()), "<keep>");
    EXPECT_EQ(S(f.Combo("edtBPM")->currentText()), "");  // empty in both
    EXPECT_FALSE(f.Child<TCoverBox>("imgCover")->HasPicture());
    EXPECT_FALSE(f.Window->Controller().TagsChanged());  // showing values is no edit
}

// Typing, then clicking another row: the window asks, and Yes saves.
// "Save Tags" writes what was typed; the audio and the untouched fields stay.
TEST(CorvaneWindow, EditAndSaveWriteTheFileAndKeepTheAudio) {
    // The checks below look at the file through outside tools; this macro names the two that the
    // test needs before it runs.
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
    TWindowFixture f;
    const QString song = f.Copy("id3v1-id3lib.mp3", "music/song.mp3");
    const QString other = f.Copy("id3v1-eyed3.mp3", "music/other.mp3");
    // The audio's checksum is taken before any edit and compared after each save, so only tag
    // bytes may change; the assert stops two empty checksums from passing the comparison.
    const std::string audio = vt::AudioMd5(S(song));
    ASSERT_FALSE(audio.empty());
    f.Open(Q(f.Dir.File("music")));

    f.Select({song});
    f.Type("edtTitle", "Typed Title");
    f.Type("edtYear", "1987");
    f.Click("btnSave");
    // The status text is compared word for word, including the plural "files" used for a single
    // file.
    EXPECT_EQ(S(f.Window->StatusText()), "Saved tags to 1 files. Errors: 0");
    vt::TPeerTags peer = vt::PeerTags(S(song));
    ASSERT_TRUE(peer.Ok) << peer.Error;
    // Title and year were typed and must be on disk; the untouched artist must keep its fixture
    // value.
    EXPECT_EQ(peer.Get("id3v1.title"), "Typed Title");
    EXPECT_EQ(peer.Get("id3v1.year"), "1987");
    EXPECT_EQ(peer.Get("id3v1.artist"), "Fixture Artist");
    EXPECT_EQ(vt::AudioMd5(S(song)), audio);
    // No file with the ".vnl_bak" ending may be left beside the song after a successful save.
    EXPECT_FALSE(QFileInfo::exists(song + ".vnl_bak"));

    // This edit is left unsaved; clicking another row then makes the window ask, and the scripted
    // answer saves it before the selection moves on.
    f.Type("edtArtist", "Asked Artist");
    TFileListView* list = f.List();
    // The rectangle of the other file's first cell; a click on its centre selects that row the way
    // a user would.
    const QRect otherRow = list->visualRect(list->model()->index(f.Window->Controller().Model()->FindRow(other), 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, otherRow.center());
    f.Settle();
    // Exactly one question was asked, the confirmation to save, and it was answered yes, so the
    // artist is on disk.
    EXPECT_EQ(f.Services->Messages, QStringList{"confirm: Do you want to save the tag changes?"});
    EXPECT_EQ(vt::PeerTags(S(song)).Get("id3v1.artist"), "Asked Artist");
    // After saving, the selection has moved to the clicked file and the editors show its artist.
    EXPECT_EQ(f.Window->GetSelectedFiles(), QStringList{other});
    EXPECT_EQ(S(f.Combo("edtArtist")->currentText()), "Eyed Artist");
    EXPECT_EQ(vt::AudioMd5(S(song)), audio);
}

// A memo shows line breaks as "\n" only; a comment the user did not touch is
// written back with its own "\r\n" when another field is saved.
TEST(CorvaneWindow, UntouchedMemoKeepsItsLineBreaks) {
    TWindowFixture f;
    const QString song = f.Copy("id3v1-id3lib.mp3", "music/song.mp3");
    // The comment is written with a carriage return and line feed by the command-line tool,
    // outside the window, and checked on disk before the window opens.
    const vt::TCommandResult set = vt::RunCommand({vt::CliPath(), "set", S(song), "COMMENT=one\r\ntwo"});
    ASSERT_EQ(set.Exit, 0) << set.Stderr;
    ASSERT_EQ(S(OnDisk(song).Comment), "one\r\ntwo");
    f.Open(Q(f.Dir.File("music")));
    f.Select({song});
    // Only the title is edited; the memo shows the comment with "\n", so the check below fails if
    // the untouched comment is rewritten from the editor's text.
    f.Type("edtTitle", "Other Title");
    f.Click("btnSave");
    EXPECT_EQ(S(f.Window->StatusText()), "Saved tags to 1 files. Errors: 0");
    EXPECT_EQ(S(OnDisk(song).Title), "Other Title");
    EXPECT_EQ(S(OnDisk(song).Comment), "one\r\ntwo");
}

TEST(CorvaneWindow, ReadOnlyFileIsReportedInTheStatusAndTheErrorDialog) {
    TWindowFixture f;
    const QString one = f.Copy("id3v1-id3lib.mp3", "music/one.mp3");
    const QString two = f.Copy("id3v1-eyed3.mp3", "music/two.mp3");
    const QString locked = f.Copy("id3v1-id3lib.mp3", "music/locked.mp3");
    // Mode 0444 takes away the write permission, so this file's save fails while the other two
    // succeed.
    ASSERT_EQ(::chmod(S(locked).c_str(), 0444), 0);
    // The bytes before the save, compared afterwards to show the failed write left the file
    // unchanged.
    const QByteArray original = test::ReadAll(locked);
    f.Open(Q(f.Dir.File("music")));

    f.Select({one, two, locked});
    f.Type("edtAlbum", "Batch");
    f.Click("btnSave");
    // Three files were selected: two are written and the read-only one is counted as an error.
    EXPECT_EQ(S(f.Window->StatusText()), "Saved tags to 2 files. Errors: 1");
    EXPECT_EQ(S(OnDisk(one).Album), "Batch");
    EXPECT_EQ(S(OnDisk(two).Title), "Eyed Title");  // "<keep>" left the titles alone
    EXPECT_EQ(test::ReadAll(locked), original);

    // A failed save opens a modal dialog with one row per failed file: the path in column 0 and
    // the message in column 1.
    TFrmErrorReport* dialog = f.ErrorDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(S(dialog->windowTitle()), "Tag Writing Errors");
    auto* rows = dialog->findChild<QTreeWidget*>("lvErrors");
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->topLevelItemCount(), 1);
    EXPECT_EQ(S(rows->topLevelItem(0)->text(0)), S(locked));
    const QString message = rows->topLevelItem(0)->text(1);
    EXPECT_FALSE(message.isEmpty());
    QTest::mouseClick(dialog->findChild<QPushButton*>("btnCopy"), Qt::LeftButton);
    // Copy puts each row on the clipboard as path, a tab, the message and a carriage return with a
    // line feed.
    EXPECT_EQ(S(QGuiApplication::clipboard()->text()), S(locked + "\t" + message + "\r\n"));
    QTest::mouseClick(dialog->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return f.ErrorDialog() == nullptr; }));  // closed and freed

    // The next save retries only the failed file.
    ASSERT_EQ(::chmod(S(locked).c_str(), 0644), 0);
    f.Click("btnSave");
    // The status counts one file, so files one and two, already saved, are not written again; with
    // no error, no dialog opens.
    EXPECT_EQ(S(f.Window->StatusText()), "Saved tags to 1 files. Errors: 0");
    EXPECT_EQ(S(OnDisk(locked).Album), "Batch");
    EXPECT_EQ(f.ErrorDialog(), nullptr);
}

TEST(CorvaneWindow, RemoveTagsAsksThenClearsAndSaves) {
    TWindowFixture f;
    const QString song = f.Copy("id3v1-id3lib.mp3", "music/song.mp3");
    const QByteArray original = test::ReadAll(song);
    f.Open(Q(f.Dir.File("music")));

    // With nothing selected the button only informs the user and asks no question.
    f.Click("btnRemoveTag");
    EXPECT_EQ(f.Services->Messages,
              QStringList{"information: Please select one or more files whose tags you want to clear."});

    f.Select({song});
    f.Services->Messages.clear();
    // The scripted answer is set to No, so the confirmation is declined and the file's bytes must
    // stay as they were.
    f.Services->Answer = false;
    f.Click("btnRemoveTag");
    EXPECT_EQ(f.Services->Messages, QStringList{"confirm: Clear all editable tag fields for 1 file(s) and save?"});
    EXPECT_EQ(test::ReadAll(song), original);

    f.Services->Answer = true;
    f.Click("btnRemoveTag");
    // After Yes, the cleared file must equal the untagged fixture byte for byte.
    EXPECT_EQ(vt::ReadFileBytes(S(song)), vt::ReadFileBytes(vt::FixturePath("plain.mp3")));
    EXPECT_EQ(S(f.Window->StatusText()), "Tags cleared for 1 file(s) (in memory).");
    EXPECT_EQ(S(f.Combo("edtTitle")->currentText()), "");
    EXPECT_EQ(S(f.Child<QPlainTextEdit>("memComment")->toPlainText()), "");
    // Clearing is recorded as a step that Undo can take back.
    EXPECT_TRUE(f.Child<QToolButton>("btnUndo")->isEnabled());
}

// Thirty saves through the editors, undone with Ctrl+Z: each undo writes the
// file at once; the oldest of 31 snapshots fell out, so a 31st undo does nothing.
TEST(CorvaneWindow, ThirtyUndosWithCtrlZ) {
    TWindowFixture f;
    const QString song = f.Copy("id3v1-id3lib.mp3", "music/song.mp3");
    f.Open(Q(f.Dir.File("music")));
    f.Select({song});
    // No save has happened yet, so there is nothing to undo.
    EXPECT_FALSE(f.Child<QToolButton>("btnUndo")->isEnabled());
    // Thirty-one saves, titles T1 to T31; each save is one step of undo history.
    for (int i = 1; i <= 31; ++i) {
        f.Type("edtTitle", QStringLiteral("T%1").arg(i));
        f.Click("btnSave");
    }
    ASSERT_EQ(S(OnDisk(song).Title), "T31");

    // The keyboard shortcut reaches the window only once it is active, so the test waits for
    // activation before pressing Ctrl+Z.
    f.Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.Window.get()));
    f.List()->setFocus();
    // The first undo takes the title from T31 back to T30, both on disk and in the editor.
    QTest::keyClick(f.List(), Qt::Key_Z, Qt::ControlModifier);
    f.Settle();
    EXPECT_EQ(S(OnDisk(song).Title), "T30");
    EXPECT_EQ(S(f.Combo("edtTitle")->currentText()), "T30");
    EXPECT_EQ(S(f.Window->StatusText()), "Undo restored the tags of song.mp3.");
    // Twenty-nine more presses, thirty in all: after k undos the title is T(31 - k), so the
    // thirtieth leaves T1.
    for (int i = 2; i <= 30; ++i) {
        QTest::keyClick(f.List(), Qt::Key_Z, Qt::ControlModifier);
        f.Settle();
    }
    EXPECT_EQ(S(OnDisk(song).Title), "T1");
    EXPECT_EQ(S(f.Combo("edtTitle")->currentText()), "T1");
    // After thirty undos no step is left, so the button is disabled.
    EXPECT_FALSE(f.Child<QToolButton>("btnUndo")->isEnabled());

    // A thirty-first press must change nothing on disk and open no error dialog.
    QTest::keyClick(f.List(), Qt::Key_Z, Qt::ControlModifier);
    f.Settle();
    EXPECT_EQ(S(OnDisk(song).Title), "T1");
    EXPECT_EQ(f.ErrorDialog(), nullptr);
}

TEST(CorvaneWindow, CoverBoxLoadsAndClearsAPicture) {
    TWindowFixture f;
    const QString song = f.Copy("id3v1-id3lib.mp3", "music/song.mp3");
    f.Open(Q(f.Dir.File("music")));
    f.Select({song});
    TCoverBox* cover = f.Child<TCoverBox>("imgCover");

    // The scripted services hand back each picture as the chosen file; both a JPEG and a PNG are
    // accepted and each load counts as an undoable tag change.
    for (const char* picture : {"cover.jpg", "cover.png"}) {
        f.Services->CoverFile = Q(vt::FixturePath(picture));
        QTest::mouseClick(f.Child<QPushButton>("btnLoadCover"), Qt::LeftButton);
        EXPECT_TRUE(cover->HasPicture()) << picture;
        EXPECT_TRUE(f.Window->Controller().TagsChanged());
        EXPECT_TRUE(f.Child<QToolButton>("btnUndo")->isEnabled());
    }
    // Clearing empties the box and records the cover edit as Cleared.
    QTest::mouseClick(f.Child<QPushButton>("btnClearCover"), Qt::LeftButton);
    EXPECT_FALSE(cover->HasPicture());
    EXPECT_EQ(f.Window->Controller().CoverEdit().Kind, TCoverEdit::Cleared);

    // A file that is no picture is refused with a message; the box stays as it was.
    f.Services->CoverFile = song;
    // An audio file is offered as the picture; it is refused with exactly one message starting
    // with "error: ".
    QTest::mouseClick(f.Child<QPushButton>("btnLoadCover"), Qt::LeftButton);
    ASSERT_EQ(f.Services->Messages.size(), 1);
    EXPECT_TRUE(f.Services->Messages[0].startsWith("error: ")) << S(f.Services->Messages[0]);
    EXPECT_FALSE(cover->HasPicture());
}

TEST(CorvaneWindow, PlayAndAboutTellTheUser) {
    TWindowFixture f;
    const QString song = f.Copy("id3v1-id3lib.mp3", "music/song.mp3");
    f.Open(Q(f.Dir.File("music")));

    // Four clicks on the play button: with no selection, with the song selected, with opening set
    // to fail, and after the file was deleted. Only the second and third reach the opener, giving
    // two entries in Opened and three messages.
    f.Click("ToolButton3");
    f.Select({song});
    f.Click("ToolButton3");
    f.Services->OpenSucceeds = false;
    f.Click("ToolButton3");
    ASSERT_EQ(::remove(S(song).c_str()), 0);
    f.Click("ToolButton3");
    EXPECT_EQ(f.Services->Opened, (QStringList{song, song}));
    EXPECT_EQ(f.Services->Messages, (QStringList{"information: Please select an audio file first.",
                                                 "error: Unable to start playback for:\r\n" + song,
                                                 "error: File not found:\r\n" + song}));

    f.Services->Messages.clear();
    // The about button gives one information message that starts with the program name and
    // version, which also appear in the window title.
    f.Click("ToolButton2");
    ASSERT_EQ(f.Services->Messages.size(), 1);
    EXPECT_TRUE(f.Services->Messages[0].startsWith("information: Corvane\r\nVersion: 1.0\r\n"))
        << S(f.Services->Messages[0]);
    EXPECT_EQ(S(f.Window->windowTitle()), "Corvane 1.0");
}

TEST(CorvaneWindow, FolderTreeOffersNoArchiveFolders) {
    TWindowFixture f;
    const QString root = f.Folder("tree");
    // Two folders are named like archives, one with an upper-case ".RAR" ending, so the check
    // ignores case; "zipped" only contains "zip" and must still be offered.
    for (const char* name : {"tree/albums", "tree/backup.zip", "tree/old.RAR", "tree/zipped"}) f.Folder(name);
    f.Open(root);
    TFolderTree* tree = f.Child<TFolderTree>("tvFolders");
    ASSERT_TRUE(tree->IndexOf(root).isValid());
    // Expanding the root starts loading its children, which the wait below polls for.
    tree->expand(tree->IndexOf(root));
    QStringList shown;
    ASSERT_TRUE(test::ProcessEventsUntil([&] {
        const QModelIndex parent = tree->IndexOf(root);  // the folders load in the background
        shown.clear();
        for (int row = 0; row < tree->model()->rowCount(parent); ++row) {
            const QModelIndex folder = tree->model()->index(row, 0, parent);
            if (tree->IsOffered(folder)) shown.append(folder.data().toString());
        }
        shown.sort();
        return shown.size() >= 2;
    }));
    // The two archive-named folders are left out, leaving only "albums" and "zipped".
    EXPECT_EQ(shown, (QStringList{"albums", "zipped"}));

    // Choosing another folder in the tree lists that folder.
    const QString song = f.Copy("id3v1-id3lib.mp3", "tree/albums/song.mp3");
    tree->setCurrentIndex(tree->IndexOf(Q(f.Dir.File("tree/albums"))));
    f.WaitForScan();
    EXPECT_EQ(f.ListedPaths(), QStringList{song});
}

TEST(CorvaneWindow, SetIniRestoresTheLayoutAndFolderAndIsWrittenBackOnClose) {
    TWindowFixture f;
    const QString folder = f.Folder("music");
    f.Copy("id3v1-id3lib.mp3", "music/song.mp3");
    // A set.ini with a normal window state, geometry, folder, both side pane widths and nine
    // column widths W0 to W8 with distinct values, so each can be traced back.
    test::WriteText(f.SettingsFile, QStringLiteral("[Main]\nWindowState=0\nLeft=40\nTop=50\nWidth=1000\nHeight=640\n"
                                                   "Folder=%1\npnlLeftWidth=240\npnlRightWidth=300\n[Cols]\n"
                                                   "W0=100\nW1=101\nW2=102\nW3=103\nW4=104\nW5=105\nW6=106\nW7=107\nW8=108\n")
                                        .arg(folder)
                                        .toUtf8());
    // Opened with no folder given, so the listed folder comes from the Folder key.
    f.Open();
    EXPECT_FALSE(f.Window->isMaximized());
    EXPECT_EQ(f.Window->geometry(), QRect(40, 50, 1000, 640));
    EXPECT_EQ(S(f.Child<TFolderTree>("tvFolders")->SelectedFolder()), S(folder));
    EXPECT_EQ(f.ListedPaths().size(), 1);
    EXPECT_EQ(f.List()->ColumnWidths(), (QList<int>{100, 101, 102, 103, 104, 105, 106, 107, 108}));
    // The splitter has three panes: index 0 is the left pane and index 2 the right one, while the
    // middle pane takes the remaining width.
    const QList<int> panes = f.Child<QSplitter>("splMain")->sizes();
    EXPECT_EQ(panes[0], 240);
    EXPECT_EQ(panes[2], 300);

    // Moves and resizes the window and widens one column, so closing has new values to write.
    f.Window->setGeometry(60, 70, 1100, 700);
    f.List()->setColumnWidth(fcTitle, 150);
    f.Close();
    TSettings saved = LoadSettings(f.SettingsFile);
    EXPECT_EQ(saved.WindowState, wsNormal);
    EXPECT_EQ(saved.Left, 60);
    EXPECT_EQ(saved.Top, 70);
    EXPECT_EQ(saved.Width, 1100);
    EXPECT_EQ(saved.Height, 700);
    EXPECT_EQ(S(saved.Folder), S(folder));
    // The widened Title column is written as 150; the Track column was not touched and keeps the
    // 108 read from W8.
    EXPECT_EQ(saved.ColumnWidths[fcTitle], 150);
    EXPECT_EQ(saved.ColumnWidths[fcTrack], 108);
    EXPECT_EQ(saved.LeftPaneWidth, 240);
    EXPECT_EQ(saved.RightPaneWidth, 300);

    // Closed maximised: the state is written, the last normal position is kept.
    f.Open();
    f.Window->showMaximized();
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return f.Window->isMaximized(); }));
    f.Close();
    saved = LoadSettings(f.SettingsFile);
    // The maximised state is written, while Left and Width keep the last normal geometry, 60 and
    // 1100, instead of the maximised size.
    EXPECT_EQ(saved.WindowState, wsMaximized);
    EXPECT_EQ(saved.Left, 60);
    EXPECT_EQ(saved.Width, 1100);
}

// Sets an environment variable for the life of the object.
class TScopedEnv {
public:
    // Keeps the previous value before setting the new one; qgetenv returns a null array for an
    // unset variable, which lets the destructor tell unset apart from set.
    TScopedEnv(const char* name, const QString& value) : FName(name), FSaved(qgetenv(name)) {
        qputenv(name, value.toLocal8Bit());
    }
    // Puts back what was there: unsets a variable that did not exist and otherwise restores its
    // saved value.
    ~TScopedEnv() {
        if (FSaved.isNull()) qunsetenv(FName);
        else qputenv(FName, FSaved);
    }

private:
    // Only the pointer is stored, so the name must outlive the object, as the string literals
    // passed here do.
    const char* FName;
    // Null when the variable was unset at construction.
    QByteArray FSaved;
};

// No set.ini in the configuration folder: the window opens maximised on the
// user's Music folder and sets the column widths from their shares of the
// list's width; closing writes every key into Corvane/set.ini there.
TEST(CorvaneWindow, FirstRunOpensMaximisedOnTheMusicFolderAndWritesEveryKey) {
    TWindowFixture f;
    const QString config = f.Folder("xdg");
    const QString song = f.Copy("id3v1-id3lib.mp3", "My Music/song.mp3");
    // The configuration folder's user-dirs.dirs names "My Music" as the music folder; the
    // environment variable set next points there and must be in place before the window opens.
    test::WriteText(config + "/user-dirs.dirs", QByteArray("XDG_MUSIC_DIR=\"") + f.Dir.File("My Music").c_str() + "\"\n");
    TScopedEnv xdg("XDG_CONFIG_HOME", config);
    f.SettingsFile.clear();  // the program's own location
    f.Open();
    EXPECT_TRUE(f.Window->isMaximized());
    EXPECT_EQ(f.ListedPaths(), QStringList{song});
    const QList<int> panes = f.Child<QSplitter>("splMain")->sizes();
    EXPECT_EQ(panes[0], 275);  // the side panes' design widths
    EXPECT_EQ(panes[2], 275);
    // The expected widths come from the list viewport's width after the window has been maximised.
    const auto expected = DefaultColumnWidths(f.List()->viewport()->width());
    EXPECT_EQ(f.List()->ColumnWidths(), QList<int>(expected.begin(), expected.end()));
    f.Close();
    // With no settings file given, closing writes set.ini into a Corvane folder under the
    // configuration folder.
    const QString text = QString::fromUtf8(test::ReadAll(config + "/Corvane/set.ini"));
    // Only the keys' presence is checked; for the widths any value after the "=" is accepted, and
    // WindowState=2 is the maximised state.
    for (const QString& key : {QStringLiteral("WindowState=2"), "Folder=" + Q(f.Dir.File("My Music")),
                               QStringLiteral("W0="), QStringLiteral("W8="), QStringLiteral("pnlLeftWidth="),
                               QStringLiteral("pnlRightWidth=")})
        EXPECT_TRUE(text.contains(key)) << S(key) << "\n" << S(text);
}

TEST(CorvaneWindow, ClosingWhileAScanRunsNeitherHangsNorCrashes) {
    TWindowFixture f;
    const QString root = f.Folder("many");
    // Three hundred files with the ".mp3" ending, enough to keep the slow scan busy.
    for (int i = 0; i < 300; ++i) test::WriteText(root + QStringLiteral("/f%1.mp3").arg(i));
    // Options are built by hand instead of through the fixture, so the slowed tag service can be
    // passed in.
    TMainWindowOptions options;
    options.SettingsFile = f.SettingsFile;
    options.StartFolder = root;
    options.Services = std::make_unique<TScriptedServices>();
    // Reading takes a while, so the scan is still running when the window closes.
    struct TSlowService : TTagService {
        // Two milliseconds per file makes the 300 reads take at least 600 ms, longer than it takes
        // to reach the close below.
        bool LoadTag(const QString& fileName, TAudioTag& tag, QString* error) const override {
            QThread::msleep(2);
            return TTagService::LoadTag(fileName, tag, error);
        }
    };
    options.TagService = std::make_unique<TSlowService>();
    auto window = std::make_unique<TFrmMain>(std::move(options));
    window->show();
    // Waits for the first rows, then requires the scan to be still running, so the close really
    // happens mid-scan.
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return window->Controller().Model()->rowCount() > 0; }));
    ASSERT_TRUE(window->Controller().IsScanning());
    window->close();
    // The window is destroyed right after closing, while the scan could still be sending results.
    window.reset();
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();  // hand-offs already queued go nowhere
    // The settings file is still written even though the scan was interrupted.
    EXPECT_TRUE(QFileInfo::exists(f.SettingsFile));
}

// Closing with unsaved edits asks to save, discard or cancel; so does leaving
// the folder. Cancel keeps everything as it was.
TEST(CorvaneWindow, LeavingUnsavedEditsAsksToSaveDiscardOrCancel) {
    TWindowFixture f;
    const QString song = f.Copy("id3v1-id3lib.mp3", "music/song.mp3");
    const QString other = f.Copy("id3v1-eyed3.mp3", "elsewhere/other.mp3");
    f.Open(Q(f.Dir.File("music")));
    f.Select({song});
    f.Type("edtTitle", "Typed");

    // Cancel refuses the close: close() returns false, the window stays visible, and exactly one
    // question was asked.
    f.Services->SaveAnswer = TSaveChoice::Cancel;
    EXPECT_FALSE(f.Window->close());
    EXPECT_TRUE(f.Window->isVisible());
    ASSERT_EQ(f.Services->Messages.size(), 1);
    EXPECT_EQ(S(f.Services->Messages[0]), "ask: Save the unsaved tag edits of 1 file(s) before closing?");

    // Another folder: asked too; Cancel stays on this folder with the text typed.
    TFolderTree* tree = f.Child<TFolderTree>("tvFolders");
    // Choosing another folder asks the same way; with Cancel the list, the tree's selection and
    // the typed text all stay as they were.
    tree->setCurrentIndex(tree->IndexOf(Q(f.Dir.File("elsewhere"))));
    QCoreApplication::processEvents();
    EXPECT_EQ(f.ListedPaths(), QStringList{song});
    EXPECT_EQ(S(tree->SelectedFolder()), f.Dir.File("music"));
    EXPECT_EQ(S(f.Combo("edtTitle")->currentText()), "Typed");

    // Save: written, then the other folder is listed.
    f.Services->SaveAnswer = TSaveChoice::Save;
    tree->setCurrentIndex(tree->IndexOf(Q(f.Dir.File("elsewhere"))));
    f.WaitForScan();
    EXPECT_EQ(S(OnDisk(song).Title), "Typed");
    EXPECT_EQ(f.ListedPaths(), QStringList{other});

    // Discard: the window closes and the file keeps its tags.
    f.Select({other});
    f.Type("edtTitle", "Dropped");
    // Discard lets the window close without writing, so the file keeps its fixture title.
    f.Services->SaveAnswer = TSaveChoice::Discard;
    EXPECT_TRUE(f.Window->close());
    EXPECT_EQ(S(OnDisk(other).Title), "Eyed Title");
}

// A filter that hides the edited row: the editors empty themselves (they never
// show a file that is gone), the typed text is kept as that file's unsaved
// edit, its row is marked and the status bar counts it.
TEST(CorvaneWindow, EditorsFollowTheListAndKeepTypedTextAsUnsavedEdits) {
    TWindowFixture f;
    const QString song = f.Copy("id3v1-id3lib.mp3", "music/song.mp3");
    const QString other = f.Copy("id3v1-eyed3.mp3", "music/other.mp3");
    f.Open(Q(f.Dir.File("music")));
    f.Select({song});
    f.Type("edtTitle", "Typed");
    // The filter hides the edited song; the editors empty themselves and the label counts one file
    // with unsaved edits.
    QTest::keyClicks(f.Child<QLineEdit>("edtFilter"), "other");
    QCoreApplication::processEvents();
    EXPECT_EQ(f.ListedPaths(), QStringList{other});
    EXPECT_EQ(S(f.Combo("edtTitle")->currentText()), "");
    EXPECT_EQ(S(f.Child<QLabel>("lblPending")->text()), "Unsaved edits: 1 file(s)");

    f.Child<QLineEdit>("edtFilter")->clear();
    QCoreApplication::processEvents();
    const TFileListModel* model = f.Window->Controller().Model();
    const QModelIndex row = model->index(model->FindRow(song), 0);
    // Back in the list, the song's row is marked pending and its Title column shows the typed text
    // before any save.
    EXPECT_EQ(model->data(row, TFileListModel::kStateRole).toInt(), TFileListModel::rsPending);
    EXPECT_EQ(S(model->data(model->index(row.row(), fcTitle)).toString()), "Typed");
    // Selecting the song again puts its unsaved text back in the editor; saving writes it and
    // empties the label.
    f.Select({song});
    EXPECT_EQ(S(f.Combo("edtTitle")->currentText()), "Typed");
    f.Click("btnSave");
    EXPECT_EQ(S(OnDisk(song).Title), "Typed");
    EXPECT_EQ(S(f.Child<QLabel>("lblPending")->text()), "");
}

// A Year that is no year is refused with a message; nothing is written and
// the row stays selected until the user corrects it.
TEST(CorvaneWindow, InvalidNumbersAreRefusedInTheEditor) {
    TWindowFixture f;
    const QString song = f.Copy("id3v1-id3lib.mp3", "music/song.mp3");
    const QString other = f.Copy("id3v1-eyed3.mp3", "music/other.mp3");
    const QByteArray original = test::ReadAll(song);
    f.Open(Q(f.Dir.File("music")));
    f.Select({song});
    // The typed year has the letter O in place of a zero; the tool tip reports the problem as soon
    // as it is typed, before any save.
    f.Type("edtYear", "20O1");
    EXPECT_EQ(S(f.Combo("edtYear")->toolTip()), "The year must be a four-digit year, such as 1999.");  // marked at once
    // Save is refused with one error message and the file's bytes stay unchanged.
    f.Click("btnSave");
    ASSERT_EQ(f.Services->Messages.size(), 1);
    EXPECT_EQ(S(f.Services->Messages[0]),
              "error: The year must be a four-digit year, such as 1999.\r\nNothing was saved.");
    EXPECT_EQ(test::ReadAll(song), original);

    TFileListView* list = f.List();
    const QRect otherRow = list->visualRect(list->model()->index(f.Window->Controller().Model()->FindRow(other), 0));
    // Clicking another row is refused too: the selection stays on the song and the invalid text is
    // kept for correction.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, otherRow.center());
    EXPECT_EQ(f.Window->GetSelectedFiles(), QStringList{song});
    EXPECT_EQ(S(f.Combo("edtYear")->currentText()), "20O1");
    EXPECT_EQ(test::ReadAll(song), original);
}

// Keyboard: Ctrl+S saves, F5 reads the folder again, Ctrl+O opens a folder,
// Ctrl+A selects every row; the tool tips name the shortcuts. A folder can be
// typed too.
TEST(CorvaneWindow, ShortcutsAndTypedFolder) {
    TWindowFixture f;
    const QString one = f.Copy("id3v1-id3lib.mp3", "music/one.mp3");
    const QString two = f.Copy("id3v1-eyed3.mp3", "music/two.mp3");
    const QString elsewhere = f.Copy("plain.mp3", "other folder/three.mp3");
    f.Open(Q(f.Dir.File("music")));
    // Shortcuts reach the window only while it is active, so the test waits for activation.
    f.Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.Window.get()));
    EXPECT_EQ(S(f.Child<QToolButton>("btnSave")->toolTip()), "Save Tags (Ctrl+S)");
    EXPECT_EQ(S(f.Child<QToolButton>("btnRescan")->toolTip()), "Rescan (F5)");
    EXPECT_EQ(S(f.Child<QToolButton>("btnUndo")->toolTip()), "Undo (Ctrl+Z)");

    f.List()->setFocus();
    // Ctrl+A selects the two listed files; the file in "other folder" is not listed and so not
    // selected.
    QTest::keyClick(f.List(), Qt::Key_A, Qt::ControlModifier);
    QStringList selected = f.Window->GetSelectedFiles();
    selected.sort();
    EXPECT_EQ(selected, (QStringList{one, two}));

    f.Select({one});
    f.Type("edtTitle", "Saved With Keys");
    // Ctrl+S is sent to the title editor, so the shortcut saves while an editor has the focus.
    QTest::keyClick(f.Combo("edtTitle")->lineEdit(), Qt::Key_S, Qt::ControlModifier);
    f.Settle();
    EXPECT_EQ(S(OnDisk(one).Title), "Saved With Keys");

    // A file added after the scan appears only once F5 reads the folder again.
    const QString added = f.Copy("plain.mp3", "music/added.mp3");
    QTest::keyClick(f.List(), Qt::Key_F5);
    f.WaitForScan();
    EXPECT_EQ(f.ListedPaths().size(), 3);
    EXPECT_TRUE(f.ListedPaths().contains(added));

    // The scripted services return "other folder" as the folder chosen after Ctrl+O.
    f.Services->Folder = Q(f.Dir.File("other folder"));
    QTest::keyClick(f.List(), Qt::Key_O, Qt::ControlModifier);
    f.WaitForScan();
    EXPECT_EQ(f.ListedPaths(), QStringList{elsewhere});

    // The folder box shows the listed folder; typing another path and pressing Return lists it and
    // selects it in the tree.
    QLineEdit* folder = f.Child<QLineEdit>("edtFolder");
    EXPECT_EQ(S(folder->text()), f.Dir.File("other folder"));
    folder->selectAll();
    QTest::keyClicks(folder, Q(f.Dir.File("music")));
    QTest::keyClick(folder, Qt::Key_Return);
    f.WaitForScan();
    EXPECT_EQ(f.ListedPaths().size(), 3);
    EXPECT_EQ(S(f.Child<TFolderTree>("tvFolders")->SelectedFolder()), f.Dir.File("music"));

    // A path that does not exist ends in an error message naming it.
    folder->selectAll();
    QTest::keyClicks(folder, "/no/such/folder");
    QTest::keyClick(folder, Qt::Key_Return);
    ASSERT_FALSE(f.Services->Messages.isEmpty());
    EXPECT_EQ(S(f.Services->Messages.last()), "error: There is no folder \"/no/such/folder\".");
}

// At 1024 pixels every tool button is shown with its whole caption.
TEST(CorvaneWindow, ToolBarCaptionsStayReadableAt1024Pixels) {
    TWindowFixture f;
    f.Open(f.Folder("music"));
    f.Window->showNormal();
    f.Window->resize(1024, 700);
    QCoreApplication::processEvents();
    const QList<QToolButton*> buttons = f.Child<QToolBar>("tbMain")->findChildren<QToolButton*>();
    int checked = 0;
    for (QToolButton* button : buttons) {
        // Each captioned button keeps its full caption in a "caption" property; its shown text may
        // break the caption over lines with "\n", which joined by spaces must give the caption
        // back.
        const QString caption = button->property("caption").toString();
        if (caption.isEmpty()) continue;  // the tool bar's own buttons
        ++checked;
        EXPECT_TRUE(button->isVisible()) << S(caption);
        const QString shown = button->text();
        EXPECT_EQ(S(QString(shown).replace(u'\n', u' ')), S(caption));
        for (const QString& line : shown.split(u'\n'))
            EXPECT_LE(button->fontMetrics().horizontalAdvance(line), button->width()) << S(line);
        EXPECT_LE(button->geometry().right(), f.Window->width()) << S(caption);
    }
    // Fifteen buttons carry a caption, so the loop must have checked that many.
    EXPECT_EQ(checked, 15);
}

// The tree opens at the user's home with the music folder expanded; the rest
// of the file system stays in it.
TEST(CorvaneWindow, FolderTreeStartsAtHomeWithTheMusicFolderExpanded) {
    TWindowFixture f;
    const QString home = f.Folder("home");
    const QString music = f.Folder("home/Music");
    f.Folder("home/Music/Albums");
    // HOME and the configuration folder are pointed at the test folders before the window opens,
    // so the tree starts at that home and expands the music folder named in user-dirs.dirs.
    TScopedEnv homeEnv("HOME", home);
    TScopedEnv xdg("XDG_CONFIG_HOME", f.Folder("xdg"));
    test::WriteText(Q(f.Dir.File("xdg/user-dirs.dirs")), QByteArray("XDG_MUSIC_DIR=\"") + music.toUtf8() + "\"\n");
    f.Open(music);
    TFolderTree* tree = f.Child<TFolderTree>("tvFolders");
    EXPECT_TRUE(tree->isExpanded(tree->IndexOf(home)));
    EXPECT_TRUE(tree->isExpanded(tree->IndexOf(music)));
    // The file system's root and /tmp are still reachable in the tree.
    EXPECT_TRUE(tree->IndexOf(QStringLiteral("/")).isValid());
    EXPECT_TRUE(tree->IndexOf(QStringLiteral("/tmp")).isValid());
}

// Saving runs beside the window: a progress bar and a Cancel button show
// while files are written, and the editors wait until it is done.
TEST(CorvaneWindow, SaveShowsProgressAndCanBeCancelled) {
    TWindowFixture f;
    QStringList files;
    // Sixty copies, enough that the slowed saves are still running when the test looks.
    for (int i = 0; i < 60; ++i) files.append(f.Copy("id3v1-id3lib.mp3", "music/s" + std::to_string(i) + ".mp3"));
    struct TSlowSaves : TTagService {  // the files are written while the test watches
        // Twenty milliseconds per file makes saving all sixty take at least 1.2 seconds.
        TSaveResult SaveTag(const TAudioTag& tag, bool keepImage) const override {
            QThread::msleep(20);
            return TTagService::SaveTag(tag, keepImage);
        }
    };
    f.TagService = std::make_unique<TSlowSaves>();
    f.Open(Q(f.Dir.File("music")));
    f.Select(files);
    f.Type("edtAlbum", "Batch");
    // The button is clicked directly, and the checks below run while the save is still in
    // progress.
    QTest::mouseClick(f.Child<QToolButton>("btnSave"), Qt::LeftButton);
    EXPECT_TRUE(f.Window->Controller().IsSaving());
    EXPECT_TRUE(f.Child<QProgressBar>("pbSave")->isVisible());
    EXPECT_TRUE(f.Child<QPushButton>("btnCancelSave")->isVisible());
    // The editors' pane is disabled while the save runs.
    EXPECT_FALSE(f.Child<QWidget>("pnlRight")->isEnabled());
    QTest::mouseClick(f.Child<QPushButton>("btnCancelSave"), Qt::LeftButton);
    f.Settle();
    EXPECT_FALSE(f.Child<QProgressBar>("pbSave")->isVisible());
    EXPECT_TRUE(f.Child<QWidget>("pnlRight")->isEnabled());
    EXPECT_TRUE(f.Window->StatusText().contains("Cancelled")) << S(f.Window->StatusText());
    // Counts the files that got the new album; after Cancel it is fewer than sixty, and every file
    // not written stays pending, for example 12 written leaves 48 pending.
    int written = 0;
    for (const QString& file : files) written += OnDisk(file).Album == "Batch";
    EXPECT_LT(written, 60);
    EXPECT_EQ(f.Window->Controller().PendingCount(), 60 - written);
}

// Undo names the file it wrote, and asks before writing a file of a folder
// the user has left.
TEST(CorvaneWindow, UndoAsksBeforeWritingAFolderLeftBehind) {
    TWindowFixture f;
    const QString song = f.Copy("id3v1-id3lib.mp3", "music/song.mp3");
    f.Copy("plain.mp3", "other/other.mp3");
    f.Open(Q(f.Dir.File("music")));
    f.Select({song});
    f.Type("edtTitle", "Changed");
    f.Click("btnSave");
    ASSERT_EQ(S(OnDisk(song).Title), "Changed");

    TFolderTree* tree = f.Child<TFolderTree>("tvFolders");
    // Leaves the song's folder for another one, so undoing would write a file that is no longer
    // listed.
    tree->setCurrentIndex(tree->IndexOf(Q(f.Dir.File("other"))));
    f.WaitForScan();
    f.Services->Messages.clear();
    // The answer is No: the title stays "Changed" on disk and the undo step is kept.
    f.Services->Answer = false;
    f.Click("btnUndo");
    ASSERT_EQ(f.Services->Messages.size(), 1);
    EXPECT_EQ(S(f.Services->Messages[0]),
              S("confirm: Undo would write 1 file(s) outside the listed folder:\r\n" + song + "\r\nWrite them?"));
    EXPECT_EQ(S(OnDisk(song).Title), "Changed");
    EXPECT_TRUE(f.Child<QToolButton>("btnUndo")->isEnabled());  // still there to undo

    // With Yes, undo writes the song's fixture title back and the status names the file.
    f.Services->Answer = true;
    f.Click("btnUndo");
    EXPECT_EQ(S(OnDisk(song).Title), "Fixture Title");
    EXPECT_EQ(S(f.Window->StatusText()), "Undo restored the tags of song.mp3.");
}

}  // namespace
}  // namespace corvane
