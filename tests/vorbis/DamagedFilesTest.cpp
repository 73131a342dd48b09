// FLAC and Ogg files cut short or with bytes changed in their metadata: what
// is intact loads, nothing crashes, and a save never writes into a file whose
// metadata it could not read to its end.
#include <gtest/gtest.h>

#include "tags/core/Tags.h"
#include "tests/support/TestSupport.h"
#include "tests/vorbis/VorbisTestSupport.h"

namespace velmora {
namespace {

struct TDamageCase {
    const char* Fixture;
    TTagType Type;
};

const TDamageCase kCases[] = {
    {"flac-pictures.flac", ttFlac},       {"flac-id3v2.flac", ttFlac},          {"flac-ogg.oga", ttFlac},
    {"vorbis-picture.ogg", ttOpusVorbis}, {"opus-picture.opus", ttOpusVorbis}, {"theora.ogv", ttOpusVorbis},
};

// Where the metadata ends: after the last FLAC block, or after the last
// header page of the tag's stream (the first stream in these files).
size_t MetadataEnd(const std::vector<uint8_t>& bytes) {
    size_t start = 0;
    if (bytes.size() > 10 && bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3')
        start = 10 + ((bytes[6] << 21) | (bytes[7] << 14) | (bytes[8] << 7) | bytes[9]);
    if (bytes[start] == 'f') return test::ReadRawFlac(bytes, start).AudioOffset;
    const test::TRawOgg ogg = test::ReadRawOgg(bytes, start);
    const uint32_t first = ogg.Pages.front().Serial;
    size_t end = 0;
    for (const auto& page : ogg.Pages) {
        if (page.Serial != first) continue;
        if (page.Granule != 0 && page.Granule != ~uint64_t(0)) break;
        end = static_cast<size_t>(page.Position) + page.Bytes.size();
    }
    return end;
}

// Saves a new title into the bytes; the result code, the bytes after.
int SaveTitle(std::vector<uint8_t>& bytes, TTagType type) {
    TMemoryStream stream(bytes);
    TTags tags;
    tags.LoadFromStream(stream);
    tags.SetText(u"TITLE", u"Damaged?");
    int result = tags.SaveToStream(stream, true, type);
    bytes = stream.Bytes();
    return result;
}

TEST(DamagedFiles, MetadataCutShortLoadsWhatIsThereAndIsNeverWritten) {
    for (const TDamageCase& c : kCases) {
        SCOPED_TRACE(c.Fixture);
        const auto whole = test::ReadFileBytes(test::FixturePath(c.Fixture));
        const size_t end = MetadataEnd(whole);
        ASSERT_GT(end, 0u);
        for (size_t cut = 1; cut < end; cut += 1 + cut / 8) {
            SCOPED_TRACE(cut);
            std::vector<uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
            const auto before = bytes;
            EXPECT_NE(SaveTitle(bytes, c.Type), 0);
            EXPECT_EQ(bytes, before);
        }
    }
}

TEST(DamagedFiles, ChangedBytesInTheMetadataNeverBreakAWrittenFile) {
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (const TDamageCase& c : kCases) {
        SCOPED_TRACE(c.Fixture);
        const auto whole = test::ReadFileBytes(test::FixturePath(c.Fixture));
        const size_t end = MetadataEnd(whole);
        for (int round = 0; round < 150; ++round) {
            std::vector<uint8_t> bytes = whole;
            for (int changes = 1 + round % 3; changes > 0; --changes)
                bytes[next() % end] = static_cast<uint8_t>(next());
            const auto before = bytes;
            if (SaveTitle(bytes, c.Type) != 0) {
                EXPECT_EQ(bytes, before) << round;
                continue;
            }
            TMemoryStream stream(bytes);
            TTags reloaded;
            ASSERT_EQ(reloaded.LoadFromStream(stream), 0);
            EXPECT_EQ(reloaded.GetText(u"TITLE"), u"Damaged?") << round;
        }
    }
}

}  // namespace
}  // namespace velmora
