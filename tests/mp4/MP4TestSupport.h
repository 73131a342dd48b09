// Helpers of the MP4 tests: small MP4 files built atom by atom, the atom tree
// of bytes in memory, and AtomicParsley as a peer reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tags/core/Tags.h"
#include "tags/mp4/MP4Atoms.h"
#include "tests/support/TestSupport.h"

namespace velmora::test {

using TBytes = std::vector<uint8_t>;

TBytes Bytes(const std::string& text);
TBytes Join(std::initializer_list<TBytes> parts);
TBytes U32(uint32_t value);
TBytes U64(uint64_t value);
// An atom: 32-bit size, type, body.
TBytes Atom(const char* type, const TBytes& body);
// A full atom: version and flags (zero) before the body.
TBytes FullAtom(const char* type, const TBytes& body);
// An item of "ilst" holding one UTF-8 text.
TBytes TextItem(TFourCC code, const std::string& text);

// A small MP4 file: "ftyp", a media data atom of `mediaSize` counted bytes
// and a "moov" with one AAC track whose "stco" points at every 100th byte
// of it, and an item list. Options change the layout.
struct TMP4Layout {
    bool MoovFirst = true;
    uint32_t FreeAfterMoov = 0;     // a "free" atom right behind "moov" (0: none)
    uint32_t FreeInMeta = 0;        // a "free" atom behind "ilst" inside "meta"
    bool Handler = true;            // "meta" has its "hdlr"
    bool Udta = true;               // "moov" has a "udta"
    bool Co64 = false;              // 64-bit chunk offsets
    uint32_t MediaSize = 1000;
    TBytes Items = TextItem(FourCC("\xA9" "nam"), "Title");
    TBytes ExtraUdta;               // more children of "udta", behind "meta"
};
TBytes MakeMP4(const TMP4Layout& layout);

// The top-level atoms of a file in memory (type and place).
std::vector<TMP4AtomHeader> TopLevel(const TBytes& file);
// The first atom of the path of types below the top level ({"moov", "udta"}).
TMP4AtomHeader Find(const TBytes& file, const std::vector<const char*>& path);
// The chunk offsets of every "stco" and "co64" in the file's "moov".
std::vector<uint64_t> ChunkOffsets(const TBytes& file);
// The `count` bytes at each chunk offset: what the offsets point at.
std::vector<TBytes> ChunkBytes(const TBytes& file, size_t count = 16);

// "NAME=value" for each item of the container, in order.
std::vector<std::string> ItemLines(const TTags& tags);

// AtomicParsley -t: "©nam", "trkn" ("3 of 12"), "----:mean:name" per value;
// "covr" ("2 pieces of artwork").
TPeerTags AtomicParsleyTags(const std::string& path);

}  // namespace velmora::test
