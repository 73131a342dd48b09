// The repair of the size fields: only sizes are rewritten, to what the bytes
// present support, and every change is reported; nothing moves or is cut.
#include <gtest/gtest.h>

#include "tags/wav/WAVTag.h"
#include "tests/wav/WAVTestSupport.h"

namespace velmora::wavtest {
namespace {

// "fmt " of 16 bytes with block align 4, then "data" declaring `declared` with `present` bytes.
TBytes CutFile(uint32_t declared, size_t present) {
    TBytes fmt = Fmt(2, 8000);
    TBytes file = Riff(Cat({fmt, Bytes("data")}));
    PutU32LE(file, declared);
    file.resize(file.size() + present, 0x22);
    const uint32_t riff = declared + 4 + static_cast<uint32_t>(fmt.size()) + 8;
    std::copy_n(reinterpret_cast<const uint8_t*>(&riff), 4, file.begin() + 4);
    return file;
}

TWAVRepair Repair(TBytes& file) {
    TMemoryStream stream(file);
    TWAVRepair repair = TWAVTag::RepairSizes(stream);
    file = stream.Bytes();
    return repair;
}

TEST(WAVRepair, CutDataGetsTheSizeOfWhatIsPresent) {
    TBytes file = CutFile(10000, 9001);
    const size_t length = file.size();
    const TWAVRepair repair = Repair(file);
    EXPECT_EQ(repair.Result, fwrTrue);
    EXPECT_EQ(file.size(), length);  // nothing appended or cut
    EXPECT_EQ(U32At(file, 40), 9001u);
    EXPECT_EQ(U32At(file, 4), 9037u);  // 4 + (8 + 16) + (8 + 9001), no pad byte present
    ASSERT_EQ(repair.Changes.size(), 2u);
    EXPECT_EQ(repair.Changes[0].Field, "data size");
    EXPECT_EQ(repair.Changes[0].OldValue, 10000u);
    EXPECT_EQ(repair.Changes[0].NewValue, 9001u);
    EXPECT_EQ(repair.Changes[1].Field, "RIFF size");

    // Repaired once, the file is whole: a second repair finds nothing.
    const TBytes repaired = file;
    EXPECT_EQ(Repair(file).Result, fwrFalse);
    EXPECT_EQ(file, repaired);
}

TEST(WAVRepair, WhatItLeavesAlone) {
    struct TCase {
        const char* Name;
        TBytes File;
        TFixWAVEResult Expected;
    } cases[] = {
        {"whole file", Riff(Cat({Fmt(), Chunk("data", TBytes(100, 1))})), fwrFalse},
        // Bytes after the declared end of the RIFF data are not counted.
        {"trailing bytes", Cat({Riff(Cat({Fmt(), Chunk("data", TBytes(100, 1))})), Bytes("trailing")}), fwrFalse},
        {"not WAVE", Cat({Bytes("RIFF"), TBytes{4, 0, 0, 0}, Bytes("AVI ")}), fwrUnsupported},
        {"pad byte not zero", Riff(Cat({Chunk("junk", Bytes("odd")), Fmt(), Chunk("data", TBytes(10, 1))})),
         fwrFalse},
        {"another chunk cut", Riff(Cat({Fmt(), Chunk("data", TBytes(10, 1)), Chunk("LIST", Bytes("INFO"), 500)})),
         fwrUnsupported},
        {"RF64 without ds64", Cat({Bytes("RF64"), TBytes{0xFF, 0xFF, 0xFF, 0xFF}, Bytes("WAVE"), Fmt()}),
         fwrUnsupported},
    };
    cases[3].File[12 + 8 + 3] = 0x55;  // the pad byte after "odd"
    cases[3].Expected = fwrUnsupported;
    for (TCase& c : cases) {
        const TBytes before = c.File;
        EXPECT_EQ(Repair(c.File).Result, c.Expected) << c.Name;
        EXPECT_EQ(c.File, before) << c.Name;
    }
}

TEST(WAVRepair, PlaceholderSizesOfAnInterruptedRecording) {
    TBytes file = Riff(Cat({Fmt(), Chunk("data", TBytes(1000, 3), 0xFFFFFFFF)}));
    std::fill_n(file.begin() + 4, 4, 0);  // RIFF size never written
    const TWAVRepair repair = Repair(file);
    EXPECT_EQ(repair.Result, fwrTrue);
    EXPECT_EQ(U32At(file, 4), file.size() - 8);
    EXPECT_EQ(U32At(file, 40), 1000u);
}

TEST(WAVRepair, RF64SizesInDs64) {
    TBytes ds64;
    PutU64LE(ds64, 0);       // RIFF size, wrong
    PutU64LE(ds64, 50000);   // data size, more than present
    PutU64LE(ds64, 12500);   // samples
    PutU32LE(ds64, 0);
    TBytes file = Cat({Bytes("RF64"), TBytes{0xFF, 0xFF, 0xFF, 0xFF}, Bytes("WAVE"), Chunk("ds64", ds64), Fmt(2, 8000),
                       Chunk("data", TBytes(4000, 5), 0xFFFFFFFF)});
    const TWAVRepair repair = Repair(file);
    EXPECT_EQ(repair.Result, fwrTrue);
    TByteReader reader(file.data() + 20, 24);
    EXPECT_EQ(reader.U64LE(), file.size() - 8);
    EXPECT_EQ(reader.U64LE(), 4000u);
    EXPECT_EQ(reader.U64LE(), 1000u);  // data size / block align 4
    EXPECT_EQ(U32At(file, 4), 0xFFFFFFFFu);
}

TEST(WAVRepair, OnSaveWhenAsked) {
    TBytes file = CutFile(10000, 9001);
    TWAVTag tag;
    tag.AutomaticallyFix = true;
    tag.SetText(u"INAM", u"Repaired");
    TMemoryStream stream(file);
    EXPECT_EQ(tag.SaveToStream(stream), wavresult::kSuccess);
    EXPECT_EQ(tag.FixedOnSave.Result, fwrTrue);
    TWAVTag loaded;
    EXPECT_EQ(loaded.LoadFromStream(stream), 0);
    EXPECT_EQ(loaded.GetText(u"INAM"), u"Repaired");
    EXPECT_EQ(loaded.SampleDataSize, 9001);
}

}  // namespace
}  // namespace velmora::wavtest
