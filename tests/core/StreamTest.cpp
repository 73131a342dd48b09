/*
 * Exercises the stream layer and the bounds-checked byte reader: opening and mode checks on
 * TFileStream, the shared Read, ReadBuffer, ReadBytes and CopyFrom rules, TMemoryStream growth,
 * TReadMemoryStream over a borrowed block, and TByteReader at its end. Each test builds its own
 * stream from literal bytes or from a file in a TScratchFolder, so no state passes between tests.
 * Streams signal failure with EStreamError and the byte reader with ETruncated, and the byte
 * reader is also checked to leave its cursor in place after a refused read.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "tags/core/ByteReader.h"
#include "tags/core/Stream.h"
#include "tests/core/CoreTestSupport.h"

namespace velmora {
namespace {

using testing::TScratchFolder;

// Both read and read-write modes refuse a missing file; the empty name gives the scratch folder's
// own path, which is the folder case in the test's name.
TEST(FileStream, OpeningAMissingFileOrAFolderRaises) {
    TScratchFolder folder;
    EXPECT_THROW(TFileStream(folder.Path("missing.mp3"), TFileMode::Read), EStreamError);
    EXPECT_THROW(TFileStream(folder.Path("missing.mp3"), TFileMode::ReadWrite), EStreamError);
    EXPECT_THROW(TFileStream(folder.Path(""), TFileMode::Read), EStreamError);
}

// Ten bytes are written and the file is then cut to four while the position is still at ten; the
// inner scope closes the Create handle before the file is reopened read-only.
TEST(FileStream, ReadsWritesAndResizes) {
    TScratchFolder folder;
    std::string name = folder.Path("a.bin");
    {
        TFileStream file(name, TFileMode::Create);
        file.WriteBuffer("0123456789", 10);
        file.SetSize(4);
        EXPECT_EQ(file.Position(), 4);  // a cut below the position moves it to the end
        EXPECT_EQ(file.GetSize(), 4);
    }
    TFileStream file(name, TFileMode::Read);
    char out[8] = {};
    // Read is the variant that does not raise: asking for 8 bytes from a 4-byte file returns the
    // short count 4.
    EXPECT_EQ(file.Read(out, 8), 4);
    EXPECT_EQ(std::string(out, 4), "0123");
    // BytesRead counts the bytes actually delivered, 4, not the 8 that were asked for.
    EXPECT_EQ(file.BytesRead(), 4);
    // A seek before the start raises instead of clamping to 0.
    EXPECT_THROW(file.Seek(-1, TSeekOrigin::Beginning), EStreamError);
    EXPECT_THROW(file.WriteBuffer("x", 1), EStreamError);  // opened read-only
}

TEST(Stream, ReadBufferRaisesAndReadBytesStopsAtTheEnd) {
    TMemoryStream stream(testing::Bytes("abcdef"));
    stream.SetPosition(4);
    // A count from a damaged size field must not size the allocation.
    EXPECT_EQ(stream.ReadBytes(int64_t(1) << 40), testing::Bytes("ef"));
    // A negative count gives an empty result rather than raising.
    EXPECT_TRUE(stream.ReadBytes(-3).empty());
    stream.SetPosition(2);
    char out[8];
    // ReadBuffer needs the full count: from position 2 only 4 bytes remain, so asking for 5
    // raises.
    EXPECT_THROW(stream.ReadBuffer(out, 5), EStreamError);
}

TEST(Stream, CopyFromCopiesWhatIsLeftOrRaisesWhenShort) {
    TMemoryStream source(testing::Bytes("headbody"));
    source.SetPosition(4);
    TMemoryStream target;
    // A count of -1 copies everything from the source's position onward: 8 - 4 = 4 bytes, "body".
    EXPECT_EQ(target.CopyFrom(source, -1), 4);
    EXPECT_EQ(target.Bytes(), testing::Bytes("body"));
    source.SetPosition(6);
    // From position 6 only 2 bytes remain, fewer than the 3 asked, so CopyFrom raises instead of
    // copying part.
    EXPECT_THROW(target.CopyFrom(source, 3), EStreamError);
}

TEST(MemoryStream, WritingPastTheEndFillsTheGapWithZeros) {
    TMemoryStream stream;
    stream.Seek(3, TSeekOrigin::Beginning);
    stream.WriteBuffer("x", 1);
    // The three bytes skipped by the seek read back as zeros, making the size 4.
    EXPECT_EQ(stream.Bytes(), (std::vector<uint8_t>{0, 0, 0, 'x'}));
    // After the write the position is 4, and -5 would land at -1, so the seek raises.
    EXPECT_THROW(stream.Seek(-5, TSeekOrigin::Current), EStreamError);
}

TEST(ReadMemoryStream, SeeksAndRefusesSizeChanges) {
    const char block[] = "0123456789";
    TReadMemoryStream stream(block, 10);
    // Seeking 3 back from the end of 10 bytes returns the new position, 7.
    EXPECT_EQ(stream.Seek(-3, TSeekOrigin::End), 7);
    char out[5] = {};
    EXPECT_EQ(stream.Read(out, 5), 3);
    EXPECT_EQ(std::string(out, 3), "789");
    // The block is borrowed read-only, so a size change raises.
    EXPECT_THROW(stream.SetSize(2), EStreamError);
    // A null block with a nonzero size reads 0 bytes.
    TReadMemoryStream nothing(nullptr, 10);
    EXPECT_EQ(nothing.Read(out, 5), 0);
}

TEST(ByteReader, NeverReadsPastTheEnd) {
    const std::vector<uint8_t> bytes = {0x12, 0x34, 0x56, 0x78, 0x7F, 0x7F, 0x7F, 0x7F};
    TByteReader reader(bytes);
    // 0x12,0x34 read big-endian gives 0x1234; the next pair 0x56,0x78 read little-endian gives
    // 0x7856.
    EXPECT_EQ(reader.U16BE(), 0x1234);
    EXPECT_EQ(reader.U16LE(), 0x7856);
    // Each syncsafe byte adds 7 bits, so four 0x7F bytes set 28 bits and give 2^28 - 1.
    EXPECT_EQ(reader.SyncSafe32(), (1u << 28) - 1);
    EXPECT_TRUE(reader.AtEnd());

    // Every accessor refuses a read that would cross the end and leaves the cursor.
    const std::vector<std::pair<const char*, std::function<void(TByteReader&)>>> reads = {
        {"U16LE", [](TByteReader& r) { r.U16LE(); }},
        {"U24BE", [](TByteReader& r) { r.U24BE(); }},
        {"U32LE", [](TByteReader& r) { r.U32LE(); }},
        {"U64BE", [](TByteReader& r) { r.U64BE(); }},
        {"SyncSafe32", [](TByteReader& r) { r.SyncSafe32(); }},
        {"Skip", [](TByteReader& r) { r.Skip(2); }},
        {"Take", [](TByteReader& r) { r.Take(SIZE_MAX); }},
        {"Chars", [](TByteReader& r) { r.Chars(2); }},
        {"Seek", [](TByteReader& r) { r.Seek(9); }},
    };
    // Each accessor starts at position 7 with one byte left, and each one needs at least two bytes
    // (Seek(9) targets past the 8-byte end), so every one must raise.
    for (const auto& [name, read] : reads) {
        SCOPED_TRACE(name);
        TByteReader near(bytes);
        near.Seek(7);  // one byte left
        EXPECT_THROW(read(near), ETruncated);
        EXPECT_EQ(near.Position(), 7u);
        // Matching two bytes with one left returns false rather than raising.
        EXPECT_FALSE(near.Matches("\x7F\x7F", 2));
    }
    // The first reader consumed all 8 bytes above, so even one more byte raises.
    EXPECT_THROW(reader.U8(), ETruncated);
    // A reader over a null pointer with size 0 raises on its first byte.
    TByteReader empty(nullptr, 0);
    EXPECT_THROW(empty.U8(), ETruncated);
}

}  // namespace
}  // namespace velmora
