// The picture list through records and files.
#include "tests/kestrine/KestrineTestSupport.h"

namespace kestrine::test {
namespace {

std::vector<uint8_t> PictureBytes(const VelmoraCoverArt& record) {
    // Data points at memory the library holds. The bytes are copied out so they can be compared
    // with a file's contents.
    const auto* data = static_cast<const uint8_t*>(record.Data);
    return std::vector<uint8_t>(data, data + record.DataSize);
}

TEST(KestrinePictures, RecordsDescribeTheLoadedPictures) {
    TInstance in;
    ASSERT_EQ(in.Load(FixturePath("id3v24-mutagen.mp3")), VELMORA_OK);
    ASSERT_EQ(Velmora_CoverArtCount(in, VELMORA_TT_AUTOMATIC), 2);
    VelmoraCoverArt record{};
    // In these tests picture names read "Cover art N", with N one more than the index: index 1
    // gives "Cover art 2".
    ASSERT_EQ(Velmora_GetCoverArt(in, VELMORA_TT_AUTOMATIC, 1, &record), 1);
    EXPECT_EQ(U8(record.Name), "Cover art 2");
    EXPECT_EQ(U8(record.Description), "Cover");
    EXPECT_EQ(U8(record.MIMEType), "image/jpeg");
    EXPECT_EQ(record.CoverType, 3u);
    EXPECT_EQ(record.PictureFormat, VELMORA_PF_JPEG);
    EXPECT_EQ(PictureBytes(record), ReadFileBytes(FixturePath("cover.jpg")));
    // Index 2 equals the count of 2, so the read fails with 0.
    EXPECT_EQ(Velmora_GetCoverArt(in, VELMORA_TT_AUTOMATIC, 2, &record), 0);

    TTempDir dir;
    const std::string out = dir.File("back.png");
    // The Ex call writes picture 0 to the file and also fills the record, whose CoverType 4 comes
    // from that picture.
    ASSERT_EQ(Velmora_GetCoverArtToFileEx(in, VELMORA_TT_AUTOMATIC, 0, U16(out).c_str(), &record), 1);
    EXPECT_EQ(ReadFileBytes(out), ReadFileBytes(FixturePath("cover.png")));
    EXPECT_EQ(record.CoverType, 4u);
    // An existing file is replaced whole.
    WriteFileBytes(out, std::vector<uint8_t>(1000, 7));
    ASSERT_EQ(Velmora_GetCoverArtToFile(in, VELMORA_TT_AUTOMATIC, 1, U16(out).c_str()), 1);
    EXPECT_EQ(ReadFileBytes(out), ReadFileBytes(FixturePath("cover.jpg")));
    // A folder that does not exist cannot take the file, and the call returns 0.
    EXPECT_EQ(Velmora_GetCoverArtToFile(in, VELMORA_TT_AUTOMATIC, 0, u"/nonexistent/folder/x.png"), 0);
    // Without a bitmap handle on this system.
    EXPECT_EQ(Velmora_GetCoverArtBitmapHandle(in, VELMORA_TT_AUTOMATIC, 0), nullptr);
}

TEST(KestrinePictures, AddedAndReplacedPicturesAreSavedForPeers) {
    VELMORA_REQUIRE_TOOLS("ffmpeg", "mutagen");
    TTempDir dir;
    const std::string file = dir.CopyFixture("plain.mp3");
    const std::string audio = AudioMd5(file);
    const std::u16string png = U16(FixturePath("cover.png"));
    const std::u16string jpeg = U16(FixturePath("cover.jpg"));
    TInstance in;
    ASSERT_EQ(in.Load(file), VELMORA_OK);
    ASSERT_EQ(Velmora_SetTag(in, u"TITLE", u"With pictures", VELMORA_TT_AUTOMATIC), 1);

    // From a file: the format from its bytes, its name as the description.
    ASSERT_EQ(Velmora_AddCoverArtFromFileAutomatic(in, VELMORA_TT_AUTOMATIC, png.c_str(), nullptr, nullptr, 3, 0), 0);
    VelmoraCoverArt record{};
    ASSERT_EQ(Velmora_GetCoverArt(in, VELMORA_TT_AUTOMATIC, 0, &record), 1);
    EXPECT_EQ(U8(record.Name), "Cover art 1");
    EXPECT_EQ(U8(record.Description), "cover.png");
    EXPECT_EQ(U8(record.MIMEType), "image/png");
    EXPECT_EQ(record.PictureFormat, VELMORA_PF_PNG);
    // Replacing the front cover drops the old one.
    ASSERT_EQ(Velmora_AddCoverArtFromFileAutomatic(in, VELMORA_TT_AUTOMATIC, jpeg.c_str(), u"Front", u"Front cover",
                                                   3, 1),
              0);
    // With the last argument 1, the new type-3 JPEG replaced the earlier type-3 PNG, leaving a
    // single picture.
    EXPECT_EQ(Velmora_CoverArtCount(in, VELMORA_TT_AUTOMATIC), 1);

    // From a record; what the caller leaves out comes from the bytes.
    const std::vector<uint8_t> pngBytes = ReadFileBytes(FixturePath("cover.png"));
    VelmoraCoverArt back{};
    // MIMEType and PictureFormat are left zero; the check at 271 shows they come from the PNG
    // bytes.
    back.Data = pngBytes.data();
    back.DataSize = pngBytes.size();
    back.Description = u"Back side";
    back.CoverType = 4;
    ASSERT_EQ(Velmora_AddCoverArt(in, VELMORA_TT_AUTOMATIC, &back), 1);
    ASSERT_EQ(Velmora_GetCoverArt(in, VELMORA_TT_AUTOMATIC, 1, &record), 1);
    EXPECT_EQ(U8(record.Name), "Cover art 2");
    EXPECT_EQ(U8(record.MIMEType), "image/png");
    // A leaflet from a file with the record's fields, then replaced by a record.
    VelmoraCoverArt leaflet{};
    leaflet.Description = u"Leaflet";
    leaflet.CoverType = 5;
    // Returns 2, the index of the third picture.
    ASSERT_EQ(Velmora_AddCoverArtFromFile(in, VELMORA_TT_AUTOMATIC, jpeg.c_str(), &leaflet), 2);
    // Replacing picture 2 from a file changes its bytes and MIME type; its name "Cover art 3"
    // stays.
    ASSERT_EQ(Velmora_SetCoverArtFromFile(in, VELMORA_TT_AUTOMATIC, 2, png.c_str(), &leaflet), 1);
    ASSERT_EQ(Velmora_GetCoverArt(in, VELMORA_TT_AUTOMATIC, 2, &record), 1);
    EXPECT_EQ(U8(record.MIMEType), "image/png");
    EXPECT_EQ(U8(record.Name), "Cover art 3") << "the name stays";
    back.Description = u"Back again";
    ASSERT_EQ(Velmora_SetCoverArt(in, VELMORA_TT_AUTOMATIC, 1, &back), 1);
    // Index 3 is past the three pictures, so nothing is set and the call returns 0.
    EXPECT_EQ(Velmora_SetCoverArt(in, VELMORA_TT_AUTOMATIC, 3, &back), 0);
    ASSERT_EQ(in.Save(file), VELMORA_OK);

    TPeerTags peer = PeerTags(file);
    ASSERT_TRUE(peer.Ok) << peer.Error;
    // The sizes are the byte lengths of cover.jpg and cover.png as the peer reports them.
    EXPECT_EQ(peer.Get("id3v2.APIC:Front cover"), "type=3 mime=image/jpeg size=207");
    EXPECT_EQ(peer.Get("id3v2.APIC:Back again"), "type=4 mime=image/png size=96");
    EXPECT_EQ(peer.Get("id3v2.APIC:Leaflet"), "type=5 mime=image/png size=96");
    EXPECT_EQ(AudioMd5(file), audio);

    // These deletions change only the instance; the file saved above keeps its three pictures.
    // After one deletion, two remain, so index 2 is past the end.
    ASSERT_EQ(Velmora_DeleteCoverArt(in, VELMORA_TT_AUTOMATIC, 0), 1);
    EXPECT_EQ(Velmora_DeleteCoverArt(in, VELMORA_TT_AUTOMATIC, 2), 0);
    EXPECT_EQ(Velmora_CoverArtCount(in, VELMORA_TT_AUTOMATIC), 2);
    // A missing file yields -1, and the replace flag then removes nothing.
    EXPECT_EQ(Velmora_AddCoverArtFromFileAutomatic(in, VELMORA_TT_AUTOMATIC, u"/nonexistent/x.png", nullptr, nullptr,
                                                   3, 1),
              -1);
    EXPECT_EQ(Velmora_CoverArtCount(in, VELMORA_TT_AUTOMATIC), 2) << "a failed add replaces nothing";
}

TEST(KestrinePictures, ALoadWithoutPicturesKeepsThoseOfTheFile) {
    VELMORA_REQUIRE_TOOLS("mutagen");
    TTempDir dir;
    const std::string file = dir.CopyFixture("id3v24-mutagen.mp3");
    TInstance in;
    // The last argument 0 loads without pictures; TInstance::Load passes 1. The count reads 0, yet
    // the save below keeps the file's own pictures, as the peer shows.
    ASSERT_EQ(Velmora_Load(in, U16(file).c_str(), VELMORA_TT_AUTOMATIC, 0), VELMORA_OK);
    EXPECT_EQ(Velmora_CoverArtCount(in, VELMORA_TT_AUTOMATIC), 0);
    ASSERT_EQ(Velmora_SetTag(in, u"TITLE", u"Text only", VELMORA_TT_AUTOMATIC), 1);
    ASSERT_EQ(in.Save(file), VELMORA_OK);
    TPeerTags peer = PeerTags(file);
    EXPECT_EQ(peer.Get("id3v2.TIT2"), "Text only");
    EXPECT_EQ(peer.Get("id3v2.APIC:Cover"), "type=3 mime=image/jpeg size=207");
    EXPECT_EQ(peer.Get("id3v2.APIC:Back"), "type=4 mime=image/png size=96");
}

}  // namespace
}  // namespace kestrine::test
