// The tag service on real files: loading the record, saving only what the user
// changed through a backup, restoring it on failure, the front cover and the
// URL link, failures in words, and undo images.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/services/NativePath.h"
#include "app/services/TagService.h"
#include "tests/app/AppTestSupport.h"

namespace corvane {
namespace {

using test::Q;
using test::S;
namespace vt = velmora::test;

constexpr const char* kFixture = "id3v1-id3lib.mp3";         // plain.mp3 + an ID3v1.1 trailer
constexpr const char* kRichFixture = "id3v24-mutagen.mp3";   // back and front cover, TXXX, WXXX, chapters ...

TAudioTag Loaded(const QString& file) {
    TTagService service;
    TAudioTag tag;
    QString error;
    EXPECT_TRUE(service.LoadTag(file, tag, &error)) << S(error);
    return tag;
}

// Every ID3v2 frame mutagen reads, except the ones named.
std::vector<std::pair<std::string, std::string>> Id3v2Frames(const QString& file, std::initializer_list<const char*> except = {}) {
    const vt::TPeerTags peer = vt::PeerTags(S(file));
    EXPECT_TRUE(peer.Ok) << peer.Error;
    std::vector<std::pair<std::string, std::string>> frames;
    for (const auto& [key, value] : peer.Entries) {
        if (key.rfind("id3v2.", 0) != 0 || key == "id3v2.version") continue;
        bool skipped = false;
        for (const char* prefix : except)
            if (key.rfind(prefix, 0) == 0) skipped = true;
        if (!skipped) frames.emplace_back(key, value);
    }
    std::sort(frames.begin(), frames.end());
    return frames;
}

TEST(CorvaneTagService, LoadsTheRecordWithoutPictureBytes) {
    vt::TTempDir dir;
    const QString file = Q(dir.CopyFixture(kFixture));
    const TAudioTag tag = Loaded(file);
    EXPECT_EQ(S(tag.FileName), S(file));
    EXPECT_EQ(tag.FileType, aftMP3);
    EXPECT_EQ(S(tag.Title), "Fixture Title");
    EXPECT_EQ(S(tag.Artist), "Fixture Artist");
    EXPECT_EQ(S(tag.Year), "2001");
    EXPECT_EQ(S(tag.Track), "7");
    EXPECT_EQ(S(tag.Comment), "A comment");
    EXPECT_TRUE(tag.Loaded);
    EXPECT_FALSE(tag.Modified);

    // The cache's record never holds the cover; the front cover is read on request.
    const QString rich = Q(dir.CopyFixture(kRichFixture));
    EXPECT_TRUE(Loaded(rich).CoverData.isEmpty());
    QByteArray data;
    QString mime;
    ASSERT_TRUE(TTagService().LoadCover(rich, data, mime));
    EXPECT_EQ(S(mime), "image/jpeg");  // the front cover (type 3), not the back cover before it
    EXPECT_TRUE(data.startsWith("\xff\xd8"));
}

// Only the fields the user changed are written, onto the file as it is now.
TEST(CorvaneTagService, SaveWritesOnlyTheChangedFieldsOntoTheFileAsItIsNow) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
    vt::TTempDir dir;
    const QString file = Q(dir.CopyFixture(kRichFixture));
    const std::string audio = vt::AudioMd5(S(file));
    ASSERT_FALSE(audio.empty());
    TAudioTag tag = Loaded(file);
    const auto before = Id3v2Frames(file, {"id3v2.TIT2", "id3v2.TALB"});

    // Another program changes the album after the file was read.
    const vt::TCommandResult other = vt::RunCommand({vt::CliPath(), "set", S(file), "ALBUM=Changed Elsewhere"});
    ASSERT_EQ(other.Exit, 0) << other.Stderr;

    tag.Title = QStringLiteral("New Title");
    tag.ChangedFields = FieldBit(TTagField::Title);
    const TSaveResult result = TTagService().SaveTag(tag);
    ASSERT_TRUE(result.Ok) << S(result.Error);
    EXPECT_EQ(S(result.Record.Title), "New Title");
    EXPECT_EQ(S(result.Record.Album), "Changed Elsewhere");  // what the list shows afterwards
    EXPECT_EQ(result.Record.ChangedFields, 0u);

    const vt::TPeerTags peer = vt::PeerTags(S(file));
    EXPECT_EQ(peer.Get("id3v2.TIT2"), "New Title");
    EXPECT_EQ(peer.Get("id3v2.TALB"), "Changed Elsewhere");
    EXPECT_EQ(Id3v2Frames(file, {"id3v2.TIT2", "id3v2.TALB"}), before);  // pictures, chapters, TXXX, WXXX ...
    EXPECT_EQ(vt::AudioMd5(S(file)), audio);
    EXPECT_FALSE(QFile::exists(TTagService::BackupFileName(file)));
}

// A new cover replaces the front cover only (type 3); clearing removes only it.
// The URL field is written as a link (WXXX).
TEST(CorvaneTagService, CoverChangesTouchTheFrontCoverOnlyAndTheURLIsALink) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
    vt::TTempDir dir;
    const QString file = Q(dir.CopyFixture(kRichFixture));
    const std::string audio = vt::AudioMd5(S(file));
    const std::vector<uint8_t> png = vt::ReadFileBytes(vt::FixturePath("cover.png"));
    const std::string back = vt::PeerTags(S(file)).Get("id3v2.APIC:Back");
    ASSERT_EQ(back.rfind("type=4 mime=image/png", 0), 0u) << back;

    TAudioTag tag = Loaded(file);
    tag.CoverChanged = true;
    tag.CoverData = QByteArray(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size()));
    tag.CoverMime = QStringLiteral("image/png");
    tag.URL = QStringLiteral("https://example.org/song");
    tag.ChangedFields = FieldBit(TTagField::URL);
    TSaveResult result = TTagService().SaveTag(tag);
    ASSERT_TRUE(result.Ok) << S(result.Error);
    EXPECT_TRUE(result.Record.CoverData.isEmpty());
    vt::TPeerTags peer = vt::PeerTags(S(file));
    EXPECT_EQ(peer.Get("id3v2.APIC:Back"), back);  // the other picture, its type and description kept
    EXPECT_EQ(peer.Get("id3v2.APIC:Cover"), "type=3 mime=image/png size=" + std::to_string(png.size()));
    EXPECT_EQ(peer.Get("id3v2.WXXX:"), "https://example.org/song");
    EXPECT_FALSE(peer.Has("id3v2.TXXX:URL"));
    EXPECT_EQ(peer.Get("id3v2.WXXX:Home"), "http://example.com/");

    TAudioTag cleared = Loaded(file);
    cleared.CoverChanged = true;  // cleared: no data
    result = TTagService().SaveTag(cleared);
    ASSERT_TRUE(result.Ok) << S(result.Error);
    peer = vt::PeerTags(S(file));
    EXPECT_FALSE(peer.Has("id3v2.APIC:Cover"));
    EXPECT_EQ(peer.Get("id3v2.APIC:Back"), back);

    // A file without a front cover gets one of type 3, beside its other pictures.
    tag = Loaded(file);
    tag.CoverChanged = true;
    tag.CoverData = QByteArray(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size()));
    tag.CoverMime = QStringLiteral("image/png");
    ASSERT_TRUE(TTagService().SaveTag(tag).Ok);
    peer = vt::PeerTags(S(file));
    EXPECT_EQ(peer.GetAll("id3v2.APIC:").size() + peer.GetAll("id3v2.APIC:Cover (front)").size(), 1u);
    EXPECT_EQ(peer.Get("id3v2.APIC:Back"), back);
    EXPECT_EQ(vt::AudioMd5(S(file)), audio);
}

// A failure before the file is touched leaves no backup and says why in words.
TEST(CorvaneTagService, FailuresAreExplainedAndLeaveNoBackup) {
    vt::TTempDir dir;
    struct TCase {
        const char* Name;
        std::function<QString()> Make;
        bool RemoveAll;
        const char* Expected;
    };
    const QString plain = Q(dir.CopyFixture(kFixture, "locked.mp3"));
    const TCase cases[] = {
        {"read-only", [&] { ::chmod(S(plain).c_str(), 0444); return plain; }, false,
         "Cannot save the tags: the file is read-only."},
        {"read-only removal", [&] { return plain; }, true, "Cannot remove the tags: the file is read-only."},
        {"empty", [&] { test::WriteText(Q(dir.File("empty.mp3"))); return Q(dir.File("empty.mp3")); }, false,
         "Cannot save the tags: the file is empty."},
        {"text", [&] { test::WriteText(Q(dir.File("notes.mp3")), "just some text, no audio at all"); return Q(dir.File("notes.mp3")); },
         false, "Cannot save the tags: it is not an audio format this library knows."},
        {"gone", [&] { return Q(dir.File("gone.mp3")); }, false, "File not found."},
    };
    for (const TCase& c : cases) {
        const QString file = c.Make();
        const QByteArray original = test::ReadAll(file);
        TAudioTag tag;
        tag.FileName = file;
        tag.Title = QStringLiteral("Never Written");
        tag.ChangedFields = FieldBit(TTagField::Title);
        tag.RemoveAll = c.RemoveAll;
        const TSaveResult result = TTagService().SaveTag(tag);
        EXPECT_FALSE(result.Ok) << c.Name;
        EXPECT_EQ(S(result.Error), c.Expected) << c.Name;
        EXPECT_EQ(test::ReadAll(file), original) << c.Name;
        EXPECT_FALSE(QFile::exists(TTagService::BackupFileName(file))) << c.Name;
    }
    ASSERT_EQ(::chmod(S(plain).c_str(), 0644), 0);
}

// Undo of a cover change or a removal puts back everything the file had.
TEST(CorvaneTagService, ImageTakenBeforeARemovalPutsEveryFrameBack) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
    // Pictures with types and descriptions, chapters, TXXX and WXXX; totals in TRCK and TPOS.
    for (const char* fixture : {kRichFixture, "id3v23-mutagen.mp3"}) {
        vt::TTempDir dir;
        const QString file = Q(dir.CopyFixture(fixture));
        const std::string audio = vt::AudioMd5(S(file));
        const auto before = Id3v2Frames(file);
        ASSERT_GT(before.size(), 10u) << fixture;

        TAudioTag tag = Loaded(file);
        tag.RemoveAll = true;
        const TSaveResult removed = TTagService().SaveTag(tag, true);
        ASSERT_TRUE(removed.Ok) << S(removed.Error);
        ASSERT_TRUE(removed.Before);
        EXPECT_TRUE(Id3v2Frames(file).empty()) << fixture;
        EXPECT_TRUE(removed.Record.Title.isEmpty());

        const TSaveResult restored = TTagService().RestoreImage(file, *removed.Before);
        ASSERT_TRUE(restored.Ok) << S(restored.Error);
        EXPECT_EQ(Id3v2Frames(file), before) << fixture;
        EXPECT_EQ(S(restored.Record.Title), S(Loaded(file).Title));
        EXPECT_EQ(vt::AudioMd5(S(file)), audio);
    }
}

// A record that could not be read from its file knows nothing of the file's
// values: only what the user set or cleared may reach the file.
TEST(CorvaneTagService, UnreadRecordWritesOnlyWhatTheUserChanged) {
    vt::TTempDir dir;
    const QString file = Q(dir.CopyFixture(kFixture));
    const QByteArray original = test::ReadAll(file);
    TTagService service;

    TAudioTag unread;  // what the scan keeps for a file it could not read
    unread.FileName = file;
    EXPECT_TRUE(service.SaveTag(unread).Ok);
    EXPECT_EQ(test::ReadAll(file), original);  // untouched, not stripped
    EXPECT_FALSE(QFile::exists(TTagService::BackupFileName(file)));

    unread.Artist = QStringLiteral("Set By User");
    unread.ChangedFields = FieldBit(TTagField::Artist);
    const TSaveResult result = service.SaveTag(unread);
    ASSERT_TRUE(result.Ok) << S(result.Error);
    EXPECT_EQ(S(result.Record.Title), "Fixture Title");  // the record now knows the file
    EXPECT_TRUE(result.Record.Loaded);
    const TAudioTag after = Loaded(file);
    EXPECT_EQ(S(after.Artist), "Set By User");
    EXPECT_EQ(S(after.Title), "Fixture Title");
    EXPECT_EQ(S(after.Track), "7");
}

TEST(CorvaneTagService, EveryFieldClearedRemovesTheTagsAndBlankTextIsNotWritten) {
    vt::TTempDir dir;
    const std::vector<uint8_t> plain = vt::ReadFileBytes(vt::FixturePath("plain.mp3"));
    const QString cleared = Q(dir.CopyFixture(kFixture, "cleared.mp3"));
    TAudioTag tag = Loaded(cleared);
    for (TTagField field : kTagFields) tag.Field(field) = QStringLiteral(" \t");
    tag.ChangedFields = kAllFields;
    const TSaveResult result = TTagService().SaveTag(tag);
    ASSERT_TRUE(result.Ok) << S(result.Error);
    EXPECT_EQ(vt::ReadFileBytes(S(cleared)), plain);
}

// Linux names are bytes: a file whose name is not UTF-8 is read and written.
TEST(CorvaneTagService, NameThatIsNotUtf8IsReadAndWritten) {
    vt::TTempDir dir;
    const std::string bytes = dir.Path() + "/Caf\xe9.mp3";
    vt::WriteFileBytes(bytes, vt::ReadFileBytes(vt::FixturePath(kFixture)));
    const QString file = PathFromNative(bytes);
    TAudioTag tag = Loaded(file);
    EXPECT_EQ(S(tag.Title), "Fixture Title");
    tag.Title = QStringLiteral("Caf\u00e9 Song");
    tag.ChangedFields = FieldBit(TTagField::Title);
    const TSaveResult result = TTagService().SaveTag(tag);
    ASSERT_TRUE(result.Ok) << S(result.Error);
    EXPECT_EQ(S(Loaded(file).Title), "Caf\xc3\xa9 Song");
    EXPECT_FALSE(PathExists(TTagService::BackupFileName(file)));
}

TEST(CorvaneTagService, RecordHelpers) {
    EXPECT_EQ(RoundPlayTime(2.5), 2);  // halves to even
    EXPECT_EQ(RoundPlayTime(3.5), 4);
    EXPECT_EQ(RoundPlayTime(59.4), 59);
    EXPECT_EQ(RoundPlayTime(-1), 0);
    EXPECT_EQ(RoundPlayTime(std::nan("")), 0);

    const std::pair<const char*, TAudioFileType> types[] = {
        {"/a/b.MP3", aftMP3}, {"x.flac", aftFLAC}, {"x.m4a", aftMP4}, {"x.mp4", aftMP4}, {"x.WMA", aftWMA},
        {"x.oga", aftOGG},    {"x.ogg", aftOGG},   {"x.ape", aftAPE}, {"x.wav", aftWAV}, {"x.aiff", aftUnknown},
        {"mp3", aftUnknown},  {"/dir.mp3/file", aftUnknown}};
    for (const auto& [name, type] : types) EXPECT_EQ(FileTypeFromExtension(QString::fromUtf8(name)), type) << name;

    TAudioTag tag;
    tag.Comment = QStringLiteral("\r\n \t");
    EXPECT_TRUE(IsAudioTagEmpty(tag));
    tag.CoverData = "x";
    EXPECT_FALSE(IsAudioTagEmpty(tag));
}

}  // namespace
}  // namespace corvane
