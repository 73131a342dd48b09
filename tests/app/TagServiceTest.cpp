// The tag service on real files: loading the record, saving through a backup,
// restoring it on failure, and what a save may write.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/services/TagService.h"
#include "tests/app/AppTestSupport.h"

namespace corvane {
namespace {

using test::Q;
using test::S;
namespace vt = velmora::test;

constexpr const char* kFixture = "id3v1-id3lib.mp3";  // plain.mp3 + an ID3v1.1 trailer

TAudioTag Loaded(const QString& file) {
    TTagService service;
    TAudioTag tag;
    EXPECT_TRUE(service.LoadTag(file, tag)) << S(service.GetLastError());
    return tag;
}

TEST(CorvaneTagService, LoadsTheRecordFromAFile) {
    vt::TTempDir dir;
    const QString file = Q(dir.CopyFixture(kFixture));
    const TAudioTag tag = Loaded(file);
    EXPECT_EQ(S(tag.FileName), S(file));
    EXPECT_EQ(tag.FileType, aftMP3);
    EXPECT_EQ(S(tag.Title), "Fixture Title");
    EXPECT_EQ(S(tag.Artist), "Fixture Artist");
    EXPECT_EQ(S(tag.Album), "Fixture Album");
    EXPECT_EQ(S(tag.Year), "2001");
    EXPECT_EQ(S(tag.Track), "7");
    EXPECT_EQ(S(tag.Genre), "Rock");
    EXPECT_EQ(S(tag.Comment), "A comment");
    EXPECT_TRUE(tag.CoverData.isEmpty());
    EXPECT_TRUE(tag.Loaded);
    EXPECT_FALSE(tag.Modified);
}

TEST(CorvaneTagService, SaveWritesTheRecordKeepsTheAudioAndLeavesNoBackup) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "id3v2");
    vt::TTempDir dir;
    const QString file = Q(dir.CopyFixture(kFixture));
    const std::string audio = vt::AudioMd5(S(file));
    ASSERT_FALSE(audio.empty());

    TAudioTag tag = Loaded(file);
    tag.Title = QStringLiteral("New Title");
    tag.Artist.clear();
    tag.Year = QStringLiteral("1999");
    tag.Modified = true;
    TTagService service;
    ASSERT_TRUE(service.SaveTag(tag)) << S(service.GetLastError());
    EXPECT_TRUE(service.GetLastError().isEmpty());

    EXPECT_EQ(vt::AudioMd5(S(file)), audio);
    EXPECT_FALSE(QFile::exists(TTagService::BackupFileName(file)));
    const vt::TPeerTags peer = vt::Id3libV1Tags(S(file));
    ASSERT_TRUE(peer.Ok) << peer.Error;
    EXPECT_EQ(peer.Get("id3v1.title"), "New Title");
    EXPECT_EQ(peer.Get("id3v1.artist"), "");
    EXPECT_EQ(peer.Get("id3v1.year"), "1999");
    EXPECT_EQ(peer.Get("id3v1.album"), "Fixture Album");
}

TEST(CorvaneTagService, FailedSaveRestoresTheFileAndReportsTheError) {
    vt::TTempDir dir;
    const QString file = Q(dir.CopyFixture(kFixture));
    const QByteArray original = test::ReadAll(file);
    TAudioTag tag = Loaded(file);
    tag.Title = QStringLiteral("Never Written");
    ASSERT_EQ(::chmod(S(file).c_str(), 0444), 0);  // no write bits: the library refuses the file

    TTagService service;
    EXPECT_FALSE(service.SaveTag(tag));
    EXPECT_TRUE(service.GetLastError().startsWith("Velmora save error: ")) << S(service.GetLastError());
    EXPECT_EQ(test::ReadAll(file), original);
    // The backup stays beside the restored file.
    EXPECT_EQ(test::ReadAll(TTagService::BackupFileName(file)), original);

    // The next save retries over the old backup and succeeds once the file is writable.
    ASSERT_EQ(::chmod(S(file).c_str(), 0644), 0);
    EXPECT_TRUE(service.SaveTag(tag)) << S(service.GetLastError());
    EXPECT_EQ(S(Loaded(file).Title), "Never Written");
    EXPECT_FALSE(QFile::exists(TTagService::BackupFileName(file)));
}

TEST(CorvaneTagService, MissingFileIsReportedAndGetsNoBackup) {
    vt::TTempDir dir;
    const QString file = Q(dir.File("gone.mp3"));
    TTagService service;
    TAudioTag tag;
    tag.Title = QStringLiteral("stale");
    EXPECT_FALSE(service.LoadTag(file, tag));
    EXPECT_EQ(S(service.GetLastError()), "File not found.");
    EXPECT_TRUE(tag.Title.isEmpty());  // the empty record

    tag.FileName = file;
    tag.Loaded = true;
    EXPECT_FALSE(service.SaveTag(tag));
    EXPECT_EQ(S(service.GetLastError()), "File not found.");
    EXPECT_FALSE(QFile::exists(TTagService::BackupFileName(file)));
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
    unread.Modified = true;
    EXPECT_TRUE(service.SaveTag(unread));
    EXPECT_EQ(test::ReadAll(file), original);  // untouched, not stripped
    EXPECT_FALSE(QFile::exists(TTagService::BackupFileName(file)));

    unread.Artist = QStringLiteral("Set By User");
    unread.ChangedFields = FieldBit(TTagField::Artist);
    ASSERT_TRUE(service.SaveTag(unread)) << S(service.GetLastError());
    const TAudioTag after = Loaded(file);
    EXPECT_EQ(S(after.Artist), "Set By User");
    EXPECT_EQ(S(after.Title), "Fixture Title");  // the empty fields were not written
    EXPECT_EQ(S(after.Track), "7");

    // "Remove Tags" on it: every field and the cover cleared by the user.
    unread.Artist.clear();
    unread.ChangedFields = kAllFields;
    unread.CoverChanged = true;
    ASSERT_TRUE(service.SaveTag(unread)) << S(service.GetLastError());
    EXPECT_EQ(vt::ReadFileBytes(S(file)), vt::ReadFileBytes(vt::FixturePath("plain.mp3")));
}

TEST(CorvaneTagService, ClearedRecordRemovesTheTagsAndBlankTextIsNotWritten) {
    vt::TTempDir dir;
    const std::vector<uint8_t> plain = vt::ReadFileBytes(vt::FixturePath("plain.mp3"));
    TTagService service;

    // Cleared in the editors (fields changed by the user): every tag goes.
    const QString cleared = Q(dir.CopyFixture(kFixture, "cleared.mp3"));
    TAudioTag tag = Loaded(cleared);
    for (TTagField field : kTagFields) tag.Field(field) = QStringLiteral(" \t");
    tag.ChangedFields = kAllFields;
    ASSERT_TRUE(service.SaveTag(tag)) << S(service.GetLastError());
    EXPECT_EQ(vt::ReadFileBytes(S(cleared)), plain);

    // An unchanged blank record has nothing to remove and writes no blank items.
    const QString blank = Q(dir.CopyFixture(kFixture, "blank.mp3"));
    TAudioTag untouched = Loaded(blank);
    for (TTagField field : kTagFields) untouched.Field(field) = QStringLiteral("  ");
    ASSERT_TRUE(service.SaveTag(untouched)) << S(service.GetLastError());
    const TAudioTag reread = Loaded(blank);
    EXPECT_TRUE(reread.Title.isEmpty());
    EXPECT_TRUE(reread.Artist.isEmpty());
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
