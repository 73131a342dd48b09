// Quick-action presets through the real window and its three dialogs: the
// defaults, editing, renaming and deleting presets, and a preset applied to
// several files with one undo snapshot and a save.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QMenu>

#include "app/ui/ActionEditDialog.h"
#include "app/ui/PresetActionsEditor.h"
#include "app/ui/PresetEditor.h"
#include "tests/app/DialogTestSupport.h"
#include "tests/app/WindowTestSupport.h"

namespace corvane {
namespace {

using test::DialogButton;
using test::OnDisk;
using test::Q;
using test::S;
using test::TWindowFixture;
using test::WhenShown;
namespace vt = velmora::test;

QStringList Texts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts.append(list->item(i)->text());
    return texts;
}

// The presets of the tool button's menu, and the one shown as the default.
QStringList MenuPresets(TWindowFixture& f, QString* defaultName = nullptr) {
    QStringList names;
    for (QAction* action : f.Child<QToolButton>("btnQuickActions")->menu()->actions()) {
        if (action->isSeparator()) break;
        names.append(action->data().toString());
        if (defaultName && action->font().bold()) *defaultName = action->data().toString();
    }
    return names;
}

QAction* MenuItem(TWindowFixture& f, const QString& caption) {
    for (QAction* action : f.Child<QToolButton>("btnQuickActions")->menu()->actions())
        if (action->text() == caption) return action;
    ADD_FAILURE() << S(caption);
    return nullptr;
}

void Click(QWidget* dialog, const char* button) {
    QPushButton* b = dialog->findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    QTest::mouseClick(b, Qt::LeftButton);
}

// One action through "Edit Action": kind and target chosen by caption.
void ScriptAction(const char* kind, const char* target, const QString& search = {}, const QString& replace = {}) {
    // WhenShown only registers this handler, so ScriptAction must be called before the click that
    // opens "Edit Action". The lambda captures by value because it runs after ScriptAction has
    // returned and its parameters are gone. If a caption is not in a combo box, findText gives -1
    // and setCurrentIndex(-1) leaves that box with no selection.
    WhenShown<TFrmEditAction>([=](TFrmEditAction* dialog) {
        auto* kinds = dialog->findChild<QComboBox*>("cbKind");
        EXPECT_FALSE(kinds->isEditable());
        kinds->setCurrentIndex(kinds->findText(QString::fromLatin1(kind)));
        auto* targets = dialog->findChild<QComboBox*>("cbTarget");
        targets->setCurrentIndex(targets->findText(QString::fromLatin1(target)));
        // What shows follows the kind at once.
        const bool replacing = kinds->currentText() == QStringLiteral("Replace text");
        EXPECT_EQ(dialog->findChild<QLineEdit*>("edtSearch")->isVisibleTo(dialog), replacing);
        EXPECT_EQ(dialog->findChild<QComboBox*>("cbSource")->isVisibleTo(dialog),
                  kinds->currentText() == QStringLiteral("Copy field"));
        // Search and replace are filled in even when the kind hides them. For kinds other than
        // "Replace text" they default to empty strings.
        dialog->findChild<QLineEdit*>("edtSearch")->setText(search);
        dialog->findChild<QLineEdit*>("edtReplace")->setText(replace);
        QTest::mouseClick(DialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
}

// Three fixture files are copied into one folder. Only "one" and "two" are selected later, so
// "other" checks that unselected files are left byte for byte.
TEST(CorvanePresetWindow, DefaultsEditorAndAPresetAppliedToSeveralFiles) {
    TWindowFixture f;
    const QString one = f.Copy("id3v24-mutagen.mp3", "music/one.mp3");
    const QString two = f.Copy("id3v23-id3lib.mp3", "music/two.mp3");
    const QString other = f.Copy("id3v1-id3lib.mp3", "music/other.mp3");
    f.Open(Q(f.Dir.File("music")));
    const QString presetsFile = Q(f.Dir.File("config/QuickActionPresets.json"));

    // First start: the three defaults, written at once, the first the default.
    const QStringList defaults = {"Quick Clean", "Title Case (Title/Artist/Album)", "Scene Cleanup (_ . to space)"};
    QString shownDefault;
    EXPECT_EQ(MenuPresets(f, &shownDefault), defaults);
    EXPECT_EQ(S(shownDefault), "Quick Clean");
    // The presets file must start with a UTF-8 byte order mark, then JSON whose first key is
    // lastPreset.
    EXPECT_TRUE(test::ReadAll(presetsFile).startsWith("\xEF\xBB\xBF{\"lastPreset\":\"Quick Clean\""));

    bool editorRan = false;
    WhenShown<TFrmPresetEditor>([&](TFrmPresetEditor* editor) {
        auto* list = editor->findChild<QListWidget*>("lbPresets");
        auto* isDefault = editor->findChild<QCheckBox*>("chkDefault");
        EXPECT_EQ(Texts(list), defaults);
        EXPECT_EQ(list->currentRow(), 0);
        EXPECT_TRUE(isDefault->isChecked());
        // Another preset becomes the default; unchecking is refused.
        list->setCurrentRow(1);
        EXPECT_FALSE(isDefault->isChecked());
        QTest::mouseClick(isDefault, Qt::LeftButton);
        EXPECT_TRUE(isDefault->isChecked());
        QTest::mouseClick(isDefault, Qt::LeftButton);
        EXPECT_TRUE(isDefault->isChecked());
        EXPECT_TRUE(test::ReadAll(presetsFile).contains("\"lastPreset\":\"Title Case (Title/Artist/Album)\""));

        // A new preset of three actions, one of them deleted again, reordered.
        WhenShown<TFrmPresetActionsEditor>([&](TFrmPresetActionsEditor* actions) {
            auto* name = actions->findChild<QLineEdit*>("edtName");
            EXPECT_EQ(S(name->text()), "New Preset");
            // The surrounding spaces are expected to be trimmed, since the list later shows plain
            // "Fix Files".
            name->setText(QStringLiteral("  Fix Files  "));
            auto* lb = actions->findChild<QListWidget*>("lb");
            // Each ScriptAction is queued right before the btnAdd click that opens the action
            // dialog it fills in.
            ScriptAction("Upper case", "Album");
            Click(actions, "btnAdd");
            ScriptAction("Replace text", "Title", QStringLiteral("t"), QStringLiteral("T"));
            Click(actions, "btnAdd");
            // An empty search is refused and ends the action dialog as cancelled.
            ScriptAction("Replace text", "Album", QStringLiteral("  "));
            Click(actions, "btnAdd");
            ScriptAction("Copy field", "Comment");
            Click(actions, "btnAdd");
            // The list entries are formatted as "kind -> target", with the search and replace pair
            // or the source added. A Copy field action shows Title as its source, since none was
            // chosen.
            EXPECT_EQ(Texts(lb), (QStringList{"Upper case -> Album", "Replace text -> Title (\"t\" => \"T\")",
                                              "Copy field -> Comment (from Title)"}));
            // After an add, the new action is the current row.
            EXPECT_EQ(lb->currentRow(), 2);
            // This gives the "Delete selected action?" confirmation. The count drops afterwards,
            // so the confirmation was answered yes.
            Click(actions, "btnDelete");
            EXPECT_EQ(lb->count(), 2);
            // Deleting the last row moves the selection to the new last row.
            EXPECT_EQ(lb->currentRow(), 1);
            Click(actions, "btnMoveUp");
            EXPECT_EQ(lb->currentRow(), 0);
            Click(actions, "btnMoveUp");  // already first
            EXPECT_EQ(Texts(lb), (QStringList{"Replace text -> Title (\"t\" => \"T\")", "Upper case -> Album"}));
            QTest::mouseClick(DialogButton(actions, QDialogButtonBox::Ok), Qt::LeftButton);
        });
        Click(editor, "btnAdd");
        EXPECT_EQ(Texts(list), defaults + QStringList{"Fix Files"});
        EXPECT_EQ(S(list->currentItem()->text()), "Fix Files");

        // A name that is taken, whatever the case of its letters: nothing added.
        WhenShown<TFrmPresetActionsEditor>([&](TFrmPresetActionsEditor* actions) {
            // The name differs from "Quick Clean" only in letter case and is still rejected,
            // giving the "already exists" warning. The preset count stays at four.
            actions->findChild<QLineEdit*>("edtName")->setText(QStringLiteral("quick CLEAN"));
            QTest::mouseClick(DialogButton(actions, QDialogButtonBox::Ok), Qt::LeftButton);
        });
        Click(editor, "btnAdd");
        EXPECT_EQ(list->count(), 4);

        // Renaming the default keeps it the default.
        list->setCurrentRow(1);
        WhenShown<TFrmPresetActionsEditor>([&](TFrmPresetActionsEditor* actions) {
            // The Title Case default opens with its three actions.
            EXPECT_EQ(actions->findChild<QListWidget*>("lb")->count(), 3);
            actions->findChild<QLineEdit*>("edtName")->setText(QStringLiteral("Titles"));
            QTest::mouseClick(DialogButton(actions, QDialogButtonBox::Ok), Qt::LeftButton);
        });
        Click(editor, "btnEdit");
        EXPECT_EQ(S(list->currentItem()->text()), "Titles");
        EXPECT_TRUE(isDefault->isChecked());
        // An empty name: a warning, and the edit ends without a result.
        WhenShown<TFrmPresetActionsEditor>([&](TFrmPresetActionsEditor* actions) {
            actions->findChild<QLineEdit*>("edtName")->setText(QStringLiteral("   "));
            QTest::mouseClick(DialogButton(actions, QDialogButtonBox::Ok), Qt::LeftButton);
        });
        Click(editor, "btnEdit");
        EXPECT_EQ(S(list->currentItem()->text()), "Titles");

        // Deleting row 0 gives the "Delete preset \"Quick Clean\"?" confirmation. The rows below
        // it move up.
        list->setCurrentRow(0);
        Click(editor, "btnDelete");
        EXPECT_EQ(Texts(list), (QStringList{"Titles", "Scene Cleanup (_ . to space)", "Fix Files"}));
        editorRan = true;
        Click(editor, "btnClose");
    });
    MenuItem(f, QStringLiteral("Preset Editor..."))->trigger();
    // Fatal here because, if the editor never showed, none of the expectations inside its handler
    // ran.
    ASSERT_TRUE(editorRan);
    EXPECT_EQ(f.Services->Messages,
              (QStringList{"warning: Search text cannot be empty for \"Replace text\".",
                           "confirm: Delete selected action?", "warning: A preset with this name already exists.",
                           "warning: Preset name cannot be empty.", "confirm: Delete preset \"Quick Clean\"?"}));
    // The menu reflects the deletion and rename once the editor closes, and the renamed preset is
    // still the bold one.
    EXPECT_EQ(MenuPresets(f, &shownDefault), (QStringList{"Titles", "Scene Cleanup (_ . to space)", "Fix Files"}));
    EXPECT_EQ(S(shownDefault), "Titles");
    // The actions are saved in their reordered sequence. Each saved action carries every field:
    // UpperCase keeps a Title source and empty search and replace.
    EXPECT_TRUE(test::ReadAll(presetsFile).contains(
        "{\"name\":\"Fix Files\",\"actions\":[{\"kind\":\"ReplaceText\",\"target\":\"Title\",\"source\":\"Title\","
        "\"search\":\"t\",\"replace\":\"T\"},{\"kind\":\"UpperCase\",\"target\":\"Album\",\"source\":\"Title\","
        "\"search\":\"\",\"replace\":\"\"}]}"));

    // Two files get their titles and albums changed by the preset.
    const std::string audioOne = vt::AudioMd5(S(one));
    const std::string audioTwo = vt::AudioMd5(S(two));
    const vt::TPeerTags peerBefore = vt::PeerTags(S(one));
    const std::vector<uint8_t> otherBytes = vt::ReadFileBytes(S(other));
    f.Select({one, two});
    const TAudioTag before = OnDisk(two);
    const int undoBefore = f.Window->Controller().UndoCount();
    MenuItem(f, QStringLiteral("Fix Files"))->trigger();
    f.Settle();
    // Two files changed, yet there is exactly one more undo step. A pending count of zero shows
    // the changes were saved.
    EXPECT_EQ(f.Window->Controller().UndoCount(), undoBefore + 1);
    EXPECT_EQ(f.Window->Controller().PendingCount(), 0);
    const vt::TPeerTags peerOne = vt::PeerTags(S(one));
    const vt::TPeerTags peerTwo = vt::PeerTags(S(two));
    // The replace runs before the upper case. Only the title gets lowercase "t" turned into "T",
    // and only the album is upper-cased in full.
    EXPECT_EQ(peerOne.Get("id3v2.TIT2"), "T\xc3\xadTle v2.4");  // "í" is no letter a to z
    EXPECT_EQ(peerOne.Get("id3v2.TALB"), "MUTAGEN ALBUM 2.4");
    EXPECT_EQ(peerTwo.Get("id3v2.TIT2"), "Id3lib TiTle");
    EXPECT_EQ(peerTwo.Get("id3v2.TALB"), "ID3LIB ALBUM");
    EXPECT_EQ(vt::AudioMd5(S(one)), audioOne);
    EXPECT_EQ(vt::AudioMd5(S(two)), audioTwo);
    // What the preset did not touch reads back the same in the peer.
    for (const auto& [key, value] : peerBefore.Entries) {
        // Keys are matched by prefix (rfind with position 0). This skips the two changed frames
        // and the info entries; every other key in file one must read back the same.
        if (key.rfind("id3v2.TIT2", 0) == 0 || key.rfind("id3v2.TALB", 0) == 0 || key.rfind("info.", 0) == 0) continue;
        EXPECT_EQ(peerOne.GetAll(key), peerBefore.GetAll(key)) << key;
    }
    EXPECT_EQ(vt::ReadFileBytes(S(other)), otherBytes);
    // The preset run is the new default.
    EXPECT_EQ(MenuPresets(f, &shownDefault).size(), 3);
    EXPECT_EQ(S(shownDefault), "Fix Files");
    EXPECT_TRUE(test::ReadAll(presetsFile).contains("\"lastPreset\":\"Fix Files\""));

    // One undo takes both files back.
    f.Click("btnUndo");
    // Only file two is checked, against the tag read before the run.
    EXPECT_EQ(S(OnDisk(two).Title), S(before.Title));
    EXPECT_EQ(S(OnDisk(two).Album), S(before.Album));

    // The button itself runs the default; with nothing selected the save still runs.
    f.List()->selectionModel()->clearSelection();
    // With no selection, the default, now "Fix Files", runs without changing file two. Its title
    // stays at the value restored by undo.
    QTest::mouseClick(f.Child<QToolButton>("btnQuickActions"), Qt::LeftButton);
    f.Settle();
    EXPECT_EQ(S(OnDisk(two).Title), S(before.Title));
}

TEST(CorvanePresetWindow, DeletingEveryPresetBringsBackTheDefaults) {
    TWindowFixture f;
    f.Folder("music");
    // Preset A has no actions, and B holds an action of an unknown kind. Both still load, and B is
    // the default through lastPreset.
    test::WriteText(Q(f.Dir.File("config/QuickActionPresets.json")),
                    R"({"lastPreset":"B","presets":[{"name":"A","actions":[]},{"name":"B","actions":[{"kind":"Nope"}]}]})");
    f.Open(Q(f.Dir.File("music")));
    QString shownDefault;
    EXPECT_EQ(MenuPresets(f, &shownDefault), (QStringList{"A", "B"}));
    EXPECT_EQ(S(shownDefault), "B");
    // A preset without actions says so.
    MenuItem(f, QStringLiteral("A"))->trigger();
    // Triggering an empty preset only informs; nothing else is reported.
    EXPECT_EQ(f.Services->Messages, QStringList{"information: Preset has no actions: A"});

    WhenShown<TFrmPresetEditor>([&](TFrmPresetEditor* editor) {
        auto* list = editor->findChild<QListWidget*>("lbPresets");
        EXPECT_EQ(list->currentRow(), 1);  // the default
        // Deleting the default B leaves A alone, and A becomes the default.
        Click(editor, "btnDelete");
        // The default went: the first remaining one takes its place.
        EXPECT_EQ(Texts(list), QStringList{"A"});
        EXPECT_TRUE(editor->findChild<QCheckBox*>("chkDefault")->isChecked());
        // Deleting the last preset refills the list with the three built-in defaults.
        Click(editor, "btnDelete");
        EXPECT_EQ(list->count(), 3);
        Click(editor, "btnClose");
    });
    MenuItem(f, QStringLiteral("Preset Editor..."))->trigger();
    // The menu shows the restored defaults, with "Quick Clean" as the default again.
    EXPECT_EQ(MenuPresets(f, &shownDefault),
              (QStringList{"Quick Clean", "Title Case (Title/Artist/Album)", "Scene Cleanup (_ . to space)"}));
    EXPECT_EQ(S(shownDefault), "Quick Clean");
}

}  // namespace
}  // namespace corvane
