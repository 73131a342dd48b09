#include <gtest/gtest.h>

#include <zlib.h>

#include "tags/core/Tags.h"
#include "tags/id3v2/Compression.h"
#include "tags/id3v2/ID3v2Tag.h"
#include "tags/id3v2/Frames.h"
#include "tests/id3v2/FrameTestSupport.h"

namespace velmora {
namespace {

using namespace std::string_literals;
using test::Bytes;
using test::TBytes;

// A zlib stream of count zero bytes, deflated from a small buffer: the test
// never holds the inflated size in memory.
TBytes DeflatedZeros(size_t count) {
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, Z_BEST_COMPRESSION), Z_OK);
    const TBytes zeros(1 << 20, 0);
    TBytes out;
    uint8_t chunk[1 << 16];
    for (;;) {
        const size_t feed = std::min(count, zeros.size());
        count -= feed;
        z.next_in = const_cast<Bytef*>(zeros.data());
        z.avail_in = static_cast<uInt>(feed);
        const int flush = count == 0 ? Z_FINISH : Z_NO_FLUSH;
        int status;
        do {
            z.next_out = chunk;
            z.avail_out = sizeof(chunk);
            status = deflate(&z, flush);
            out.insert(out.end(), chunk, chunk + (sizeof(chunk) - z.avail_out));
        } while (z.avail_out == 0);
        if (flush == Z_FINISH) {
            EXPECT_EQ(status, Z_STREAM_END);
            break;
        }
    }
    deflateEnd(&z);
    return out;
}

TBytes Sample() {
    TBytes data;
    for (int i = 0; i < 5000; ++i) data.push_back(static_cast<uint8_t>("ID3 frame "[i % 10]));
    return data;
}

TEST(ID3v2Compression, FrameRoundTripsThroughBothVersions) {
    for (uint8_t version : {3, 4}) {
        SCOPED_TRACE(int(version));
        TID3v2Frames frames;
        frames.MajorVersion = version;
        TID3v2Frame& f = *frames.AddFrameEx("TXXX");
        f.SetData(Sample());
        ASSERT_TRUE(f.Compress());
        EXPECT_TRUE(f.Compressed);
        EXPECT_TRUE(f.DataLengthIndicator);
        EXPECT_EQ(f.DataLengthIndicatorValue, 5000u);
        EXPECT_LT(f.Data().size(), 200u);
        EXPECT_TRUE(f.Compress());  // no second layer
        EXPECT_LT(f.Data().size(), 200u);

        TID3v2Frames back;
        back.MajorVersion = version;
        test::LoadAllFrames(back, test::WriteFrames(frames));
        ASSERT_EQ(back.FrameCount(), 1);
        TID3v2Frame& r = *back.Frames[0];
        EXPECT_TRUE(r.Compressed);
        EXPECT_EQ(r.DataLengthIndicatorValue, 5000u);
        ASSERT_TRUE(r.DeCompress());
        EXPECT_FALSE(r.Compressed);
        EXPECT_FALSE(r.DataLengthIndicator);
        EXPECT_EQ(r.Data(), Sample());
    }
}

TEST(ID3v2Compression, TheStatedLengthIsNoBound) {
    const TBytes packed = DeflatedZeros(1000);
    TBytes out;
    EXPECT_EQ(ZlibInflate(packed.data(), packed.size(), 1000, out), TInflateResult::Ok);
    EXPECT_EQ(out.size(), 1000u);
    EXPECT_EQ(ZlibInflate(packed.data(), packed.size(), 999, out), TInflateResult::TooLarge);
    EXPECT_TRUE(out.empty());

    // Writers get the stated length wrong; like the peers, the frame inflates
    // to what its data holds, within the caps, whatever it states.
    for (uint32_t stated : {0u, 100u, 4096u}) {
        TID3v2Frames frames;
        TID3v2Frame& f = *frames.AddFrameEx("TIT2");
        f.SetData(packed);
        f.Compressed = f.DataLengthIndicator = true;
        f.DataLengthIndicatorValue = stated;
        EXPECT_TRUE(f.DeCompress()) << stated;
        EXPECT_EQ(f.Data(), TBytes(1000, 0));
        EXPECT_FALSE(f.Compressed);
    }
}

// About 65 KB of zlib data that would inflate to more than the cap, in a
// frame whose 2.3 header claims 4 GiB: refused, and the frame keeps its bytes.
TEST(ID3v2Compression, DecompressionBombIsRefused) {
    const TBytes bomb = DeflatedZeros(kMaxInflatedFrameSize + (1 << 20));
    ASSERT_LT(bomb.size(), 200'000u);
    TBytes body = Bytes("TIT2");
    PutU32BE(body, static_cast<uint32_t>(bomb.size() + 4));
    PutU16BE(body, 0x0080);
    PutU32BE(body, 0xFFFFFFFF);
    body.insert(body.end(), bomb.begin(), bomb.end());

    TID3v2Frames frames;
    test::LoadAllFrames(frames, body);
    ASSERT_EQ(frames.FrameCount(), 1);
    TID3v2Frame& f = *frames.Frames[0];
    EXPECT_FALSE(f.DeCompress());
    EXPECT_TRUE(f.Compressed);
    EXPECT_EQ(f.Data(), bomb);

    TBytes out;
    EXPECT_EQ(ZlibInflate(bomb.data(), bomb.size(), kMaxInflatedFrameSize, out), TInflateResult::TooLarge);
}

TEST(ID3v2Compression, DamagedDataKeepsTheFrameAsRead) {
    TBytes packed;
    ASSERT_TRUE(ZlibDeflate(Sample().data(), Sample().size(), packed));
    struct TCase {
        const char* Name;
        TBytes Data;
        bool Encrypted;
    };
    const std::vector<TCase> cases = {
        {"cut short", TBytes(packed.begin(), packed.end() - 10), false},
        {"not zlib", Bytes("this is no zlib stream"), false},
        {"four bytes", TBytes(packed.begin(), packed.begin() + 4), false},
        {"encrypted", packed, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TID3v2Frames frames;
        TID3v2Frame& f = *frames.AddFrameEx("TIT2");
        f.SetData(c.Data);
        f.Compressed = true;
        f.Encrypted = c.Encrypted;
        EXPECT_FALSE(f.DeCompress());
        EXPECT_TRUE(f.Compressed);
        EXPECT_EQ(f.Data(), c.Data);
    }
}

// A 2.3 tag of compressed frames in front of a little audio.
TBytes TagOfCompressedFrames(const std::vector<std::pair<std::string, TBytes>>& frames) {
    TBytes body;
    for (const auto& [id, packed] : frames) {
        const TBytes header = Bytes(id);
        body.insert(body.end(), header.begin(), header.end());
        PutU32BE(body, static_cast<uint32_t>(packed.size() + 4));
        PutU16BE(body, 0x0080);
        PutU32BE(body, 0);  // the stated length is no bound anyway
        body.insert(body.end(), packed.begin(), packed.end());
    }
    TBytes tag = Bytes("ID3\x03\x00\x00"s);
    PutSyncSafe32(tag, static_cast<uint32_t>(body.size()));
    tag.insert(tag.end(), body.begin(), body.end());
    const TBytes audio(64, 0x55);
    tag.insert(tag.end(), audio.begin(), audio.end());
    return tag;
}

// Twenty frames of 4 MiB of zeros each, in a tag of about 80 KB: together
// they inflate to no more than the tag's allowance, not to 80 MiB.
TEST(ID3v2Compression, ATagInflatesToABoundedMultipleOfItsBytes) {
    // Zeros: a user text of no description and no value, whatever its length.
    std::vector<std::pair<std::string, TBytes>> frames(20, {"TXXX", DeflatedZeros(4 << 20)});
    frames.push_back({"TIT2", [] {
                          TBytes packed;
                          const TBytes title = Bytes("\x00Last title"s);
                          EXPECT_TRUE(ZlibDeflate(title.data(), title.size(), packed));
                          return packed;
                      }()});
    const TBytes file = TagOfCompressedFrames(frames);

    TTags tags;
    ASSERT_EQ(tags.LoadFromMemory(file.data(), static_cast<int64_t>(file.size())), 0);
    const TID3v2Tag& tag = tags.Native<TID3v2Tag>();
    ASSERT_EQ(tag.FrameCount(), 21);
    const uint64_t allowance = InflateAllowanceFor(tag.Size);
    EXPECT_LT(allowance, uint64_t(8) << 20);
    uint64_t inflated = 0;
    for (const auto& frame : tag.Frames)
        if (const TBytes* value = frame->Value(); value != nullptr && frame->Compressed) inflated += value->size();
    EXPECT_GT(inflated, 0u);  // what fits is read
    // What was kept, and the work on the frames that did not fit, stay within it.
    EXPECT_LE(tag.InflateAllowance + inflated, allowance);
}

// A compressed frame that no item comes from is not inflated when the file
// is loaded, and a save writes it back as it was.
TEST(ID3v2Compression, FramesWhoseValueIsNotReadStayCompressed) {
    TBytes privateData = Bytes("owner@example.com"s);
    privateData.push_back(0);
    privateData.resize(5000, 0x42);
    TBytes packedPrivate, packedTitle;
    ASSERT_TRUE(ZlibDeflate(privateData.data(), privateData.size(), packedPrivate));
    const TBytes title = Bytes("\x00" "Compressed title"s);
    ASSERT_TRUE(ZlibDeflate(title.data(), title.size(), packedTitle));
    const TBytes file = TagOfCompressedFrames({{"PRIV", packedPrivate}, {"TIT2", packedTitle}});

    TTags tags;
    ASSERT_EQ(tags.LoadFromMemory(file.data(), static_cast<int64_t>(file.size())), 0);
    EXPECT_EQ(tags.GetText(u"TITLE"), u"Compressed title");
    const TID3v2Tag& tag = tags.Native<TID3v2Tag>();
    EXPECT_EQ(tag.InflateAllowance, InflateAllowanceFor(tag.Size) - title.size());  // the title only

    tags.SetText(u"TITLE", u"New title");
    TMemoryStream saved(file);
    ASSERT_EQ(tags.SaveToStream(saved, true, ttID3v2), 0);
    TTags reloaded;
    ASSERT_EQ(reloaded.LoadFromStream(saved), 0);
    EXPECT_EQ(reloaded.GetText(u"TITLE"), u"New title");
    const TID3v2Tag& written = reloaded.Native<TID3v2Tag>();
    const TID3v2Frame* frame = written.Frame(written.FrameExists("PRIV"));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->Compressed);
    EXPECT_EQ(frame->Data(), packedPrivate);
    ASSERT_NE(frame->Value(), nullptr);
    EXPECT_EQ(*frame->Value(), privateData);
}

}  // namespace
}  // namespace velmora
