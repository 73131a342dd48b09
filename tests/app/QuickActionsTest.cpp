// Quick actions on records and the presets file they are kept in.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/services/PresetStore.h"
#include "app/services/TagActions.h"
#include "tests/app/AppTestSupport.h"

namespace corvane {
namespace {

using test::Q;
using test::S;
namespace vt = velmora::test;

// Builds an action with only kind, target and the two texts set. SourceField keeps its default, so
// copy actions set it afterwards, and the equality checks later compare against actions built the
// same way.
TTagAction Act(TTagActionKind kind, TTagField target, const QString& search = {}, const QString& replace = {}) {
    TTagAction action;
    action.Kind = kind;
    action.TargetField = target;
    action.SearchText = search;
    action.ReplaceText = replace;
    return action;
}

// Each case runs one action on Title alone, and Artist must come out unchanged. Collapse turns "
// Hello   World\t" into "Hello World", while trim keeps the three inner spaces. A control
// character and a newline each count as space. Title case capitalises after an apostrophe and a
// hyphen, but "2nd" stays as it is. Upper and lower case change only a to z and leave é, É and ß.
// An empty search text changes nothing, and replacement matches case exactly.
TEST(CorvaneQuickActions, TransformOneFieldEach) {
    struct TCase {
        TTagAction Action;
        const char16_t* Before;
        const char16_t* After;
    };
    const TCase cases[] = {
        {Act(takCollapseSpaces, TTagField::Title), u"  Hello   World\t", u"Hello World"},
        {Act(takTrimSpaces, TTagField::Title), u"  Hello   World\t", u"Hello   World"},
        {Act(takCollapseSpaces, TTagField::Title), u"a\x01\nb", u"a b"},
        {Act(takTitleCase, TTagField::Title), u"ÉCOLE de MUSIQUE", u"École De Musique"},
        {Act(takTitleCase, TTagField::Title), u"it's o'NEIL-jones 2nd", u"It'S O'Neil-Jones 2nd"},
        {Act(takUpperCase, TTagField::Title), u"école straße", u"éCOLE STRAßE"},
        {Act(takLowerCase, TTagField::Title), u"ÉCOLE ABC", u"École abc"},
        {Act(takReplaceText, TTagField::Title, "_", " "), u"My_Song_Title", u"My Song Title"},
        {Act(takReplaceText, TTagField::Title, "", "x"), u"My_Song", u"My_Song"},
        // Left to right, replaced text is never scanned again.
        {Act(takReplaceText, TTagField::Title, "aa", "a"), u"aaaa", u"aa"},
        {Act(takReplaceText, TTagField::Title, "A", "b"), u"aA", u"ab"},
    };
    for (const TCase& c : cases) {
        TAudioTag tag;
        tag.Title = QString::fromUtf16(c.Before);
        tag.Artist = QStringLiteral("un_touched.");
        ApplyActions(tag, {c.Action});
        // The cases have no names, so the action's caption labels a failing case in the test
        // output.
        EXPECT_EQ(S(tag.Title), S(QString::fromUtf16(c.After))) << S(ActionCaption(c.Action));
        EXPECT_EQ(S(tag.Artist), "un_touched.");
    }
}

// Four actions run in list order: a real copy from Title to Comment, a copy whose target lies
// outside the action fields, a copy whose source lies outside them, and an action of a kind cast
// from a plain integer.
TEST(CorvaneQuickActions, CopyFieldAndFieldsOutsideTheTable) {
    TAudioTag tag;
    tag.Title = QStringLiteral("T");
    tag.Comment = QStringLiteral("C");
    tag.Composer = QStringLiteral("kept");
    TTagAction copy = Act(takCopyField, TTagField::Comment);
    copy.SourceField = TTagField::Title;
    // Composer is no action field: it reads as empty and is never written.
    TTagAction outside = Act(takCopyField, TTagField::Composer);
    TTagAction fromOutside = Act(takCopyField, TTagField::Album);
    fromOutside.SourceField = TTagField::Composer;
    // Album is set after the actions are built but before they run. Copying from Composer then
    // empties it, which shows an outside source reads as empty.
    tag.Album = QStringLiteral("A");
    // The cast-kind action comes last and is expected to leave Title as "T".
    ApplyActions(tag, {copy, outside, fromOutside, Act(static_cast<TTagActionKind>(42), TTagField::Title)});
    EXPECT_EQ(S(tag.Comment), "T");
    EXPECT_EQ(S(tag.Composer), "kept");
    EXPECT_EQ(S(tag.Album), "");
    EXPECT_EQ(S(tag.Title), "T");
}

// ApplyActionsAsEdits returns whether any field changed and sets one bit per changed field in
// ChangedFields. Artist keeps its underscore because the action targets only Title. Trimming an
// already trimmed title returns false and sets no bit.
TEST(CorvaneQuickActions, OnlyChangedFieldsBecomeEdits) {
    TAudioTag tag;
    tag.Title = QStringLiteral("my_song");
    tag.Artist = QStringLiteral("x_y");
    EXPECT_TRUE(ApplyActionsAsEdits(tag, {Act(takReplaceText, TTagField::Title, "_", " ")}));
    EXPECT_EQ(tag.ChangedFields, FieldBit(TTagField::Title));
    TAudioTag clean;
    clean.Title = QStringLiteral("Clean");
    EXPECT_FALSE(ApplyActionsAsEdits(clean, {Act(takTrimSpaces, TTagField::Title)}));
    EXPECT_EQ(clean.ChangedFields, 0u);
}

// A caption is "<kind name> -> <target>". A copy adds its source in parentheses, and a replace
// adds the quoted search and replacement joined by "=>".
TEST(CorvaneQuickActions, ListCaptions) {
    TTagAction copy = Act(takCopyField, TTagField::Comment);
    copy.SourceField = TTagField::Artist;
    EXPECT_EQ(S(ActionCaption(copy)), "Copy field -> Comment (from Artist)");
    EXPECT_EQ(S(ActionCaption(Act(takReplaceText, TTagField::Title, "_", " "))), "Replace text -> Title (\"_\" => \" \")");
    EXPECT_EQ(S(ActionCaption(Act(takCollapseSpaces, TTagField::Year))), "Collapse spaces -> Year");
}

struct TPresetFile {
    // Dir is declared before Name, so it is built first and Name can be derived from it.
    vt::TTempDir Dir;
    QString Name = Q(Dir.File("settings/QuickActionPresets.json"));

    void Write(const QByteArray& content) { test::WriteText(Name, content); }
    // Lists preset names in index order, which is the order the store keeps them.
    QStringList Names(const TActionPresetStore& store) const {
        QStringList names;
        for (int i = 0; i < store.PresetCount(); ++i) names.append(store.PresetByIndex(i)->Name);
        return names;
    }
};

// The names of the three presets a store gets when it has no usable file, in their fixed order.
const QStringList kDefaultNames = {QStringLiteral("Quick Clean"), QStringLiteral("Title Case (Title/Artist/Album)"),
                                   QStringLiteral("Scene Cleanup (_ . to space)")};

// Only the settings folder is made, so the presets file is missing. Load must fill in the
// defaults, pick the first as the last preset and write them out. Quick Clean holds 14 actions,
// ending with collapse on Comment.
TEST(CorvaneQuickActions, MissingFileGivesTheThreeDefaults) {
    TPresetFile f;
    QDir().mkpath(Q(f.Dir.File("settings")));
    TActionPresetStore store(f.Name);
    store.Load();
    EXPECT_EQ(f.Names(store), kDefaultNames);
    EXPECT_EQ(S(store.LastPresetName()), "Quick Clean");
    EXPECT_EQ(store.PresetByIndex(0)->Actions.size(), 14);
    EXPECT_EQ(store.PresetByIndex(0)->Actions[13], Act(takCollapseSpaces, TTagField::Comment));
    EXPECT_EQ(store.PresetByIndex(2)->Actions[1], Act(takReplaceText, TTagField::Title, ".", " "));

    // The file is written at once, in its exact form.
    const QByteArray text = test::ReadAll(f.Name);
    // The file starts with the UTF-8 byte-order mark. Keys come in a fixed order: lastPreset, then
    // presets, then kind, target, source, search and replace for each action. Source is written,
    // as Title here, even for actions that never read it.
    ASSERT_TRUE(text.startsWith("\xEF\xBB\xBF{\"lastPreset\":\"Quick Clean\",\"presets\":[{\"name\":\"Quick Clean\","
                                "\"actions\":[{\"kind\":\"TrimSpaces\",\"target\":\"Title\",\"source\":\"Title\","
                                "\"search\":\"\",\"replace\":\"\"},"))
        << text.left(200).toStdString();
    EXPECT_TRUE(text.endsWith("{\"kind\":\"ReplaceText\",\"target\":\"Title\",\"source\":\"Title\",\"search\":\".\","
                              "\"replace\":\" \"}]}]}"));

    // Scene cleanup touches only the title.
    TAudioTag tag;
    tag.Title = QStringLiteral("My_Song.Title");
    tag.Artist = QStringLiteral("The_Band.");
    // Preset 2 replaces "_" and "." with spaces in Title only, so the artist's underscore and dot
    // survive.
    ApplyActions(tag, store.PresetByIndex(2)->Actions);
    EXPECT_EQ(S(tag.Title), "My Song Title");
    EXPECT_EQ(S(tag.Artist), "The_Band.");
}

TEST(CorvaneQuickActions, WritesEscapesAndReadsItsOwnFileBack) {
    TPresetFile f;
    QDir().mkpath(Q(f.Dir.File("settings")));
    TActionPresetStore store(f.Name);
    // The name mixes é, double quotes, a backslash and a character outside the Basic Multilingual
    // Plane, so every escaping rule of the writer is exercised.
    TActionPreset preset{QString::fromUtf16(u"Caf\u00e9 \"q\"\\ \U0001F3B5"), {}};
    TTagAction copy = Act(takCopyField, TTagField::Comment);
    copy.SourceField = TTagField::Genre;
    preset.Actions = {copy, Act(takReplaceText, TTagField::Artist, "\t", "\n")};
    store.AddPreset(preset);
    store.SetLastPresetName(preset.Name);
    ASSERT_TRUE(store.Save());
    const QByteArray text = test::ReadAll(f.Name);
    EXPECT_TRUE(text.contains("\"name\":\"Caf\\u00e9 \\\"q\\\"\\\\ \\ud83c\\udfb5\""))
        << text.toStdString();
    EXPECT_TRUE(text.contains("\"search\":\"\\u0009\",\"replace\":\"\\u000a\""))
        << text.toStdString();
    // Skips the three-byte mark. Every byte after it must be printable ASCII.
    for (char c : text.mid(3)) EXPECT_TRUE(c >= 0x20 && c < 0x7F);

    // A fresh store on the same path must read back the name, actions and last preset unchanged.
    TActionPresetStore again(f.Name);
    again.Load();
    ASSERT_EQ(again.PresetCount(), 1);
    EXPECT_EQ(again.PresetByIndex(0)->Name, preset.Name);
    EXPECT_EQ(again.PresetByIndex(0)->Actions, preset.Actions);
    EXPECT_EQ(again.LastPresetName(), preset.Name);
}

// Preset entries that are not objects, or whose name is null or empty, are dropped. Kind, target
// and source names match regardless of letter case and surrounding spaces. A non-object action
// entry and an action with an unknown kind or target are kept as default actions, so the count
// stays at 4.
TEST(CorvaneQuickActions, ReadingIsTolerant) {
    TPresetFile f;
    f.Write(R"({"lastPreset":"nobody","presets":[
        7, {"name":null,"actions":[]}, {"name":"","actions":[]},
        {"name":"Mixed","actions":[
            {"kind":" upperCASE ","target":" artist","source":null},
            "not an action",
            {"kind":"Explode","target":"Nowhere","search":5},
            {"kind":"CopyField","target":"comment","source":"YEAR"}]}]})");
    TActionPresetStore store(f.Name);
    store.Load();
    ASSERT_EQ(f.Names(store), QStringList{QStringLiteral("Mixed")});
    // A default name that names no preset falls to the first one.
    EXPECT_EQ(S(store.LastPresetName()), "Mixed");
    const QList<TTagAction>& actions = store.PresetByIndex(0)->Actions;
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0], Act(takUpperCase, TTagField::Artist));
    EXPECT_EQ(actions[1], TTagAction());
    EXPECT_EQ(actions[2], TTagAction());
    TTagAction copy = Act(takCopyField, TTagField::Comment);
    copy.SourceField = TTagField::Year;
    EXPECT_EQ(actions[3], copy);
    // A file that still yields a preset is not kept aside.
    EXPECT_TRUE(store.KeptAside().isEmpty());
}

TEST(CorvaneQuickActions, UnusableFileIsKeptAsideBeforeTheDefaultsReplaceIt) {
    // Each content yields no preset: broken JSON, an array at the top level, an empty presets
    // list, and an empty file.
    const QByteArray contents[] = {"{broken", "[1,2]", "{\"presets\":[]}", ""};
    for (const QByteArray& content : contents) {
        TPresetFile f;
        f.Write(content);
        TActionPresetStore store(f.Name);
        store.Load();
        EXPECT_EQ(f.Names(store), kDefaultNames) << content.toStdString();
        // The unusable file is copied byte for byte beside the original under the ".unreadable"
        // suffix. LoadError stays empty, and the defaults are then written over the original.
        EXPECT_EQ(S(store.KeptAside()), S(f.Name + ".unreadable"));
        EXPECT_EQ(test::ReadAll(store.KeptAside()), content);
        EXPECT_TRUE(store.LoadError().isEmpty());
        EXPECT_TRUE(test::ReadAll(f.Name).startsWith("\xEF\xBB\xBF{\"lastPreset\":\"Quick Clean\""));
    }
    // A second unreadable file never replaces the first one kept.
    TPresetFile f;
    f.Write("first");
    // A temporary store loads once, only so that "first" is kept aside.
    TActionPresetStore(f.Name).Load();
    f.Write("second");
    TActionPresetStore store(f.Name);
    store.Load();
    EXPECT_EQ(test::ReadAll(f.Name + ".unreadable"), "first");
    // The next kept copy appends ".2" instead of overwriting.
    EXPECT_EQ(test::ReadAll(f.Name + ".unreadable.2"), "second");
}

// Finding ignores letter case and returns the stored spelling of the name. Indexes 7 and -1 delete
// nothing. Deleting index 0 removes Quick Clean and keeps the other two in order.
TEST(CorvaneQuickActions, StoreFindsAndDeletesIgnoringAsciiCase) {
    TPresetFile f;
    TActionPresetStore store(f.Name);
    store.CreateDefaultPresets();
    ASSERT_NE(store.FindByName(QStringLiteral("quick CLEAN")), nullptr);
    EXPECT_EQ(store.FindByName(QStringLiteral("quick CLEAN"))->Name, kDefaultNames[0]);
    EXPECT_EQ(store.FindByName(QStringLiteral("Nope")), nullptr);
    store.DeletePresetByIndex(7);
    store.DeletePresetByIndex(-1);
    EXPECT_EQ(store.PresetCount(), 3);
    store.DeletePresetByIndex(0);
    EXPECT_EQ(f.Names(store), kDefaultNames.mid(1));
}

}  // namespace
}  // namespace corvane
