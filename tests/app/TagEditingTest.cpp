// The editors' view of a selection ("<keep>" where records differ), applying
// the editors and the cover box, and reading a cover file.
#include <gtest/gtest.h>

#include "app/services/TagEditing.h"
#include "tests/app/AppTestSupport.h"

namespace corvane {
namespace {

using test::Q;
using test::S;
namespace vt = velmora::test;

// Builds a record marked Loaded with only file name, artist, album and comment set. Title and
// every other field stay empty.
TAudioTag Record(const char* file, const char* artist, const char* album, const char* comment) {
    TAudioTag tag;
    tag.FileName = QString::fromUtf8(file);
    tag.Artist = QString::fromUtf8(artist);
    tag.Album = QString::fromUtf8(album);
    tag.Comment = QString::fromUtf8(comment);
    tag.Loaded = true;
    return tag;
}

// Converts to std::string so gtest can compare and print the whole list.
std::vector<std::string> Strings(const QStringList& list) {
    std::vector<std::string> result;
    for (const QString& text : list) result.push_back(S(text));
    return result;
}

TEST(CorvaneTagEditing, MergeShowsSharedValuesAndKeepWhereRecordsDiffer) {
    struct TCase {
        std::vector<TAudioTag> Records;
        TTagField Field;
        const char* Shown;
        std::vector<std::string> Choices;
    };
    const TAudioTag a = Record("/a.mp3", "ABBA", "Gold", "one");
    const TAudioTag b = Record("/b.mp3", "abba", "", "One");
    const TAudioTag c = Record("/c.mp3", "Queen", "Gold", "one");
    const TAudioTag umlaut = Record("/d.mp3", "Ärzte", "", "");
    const TAudioTag umlautLower = Record("/e.mp3", "ärzte", "", "");
    // When all records agree, the shown text is the first record's spelling, with case ignored
    // only for a to z; otherwise the field shows "<keep>". Choices list the distinct non-empty
    // values. With "Ärzte" and "ärzte" the field shows "<keep>", yet only one choice is offered.
    const TCase cases[] = {
        {{a}, TTagField::Artist, "ABBA", {"ABBA"}},
        {{a, b}, TTagField::Artist, "ABBA", {"ABBA"}},              // equal but for the case of a to z: the first
        {{a, b, c}, TTagField::Artist, "<keep>", {"ABBA", "Queen"}},
        {{a, b}, TTagField::Album, "<keep>", {"Gold"}},             // an empty value differs, but is not offered
        {{a, c}, TTagField::Album, "Gold", {"Gold"}},
        {{a, b}, TTagField::Comment, "one", {}},                    // memos have no drop-down
        {{a, c}, TTagField::Title, "", {}},
        {{umlaut, umlautLower}, TTagField::Artist, "<keep>", {"Ärzte"}},  // only a to z fold
    };
    for (const TCase& test : cases) {
        const TEditorView view = ViewOfRecords(QList<TAudioTag>(test.Records.begin(), test.Records.end()));
        // Fields is indexed by the field's enum value.
        const TFieldView& field = view.Fields[static_cast<int>(test.Field)];
        EXPECT_EQ(S(field.Text), test.Shown) << test.Records.size() << " records, field " << static_cast<int>(test.Field);
        EXPECT_EQ(Strings(field.Choices), test.Choices);
    }

    // A cover and the current file are shown only for a single record. Two records show neither,
    // and an empty list gives kind None.
    TAudioTag covered = a;
    covered.CoverData = "picture";
    covered.CoverMime = QStringLiteral("image/gif");
    const TEditorView single = ViewOfRecords({covered});
    EXPECT_EQ(single.Kind, TSelectionKind::Single);
    EXPECT_EQ(single.CoverData, QByteArray("picture"));
    EXPECT_EQ(S(single.CurrentFile), "/a.mp3");
    const TEditorView several = ViewOfRecords({covered, b});
    EXPECT_EQ(several.Kind, TSelectionKind::Multiple);
    EXPECT_TRUE(several.CoverData.isEmpty());
    EXPECT_TRUE(several.CurrentFile.isEmpty());
    EXPECT_EQ(ViewOfRecords({}).Kind, TSelectionKind::None);
}

TEST(CorvaneTagEditing, ApplyKeepsKeepFieldsAndUntouchedCovers) {
    TAudioTag tag = Record("/a.mp3", "ABBA", "Gold", "one");
    tag.Title = QStringLiteral("Waterloo");
    tag.CoverData = "gif bytes";
    tag.CoverMime = QStringLiteral("image/gif");

    TEditorValues values;
    // Every editor starts at kKeepText, which leaves its field alone. Only the three fields set
    // below can change, and Title's bit stays clear because its value is unchanged.
    values.fill(kKeepText);
    values[static_cast<int>(TTagField::Artist)] = QStringLiteral("Abba");
    values[static_cast<int>(TTagField::Album)] = QString();             // empties the field
    values[static_cast<int>(TTagField::Title)] = QStringLiteral("Waterloo");  // unchanged
    EXPECT_TRUE(ApplyEditorValues(tag, values, TCoverEdit()));
    EXPECT_EQ(S(tag.Artist), "Abba");
    EXPECT_TRUE(tag.Album.isEmpty());
    EXPECT_EQ(S(tag.Comment), "one");
    EXPECT_EQ(tag.ChangedFields, FieldBit(TTagField::Artist) | FieldBit(TTagField::Album));
    EXPECT_EQ(tag.CoverData, QByteArray("gif bytes"));  // the box was not touched
    EXPECT_FALSE(tag.CoverChanged);

    // A Replaced edit installs the new data and mime and marks CoverChanged.
    TCoverEdit replaced;
    replaced.Kind = TCoverEdit::Replaced;
    replaced.Data = "bmp bytes";
    replaced.Mime = QStringLiteral("image/bmp");
    values.fill(kKeepText);
    ApplyEditorValues(tag, values, replaced);
    EXPECT_EQ(tag.CoverData, QByteArray("bmp bytes"));
    EXPECT_EQ(S(tag.CoverMime), "image/bmp");
    EXPECT_TRUE(tag.CoverChanged);

    // A Cleared edit empties both data and mime.
    TCoverEdit cleared;
    cleared.Kind = TCoverEdit::Cleared;
    ApplyEditorValues(tag, values, cleared);
    EXPECT_TRUE(tag.CoverData.isEmpty());
    EXPECT_TRUE(tag.CoverMime.isEmpty());

    // A record that could not be read shows empty editors: applying them
    // unchanged gives it nothing to write.
    TAudioTag unread;
    unread.FileName = QStringLiteral("/unread.mp3");
    TEditorValues shown;  // all empty, as the editors showed it
    EXPECT_FALSE(ApplyEditorValues(unread, shown, TCoverEdit()));
    shown[static_cast<int>(TTagField::Genre)] = QStringLiteral("Jazz");
    // Setting Genre gives that one bit, while the other empty editors still write nothing.
    EXPECT_TRUE(ApplyEditorValues(unread, shown, TCoverEdit()));
    EXPECT_EQ(unread.ChangedFields, FieldBit(TTagField::Genre));
}

// A cover's mime is expected to come from its bytes rather than its name, and the stored data must
// equal the file's bytes exactly.
TEST(CorvaneTagEditing, CoverFileKeepsItsBytesAndTrueType) {
    vt::TTempDir dir;
    TCoverEdit cover;
    QString error;
    ASSERT_TRUE(ReadCoverFile(Q(vt::FixturePath("cover.png")), cover, error)) << S(error);
    EXPECT_EQ(S(cover.Mime), "image/png");
    EXPECT_EQ(cover.Data, test::ReadAll(Q(vt::FixturePath("cover.png"))));
    ASSERT_TRUE(ReadCoverFile(Q(vt::FixturePath("cover.jpg")), cover, error)) << S(error);
    EXPECT_EQ(S(cover.Mime), "image/jpeg");

    // A 1x1 BMP is stored as a BMP, not as "image/jpeg".
    const QString bmp = Q(dir.File("pixel.bmp"));
    // Bytes written under a .bmp name. Reading them must give image/bmp and a Replaced edit.
    const unsigned char pixel[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,
                                   1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   0, 0, 255, 0};
    test::WriteText(bmp, QByteArray(reinterpret_cast<const char*>(pixel), sizeof pixel));
    ASSERT_TRUE(ReadCoverFile(bmp, cover, error)) << S(error);
    EXPECT_EQ(S(cover.Mime), "image/bmp");
    EXPECT_EQ(cover.Kind, TCoverEdit::Replaced);

    // Plain text saved under a .png name must fail, as must a path with no file.
    const QString text = Q(dir.File("notes.png"));
    test::WriteText(text, "just text");
    EXPECT_FALSE(ReadCoverFile(text, cover, error));  // the name does not make it a picture
    EXPECT_FALSE(ReadCoverFile(Q(dir.File("missing.png")), cover, error));
}

}  // namespace
}  // namespace corvane
