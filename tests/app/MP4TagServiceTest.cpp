// The tag service on an M4A file tagged by AtomicParsley: the record shows
// what the tool wrote, and a save writes the changed fields and the new front
// cover as mutagen reads them, with every other item and the audio kept.
#include <gtest/gtest.h>

#include "app/services/TagService.h"
#include "tests/app/AppTestSupport.h"

namespace corvane {
namespace {

using test::Q;
using test::S;
namespace vt = velmora::test;

// mutagen's MP4 entries, but the ones named.
std::vector<std::pair<std::string, std::string>> MP4Items(const QString& file, std::initializer_list<const char*> except) {
    // The entries as the peer reader reports them; only keys beginning with "mp4." and not named
    // in except are kept, in the peer's order.
    const vt::TPeerTags peer = vt::PeerTags(S(file));
    EXPECT_TRUE(peer.Ok) << peer.Error;
    std::vector<std::pair<std::string, std::string>> items;
    for (const auto& [key, value] : peer.Entries)
        if (key.rfind("mp4.", 0) == 0 && std::find(except.begin(), except.end(), key) == except.end())
            items.emplace_back(key, value);
    return items;
}

TEST(CorvaneMP4, RecordAndSaveOfAnM4AFile) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
    vt::TTempDir dir;
    const QString file = Q(dir.CopyFixture("mp4-atomicparsley.m4a"));
    // A hash of the audio alone, taken before the save and compared at the end to show the save
    // left the audio as it was.
    const std::string audio = vt::AudioMd5(S(file));
    ASSERT_FALSE(audio.empty());

    TTagService service;
    TAudioTag tag;
    QString error;
    ASSERT_TRUE(service.LoadTag(file, tag, &error)) << S(error);
    EXPECT_EQ(tag.FileType, aftMP4);
    const std::vector<std::pair<QString, const char*>> fields = {
        {tag.Title, "AP Title"},   {tag.Artist, "AP Artist"},      {tag.Album, "AP Album"},
        {tag.Year, "2011"},        {tag.Track, "7"},               {tag.Disc, "2"},
        {tag.Genre, "Jazz"},       {tag.Comment, "AP comment"},    {tag.BPM, "98"},
        {tag.Composer, "AP Composer"}, {tag.AlbumArtist, "AP Album Artist"}};
    // Every field as the fixture holds it.
    for (const auto& [value, expected] : fields) EXPECT_EQ(S(value), expected);
    QByteArray cover;
    QString mime;
    ASSERT_TRUE(service.LoadCover(file, cover, mime));
    EXPECT_EQ(S(mime), "image/jpeg");
    EXPECT_TRUE(cover.startsWith("\xff\xd8"));

    // The items this save changes; every other mp4 item must be identical before and after.
    const auto untouched = {"mp4.\xC2\xA9nam", "mp4.trkn", "mp4.covr"};
    const auto before = MP4Items(file, untouched);
    const std::vector<uint8_t> png = vt::ReadFileBytes(vt::FixturePath("cover.png"));
    tag.Title = QStringLiteral("Neuer Titel ✓");
    tag.Track = QStringLiteral("3/12");
    // Only the fields marked in ChangedFields are to be written, here Title and Track.
    tag.ChangedFields = FieldBit(TTagField::Title) | FieldBit(TTagField::Track);
    // With CoverChanged the PNG data replaces the front cover.
    tag.CoverChanged = true;
    tag.CoverData = QByteArray(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size()));
    tag.CoverMime = QStringLiteral("image/png");
    const TSaveResult result = service.SaveTag(tag);
    ASSERT_TRUE(result.Ok) << S(result.Error);
    EXPECT_EQ(S(result.Record.Title), "Neuer Titel ✓");

    const vt::TPeerTags peer = vt::PeerTags(S(file));
    EXPECT_EQ(peer.Get("mp4.\xC2\xA9nam"), "Neuer Titel ✓");
    EXPECT_EQ(peer.Get("mp4.trkn"), "3/12");
    // The peer shows the cover by its size; one entry means the old cover was replaced, not joined
    // by a second one.
    EXPECT_EQ(peer.GetAll("mp4.covr"), std::vector<std::string>{"cover:" + std::to_string(png.size())});
    EXPECT_EQ(MP4Items(file, untouched), before);
    EXPECT_EQ(vt::AudioMd5(S(file)), audio);
    // No backup file is left after a successful save.
    EXPECT_FALSE(QFile::exists(TTagService::BackupFileName(file)));
}

}  // namespace
}  // namespace corvane
