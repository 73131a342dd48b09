// The tag inside WAV, RF64, AIFF, DSF and DFF files: gained, updated and
// removed with the container's size fields consistent, and refused (with the
// file untouched) when the container's own sizes cannot be trusted.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "tests/id3v2tag/TagTestSupport.h"
#include "tests/support/SparseStream.h"

namespace velmora::test {
namespace {

// Builds small untagged WAV, RF64, AIFF, DSF and DFF files and checks the bytes the library writes
// into them against a layout parser of its own. CheckLayout walks each container with Read and
// TagLength, checks every size field and returns where the tag sits. The first test saves a tag
// into every host case, grows it, shrinks it in place and removes it, and expects the original
// bytes back. The others check WAV chunk padding, and check that containers whose sizes contradict
// the bytes are refused with the file unchanged.
enum class THost { WAV, RF64, AIFF, DSF, DFF };

// Builds an unsigned value from `bytes` bytes at `at`: for little endian the loop starts at the
// last byte, so {0x34, 0x12} gives 0x1234 either way round. f.at throws when the field runs past
// the buffer.
uint64_t Read(const TBytes& f, size_t at, int bytes, bool bigEndian) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        const uint8_t b = f.at(at + static_cast<size_t>(bigEndian ? i : bytes - 1 - i));
        value = (value << 8) | b;
    }
    return value;
}

// Returns -1 unless ten header bytes fit and the ID3 magic is there; otherwise the ten-byte header
// plus the syncsafe size in header bytes 6 to 9.
int64_t TagLength(const TBytes& f, size_t at) {
    if (at + 10 > f.size() || std::memcmp(f.data() + at, "ID3", 3) != 0) return -1;
    TByteReader reader(f.data() + at + 6, 4);
    return 10 + reader.SyncSafe32();
}

// Checks the host's size fields and chunk list against the bytes, read here
// independently of the library. Returns the offset of the tag (0 when none)
// or -1 with a failure recorded.
int64_t CheckLayout(const TBytes& f, THost host) {
    // DSF keeps its total size at offset 12 and a metadata pointer at offset 20, both as 8-byte
    // little-endian values, and has no chunk walk; a zero pointer means no tag.
    const int64_t size = static_cast<int64_t>(f.size());
    if (host == THost::DSF) {
        EXPECT_EQ(Read(f, 12, 8, false), f.size()) << "DSF total size";
        const uint64_t pointer = Read(f, 20, 8, false);
        if (pointer == 0) return 0;
        EXPECT_EQ(TagLength(f, pointer), size - static_cast<int64_t>(pointer)) << "the tag ends the file";
        return static_cast<int64_t>(pointer);
    }
    const bool big = host == THost::AIFF || host == THost::DFF;
    // DFF chunk headers carry an 8-byte size, so they are 12 bytes long; the first chunk follows
    // the form header and type, at 16 for DFF and 12 for the others.
    const int header = host == THost::DFF ? 12 : 8;
    int64_t at = host == THost::DFF ? 16 : 12;
    std::map<std::string, uint64_t> ds64;
    if (host == THost::DFF) {
        EXPECT_EQ(Read(f, 4, 8, true) + 12, f.size()) << "FRM8 size";
    } else if (host == THost::RF64) {
        // RF64 puts 0xFFFFFFFF in the 32-bit size, and the real RIFF size and data size sit in the
        // ds64 body at offsets 20 and 28.
        EXPECT_EQ(Read(f, 4, 4, false), 0xFFFFFFFFu);
        EXPECT_EQ(std::string(f.begin() + 12, f.begin() + 16), "ds64");
        EXPECT_EQ(Read(f, 20, 8, false) + 8, f.size()) << "ds64 RIFF size";
        ds64["data"] = Read(f, 28, 8, false);
    } else {
        EXPECT_EQ(Read(f, 4, 4, big) + 8, f.size()) << "container size";
    }
    int64_t tag = 0;
    while (at + header <= size) {
        const std::string id(f.begin() + at, f.begin() + at + 4);
        uint64_t length = Read(f, static_cast<size_t>(at + 4), header - 4, big);
        // Only ids entered from ds64 (here just "data") have their placeholder size replaced.
        if (length == 0xFFFFFFFF && ds64.count(id)) length = ds64[id];
        const int64_t body = at + header;
        if (id == "id3 " || id == "ID3 ") {
            tag = body;
            // Our chunks hold exactly the tag; RIFF and AIFF ones are even.
            EXPECT_EQ(TagLength(f, static_cast<size_t>(body)), static_cast<int64_t>(length));
            if (host != THost::DFF) {
                EXPECT_EQ(length % 2, 0u);
            }
        }
        // An odd body is followed by one pad byte, so 801 bytes of data advance 8 + 802.
        at = body + static_cast<int64_t>(length + (length & 1));
    }
    // A chunk that runs past the end leaves `at` beyond `size` and fails here.
    EXPECT_EQ(at, size) << "the chunks end with the file";
    return tag;
}

TBytes Rf64File() {
    const TBytes data(1600, 0x11);
    // The ds64 body holds a RIFF size of 0 (patched below), the data size, 800 sample frames (1600
    // bytes of 16-bit mono) and an empty table.
    const TBytes ds64 = Cat({LE64(0), LE64(data.size()), LE64(800), LE32(0)});
    TBytes chunks = Cat({RiffChunk("ds64", ds64), RiffChunk("fmt ", WaveFmt(1, 1, 8000, 16)), Ascii("data"),
                         LE32(0xFFFFFFFF), data});
    TBytes file = Cat({Ascii("RF64"), LE32(0xFFFFFFFF), Ascii("WAVE"), chunks});
    const TBytes riffSize = LE64(file.size() - 8);
    // The RIFF size goes into the ds64 body at offset 20, after the whole file has been built.
    std::copy(riffSize.begin(), riffSize.end(), file.begin() + 20);
    return file;
}

struct THostCase {
    const char* Name;
    THost Host;
    TBytes File;
};

std::vector<THostCase> HostCases() {
    // The first WAV case ends with a LIST chunk after an odd 801-byte data chunk, so the tag must
    // go in after a padded chunk.
    return {
        {"wav", THost::WAV, Riff("RIFF", Cat({RiffChunk("fmt ", WaveFmt(1, 1, 8000, 16)), RiffChunk("data", TBytes(801, 3)),
                                             RiffChunk("LIST", Ascii("INFOnone"))}))},
        // An extensible format's 40-byte fmt chunk is passed by its declared size.
        {"wav fmt 40", THost::WAV, Riff("RIFF", Cat({RiffChunk("fmt ", Cat({WaveFmt(0xFFFE, 2, 8000, 16), LE16(22),
                                                                           TBytes(22, 0)})),
                                                    RiffChunk("data", TBytes(800, 3))}))},
        {"rf64", THost::RF64, Rf64File()},
        {"aiff", THost::AIFF, AiffFile(1, 400, 16, 8000, 800)},
        {"dsf", THost::DSF, DsfFile(2, 2822400, 4096, 1024)},
        {"dff", THost::DFF, DffFile(2822400, 2, 1001)},
    };
}

TEST(ID3v2TagContainers, GainUpdateAndLoseATag) {
    for (const THostCase& c : HostCases()) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(CheckLayout(c.File, c.Host), 0);
        TID3v2Tag tag;
        // None of the fixtures carries a tag yet.
        ASSERT_EQ(LoadBytes(tag, c.File), id3v2result::kNoTag);
        SetText(tag, "TIT2", u"Inside");

        int result = -1;
        const TBytes gained = SaveBytes(tag, c.File, &result);
        ASSERT_EQ(result, 0);
        const int64_t at = CheckLayout(gained, c.Host);
        ASSERT_GT(at, 0);
        TID3v2Tag reloaded;
        ASSERT_EQ(LoadBytes(reloaded, gained), 0);
        EXPECT_EQ(FrameText(reloaded, "TIT2"), "Inside");
        // The reloaded position must be the body offset of the id3 chunk as parsed independently.
        EXPECT_EQ(reloaded.Position(), at);
        EXPECT_GT(reloaded.PlayTime(), 0);

        // Larger, without padding: the chunk is rebuilt. Then 100 bytes smaller:
        // written in place with 100 bytes of padding.
        TBytes filler(3000, 'f');
        // A TXXX body starts with its text encoding byte, and 0 there selects ISO-8859-1.
        filler[0] = 0;
        reloaded.AddFrameEx("TXXX")->SetData(filler);
        // With no padding requested the frame cannot fit the old chunk, so the chunk is rebuilt
        // larger.
        reloaded.PaddingToWrite = 0;
        const TBytes grown = SaveBytes(reloaded, gained, &result);
        ASSERT_EQ(result, 0);
        CheckLayout(grown, c.Host);
        filler.resize(2900);
        reloaded.Frame(reloaded.FrameExists("TXXX"))->SetData(filler);
        reloaded.PaddingToWrite = 4096;
        // The frame is now 100 bytes shorter than the chunk written for it, so the save goes in
        // place: the file size stays the same and the 100 freed bytes become padding, even though
        // 4096 was asked for.
        const TBytes shrunk = SaveBytes(reloaded, grown, &result);
        ASSERT_EQ(result, 0);
        CheckLayout(shrunk, c.Host);
        EXPECT_EQ(shrunk.size(), grown.size());
        EXPECT_GE(reloaded.PaddingSize, 100u);
        ASSERT_EQ(LoadBytes(tag, shrunk), 0);
        EXPECT_EQ(tag.Frame(tag.FrameExists("TXXX"))->Data(), filler);

        // Removed: the original bytes, exactly.
        TMemoryStream stream(shrunk);
        // Taking the chunk out must also undo every size field, giving back c.File byte for byte;
        // a second removal finds nothing to do.
        ASSERT_EQ(ID3v2RemoveFromStream(stream), 0);
        EXPECT_EQ(stream.Bytes(), c.File);
        EXPECT_EQ(ID3v2RemoveFromStream(stream), id3v2result::kNothingToSave);
    }
}

TEST(ID3v2TagContainers, WavGainsAnEvenChunkAfterItsLastOne) {
    // The first case is the plain WAV whose last chunk is LIST.
    const TBytes wav = HostCases().front().File;
    TID3v2Tag tag;
    SetText(tag, "TIT2", u"Odd");  // 10 + 10 + 9 bytes: odd without padding
    int result = -1;
    const TBytes saved = SaveBytes(tag, wav, &result);
    ASSERT_EQ(result, 0);
    // Only the RIFF size at offset 4 may change; the tag is appended after the last chunk.
    ASSERT_TRUE(std::equal(wav.begin() + 8, wav.end(), saved.begin() + 8));  // all but the RIFF size kept
    const uint32_t chunkSize = static_cast<uint32_t>(Read(saved, wav.size() + 4, 4, false));
    EXPECT_EQ(std::string(saved.begin() + static_cast<long>(wav.size()), saved.begin() + static_cast<long>(wav.size()) + 4),
              "id3 ");
    EXPECT_EQ(chunkSize % 2, 0u);
    // The chunk size includes padding, so it is at least 4096 bytes even for this tiny tag.
    EXPECT_GE(chunkSize, 4096u);
    // The RIFF size grows by the 8-byte chunk header plus the chunk body.
    EXPECT_EQ(Read(saved, 4, 4, false), Read(wav, 4, 4, false) + 8 + chunkSize);
    EXPECT_EQ(saved.size(), wav.size() + 8 + chunkSize);

    // The last chunk's pad byte missing from the file: it is supplied first.
    TBytes unpadded = Riff("RIFF", Cat({RiffChunk("fmt ", WaveFmt(1, 1, 8000, 16)), RiffChunk("data", TBytes(801, 3))}));
    // Drops the data chunk's pad byte; the RIFF size is then set to match the shorter file.
    unpadded.pop_back();
    const TBytes riffSize = LE32(static_cast<uint32_t>(unpadded.size() - 8));
    std::copy(riffSize.begin(), riffSize.end(), unpadded.begin() + 4);
    CheckLayout(SaveBytes(tag, unpadded, &result), THost::WAV);
    EXPECT_EQ(result, 0);
}

TEST(ID3v2TagContainers, UntrustworthyContainersAreRefusedUntouched) {
    TID3v2Tag tag;
    SetText(tag, "TIT2", u"Refused");
    const TBytes fmt = RiffChunk("fmt ", WaveFmt(1, 1, 8000, 16));
    TBytes dsfTooShort = DsfFile(2, 2822400, 4096, 1024);
    dsfTooShort.resize(dsfTooShort.size() - 1);
    TBytes dsfPointerIntoAudio = DsfFile(2, 2822400, 4096, 1024);
    // DsfFile writes a zero metadata pointer (the first test sees no tag there), so setting its
    // low byte makes it point at offset 200.
    dsfPointerIntoAudio[20] = 200;
    TBytes dffTooShort = DffFile(2822400, 2, 1000);
    dffTooShort.resize(dffTooShort.size() - 1);
    struct {
        const char* Name;
        TBytes File;
        int Result;
    } const cases[] = {
        {"wav data beyond the end", Riff("RIFF", Cat({fmt, Ascii("data"), LE32(5000), TBytes(100, 0)})),
         id3v2result::kInconsistent},
        {"wav chunk beyond the RIFF size",
         Cat({Ascii("RIFF"), LE32(4 + 24 + 8), Ascii("WAVE"), fmt, RiffChunk("data", TBytes(100, 0))}),
         id3v2result::kInconsistent},
        {"rf64 without WAVE", Cat({Ascii("RF64"), LE32(0xFFFFFFFF), Ascii("AVI "), fmt}), id3v2result::kRF64NotWave},
        {"rf64 without ds64", Cat({Ascii("RF64"), LE32(0xFFFFFFFF), Ascii("WAVE"), fmt}), id3v2result::kInconsistent},
        {"aiff sound beyond the end", Cat({Ascii("FORM"), BE32(30), Ascii("AIFF"), Ascii("SSND"), BE32(900), TBytes(10, 0)}),
         id3v2result::kInconsistent},
        {"dsf shorter than its header says", dsfTooShort, id3v2result::kInconsistent},
        {"dsf pointer into the audio", dsfPointerIntoAudio, id3v2result::kInconsistent},
        {"dff shorter than FRM8 says", dffTooShort, id3v2result::kInconsistent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        int result = -1;
        // A refused save hands back the input bytes unchanged.
        EXPECT_EQ(SaveBytes(tag, c.File, &result), c.File);
        EXPECT_EQ(result, c.Result);
    }

    // A RIFF or FORM size that would reach 2^32.
    const uint32_t huge = 0xFFFFF000;
    // The data size fills the rest of the declared RIFF size: 4 bytes of WAVE, 24 of fmt and 8 of
    // data header, plus the data. Any tag chunk added would push the 32-bit size past 2^32.
    const TBytes riffHead = Cat({Ascii("RIFF"), LE32(huge), Ascii("WAVE"), fmt, Ascii("data"), LE32(huge - 4 - 24 - 8)});
    const TBytes formHead = Cat({Ascii("FORM"), BE32(huge), Ascii("AIFF"), Ascii("SSND"), BE32(huge - 4 - 8)});
    for (const TBytes& head : {riffHead, formHead}) {
        // The stream is given the head and a total length of huge + 8, the file size the header
        // declares.
        TSparseStream big(head, int64_t(huge) + 8);
        EXPECT_EQ(tag.SaveToStream(big), id3v2result::kTooLarge);
    }
}

}  // namespace
}  // namespace velmora::test
