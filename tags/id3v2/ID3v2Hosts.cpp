/*
 * Finds ID3v2 tags in host files and reads the chunk lists and DSF headers that hold them. A tag's
 * length comes either from its header alone (TagLengthAt) or from running the real loader without
 * frame data (ReadTagRegion, which ReadLeadingTags chains over back-to-back tags). ScanChunkList
 * reads a RIFF/RF64, AIFF/AIFC or DFF header into a TChunkList: its chunks, its end, whether it is
 * consistent, and how to encode a new size field. The save and removal plans build on that list.
 * ScanDSF checks the DSF header's size and metadata pointer. RF64 chunk sizes are resolved through
 * the ds64 chunk while walking.
 */
#include "tags/id3v2/ID3v2Hosts.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "tags/core/ByteReader.h"
#include "tags/id3v2/ID3v2Tag.h"
#include "tags/riff/Ds64.h"

namespace velmora::id3v2host {

namespace {

// The 4-byte ID and an 8-byte field come first, then the total size at 12 and the metadata pointer
// at 20, each 8 bytes little-endian.
constexpr int64_t kDSFHeaderSize = 28;

// Walks a chunk list; RF64 placeholders are resolved through a "ds64" chunk
// met on the way.
void Walk(TBlockReader& in, int64_t from, int64_t end, TChunkLayout layout, bool rf64,
          const std::function<bool(const TChunk&)>& visit) {
    TDs64 ds64;
    WalkChunks(
        in, from, end, layout,
        [&](const TChunk& chunk) {
            if (rf64 && chunk.ID == "ds64" && !ds64.Present) ds64 = TDs64::Read(in, chunk);
            return visit(chunk);
        },
        [&](const TChunk& chunk) { return rf64 ? ds64.Resolve(chunk) : chunk.DeclaredSize; });
}

// A failed read sets ok to false and returns 0.
uint64_t Read64LE(TBlockReader& in, int64_t at, bool& ok) {
    uint8_t bytes[8];
    ok = in.Read(at, bytes, 8);
    return ok ? TByteReader(bytes, 8).U64LE() : 0;
}

}  // namespace

// Uses the header alone and does not check it. The syncsafe size at bytes 6 to 9 plus 10 header
// bytes gives the length, and a v2.4 footer flag (0x10 in byte 5) adds 10 more. A size field of 00
// 00 02 01 is 257, so the length is 267. A negative offset, a short read or a missing "ID3" gives
// 0.
int64_t TagLengthAt(TBlockReader& in, int64_t offset) {
    uint8_t header[10];
    if (offset < 0 || !in.Read(offset, header, sizeof header) || std::memcmp(header, "ID3", 3) != 0) return 0;
    TByteReader reader(header + 6, 4);
    int64_t length = kID3v2HeaderSize + reader.SyncSafe32();
    if (header[3] == 4 && (header[5] & 0x10)) length += kID3v2HeaderSize;  // footer
    return length;
}

// The tag counts as present only when the loader succeeds and marks it loaded; a thrown exception
// counts as no tag.
TTagRegion ReadTagRegion(TStream& stream, int64_t offset) {
    TTagRegion region;
    uint8_t id[3] = {};
    stream.SetPosition(offset);
    if (stream.Read(id, 3) != 3 || std::memcmp(id, "ID3", 3) != 0) return region;
    // The loader itself, without the frame data it would skip over anyway.
    TID3v2Tag tag;
    tag.ReadFrameData = false;
    tag.ParseAudioAttributes = false;
    try {
        stream.SetPosition(offset);
        region.Present = tag.LoadTagFromStream(stream) == id3v2result::kSuccess && tag.Loaded;
    } catch (const std::exception&) {
        region.Present = false;
    }
    if (!region.Present) return region;
    region.Length = tag.TotalSize();
    region.Complete = !tag.ReadIncomplete();
    region.SizeBelieved = tag.SizeBelieved();
    return region;
}

// Reads tags that follow each other with no gap, each starting where the last one ended, and stops
// at the first offset with no tag. Complete is combined with each tag's own flag.
TLeadingTags ReadLeadingTags(TStream& stream, int64_t start) {
    // A file rarely starts with more than two; a chain of them is no audio.
    constexpr int kMaxTags = 16;
    TLeadingTags tags;
    for (int i = 0; i < kMaxTags; ++i) {
        const TTagRegion region = ReadTagRegion(stream, start + tags.Length);
        if (!region.Present) break;
        tags.Length += region.Length;
        tags.Complete = tags.Complete && region.Complete;
    }
    return tags;
}

int64_t LeadingTagsLength(TStream& stream, int64_t start) { return ReadLeadingTags(stream, start).Length; }

bool IsTagChunk(TSourceFileType type, const std::string& id) {
    switch (type) {
    case sftWAVE:
    // WAVE and RF64 also take "ID32". Types without chunk lists, DSF among them, never match.
    case sftRF64: return id == "id3 " || id == "ID3 " || id == "ID32";
    case sftAIFF:
    case sftDFF: return id == "ID3 " || id == "id3 ";
    default: return false;
    }
}

// Gives the body offset of the tag, or -1. The walk stops at the first tag chunk, so if that chunk
// does not start with "ID3", a later tag chunk is not looked at.
int64_t FindTagInContainer(TBlockReader& in, int64_t start, TSourceFileType type) {
    int64_t from = 0;
    TChunkLayout layout = TChunkLayout::RIFF;
    switch (type) {
    case sftWAVE:
    case sftRF64:
        if (!in.Matches(start + 8, "WAVE")) return -1;
        // 12 bytes skip the container ID, the 32-bit size and the form type.
        from = start + 12;
        break;
    case sftAIFF:
        if (!in.Matches(start + 8, "AIFF") && !in.Matches(start + 8, "AIFC")) return -1;
        from = start + 12;
        layout = TChunkLayout::IFF;
        break;
    case sftDFF:
        // 16 bytes skip "FRM8", its 8-byte size and the "DSD " form type.
        from = start + 16;
        layout = TChunkLayout::DSDIFF;
        break;
    case sftDSF: {
        bool ok = false;
        const uint64_t pointer = Read64LE(in, start + 20, ok);
        // The pointer counts from start and must fall inside the file.
        if (!ok || pointer == 0 || pointer >= static_cast<uint64_t>(in.Size() - start)) return -1;
        const int64_t offset = start + static_cast<int64_t>(pointer);
        return in.Matches(offset, "ID3") ? offset : -1;
    }
    default: return -1;
    }
    int64_t found = -1;
    Walk(in, from, in.Size(), layout, type == sftRF64, [&](const TChunk& chunk) {
        if (!IsTagChunk(type, chunk.ID)) return true;
        if (in.Matches(chunk.Body, "ID3")) found = chunk.Body;
        return false;
    });
    return found;
}

// Odd sizes take a pad byte: a body at 100 of size 7 ends at 108.
int64_t TChunkList::ChunkEnd(const TChunk& chunk) const {
    // Chunks of a consistent list end inside it; only the pad byte of the last
    // may be missing from the file.
    return chunk.Body + chunk.Size + (chunk.Size & 1);
}

const TChunk* TChunkList::FirstTagChunk() const {
    for (const TChunk& chunk : Chunks)
        if (IsTagChunk(Type, chunk.ID)) return &chunk;
    return nullptr;
}

// The field counts the bytes from SizeBase to the list end: DFF has a base of 12, so an end of
// 1012 encodes 1000. An end below the base or a size over SizeLimit gives nothing, and
// SizeFieldBytes picks 4 or 8 bytes.
std::optional<std::vector<uint8_t>> TChunkList::EncodeSize(int64_t newListEnd) const {
    if (newListEnd < SizeBase) return std::nullopt;
    const uint64_t size = static_cast<uint64_t>(newListEnd - SizeBase);
    if (size > SizeLimit) return std::nullopt;
    std::vector<uint8_t> bytes;
    if (SizeFieldBytes == 8) {
        if (BigEndian) PutU64BE(bytes, size);
        else PutU64LE(bytes, size);
    } else {
        if (BigEndian) PutU32BE(bytes, static_cast<uint32_t>(size));
        else PutU32LE(bytes, static_cast<uint32_t>(size));
    }
    return bytes;
}

// Gives nothing for a file that is not one of these hosts. A host it cannot handle comes back as a
// list with Error set.
std::optional<TChunkList> ScanChunkList(TBlockReader& in) {
    const int64_t fileSize = in.Size();
    uint8_t head[16] = {};
    if (!in.Read(0, head, 12)) return std::nullopt;
    TByteReader reader(head, 12);
    const std::string id = reader.Chars(4);
    const uint32_t size32LE = TByteReader(head + 4, 4).U32LE();
    const std::string form(reinterpret_cast<const char*>(head + 8), 4);

    TChunkList list;
    uint64_t listSize = 0;  // what the container's size field says
    bool rf64 = false;
    if (id == "RIFF" || id == "RF64") {
        // Only the placeholder size makes an RF64 file use ds64. With a real 32-bit size it is
        // read like WAVE, though it keeps the RF64 type.
        rf64 = id == "RF64" && size32LE == kRF64SizePlaceholder;
        if (rf64 && form != "WAVE") {
            list.Error = id3v2result::kRF64NotWave;
            return list;
        }
        // A RIFF file of another form (or an RF64 one with a real 32-bit size
        // and another form) is not a WAVE host.
        if (form != "WAVE") return std::nullopt;
        list.Type = id == "RF64" ? sftRF64 : sftWAVE;
        list.NewChunkID = "id3 ";
        list.ListStart = 12;
        listSize = size32LE;
    } else if (id == "FORM") {
        if (form != "AIFF" && form != "AIFC") return std::nullopt;
        list.Type = sftAIFF;
        list.Layout = TChunkLayout::IFF;
        list.BigEndian = true;
        list.NewChunkID = "ID3 ";
        list.ListStart = 12;
        listSize = TByteReader(head + 4, 4).U32BE();
    } else if (id == "FRM8") {
        if (!in.Read(0, head, 16) || std::memcmp(head + 12, "DSD ", 4) != 0) return std::nullopt;
        list.Type = sftDFF;
        list.Layout = TChunkLayout::DSDIFF;
        list.HeaderSize = 12;
        list.BigEndian = true;
        list.SizeFieldBytes = 8;
        list.SizeBase = 12;
        // Eight-byte sizes are capped at int64 max so that file offsets stay representable.
        list.SizeLimit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
        list.NewChunkID = "ID3 ";
        list.ListStart = 16;
        listSize = TByteReader(head + 4, 8).U64BE();
        // The whole FRM8 chunk must be present.
        if (listSize > static_cast<uint64_t>(fileSize - 12)) {
            list.Error = id3v2result::kInconsistent;
            return list;
        }
    } else {
        return std::nullopt;
    }

    if (rf64) {
        // The real RIFF size is in "ds64", which must be the first chunk.
        TDs64 ds64;
        // The walk visits only the first chunk, so ds64 counts only there and only when its
        // declared size is its real size.
        WalkChunks(in, list.ListStart, fileSize, TChunkLayout::RIFF, [&](const TChunk& chunk) {
            if (chunk.ID == "ds64" && chunk.Size == static_cast<int64_t>(chunk.DeclaredSize)) ds64 = TDs64::Read(in, chunk);
            return false;
        });
        if (!ds64.Present) {
            list.Error = id3v2result::kInconsistent;
            return list;
        }
        listSize = ds64.RiffSize;
        // The RIFF size is then patched inside the ds64 body, with 8 bytes.
        list.SizeField = ds64.Body;
        list.SizeFieldBytes = 8;
        list.SizeLimit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    }
    list.ListEnd = BoundedEnd(list.SizeBase, listSize, fileSize);

    bool consistent = true;
    int64_t lastEnd = list.ListStart;
    Walk(in, list.ListStart, list.ListEnd, list.Layout, rf64, [&](const TChunk& chunk) {
        list.Chunks.push_back(chunk);
        // A chunk whose size had to be clipped makes the list inconsistent.
        if (static_cast<uint64_t>(chunk.Size) != chunk.DeclaredSize) consistent = false;
        lastEnd = list.ChunkEnd(chunk);
        return true;
    });
    // Room for another chunk header that the walk did not visit: it stopped early.
    if (list.ListEnd - std::min(lastEnd, list.ListEnd) >= list.HeaderSize) consistent = false;
    list.Consistent = consistent;
    return list;
}

// Gives nothing without "DSD ". A short header or bad fields come back with Error set.
std::optional<TDSFLayout> ScanDSF(TBlockReader& in) {
    if (!in.Matches(0, "DSD ")) return std::nullopt;
    TDSFLayout layout;
    uint8_t head[kDSFHeaderSize];
    if (!in.Read(0, head, sizeof head)) {
        layout.Error = id3v2result::kInconsistent;
        return layout;
    }
    TByteReader reader(head, sizeof head);
    reader.Skip(12);
    const uint64_t total = reader.U64LE();
    const uint64_t pointer = reader.U64LE();
    const uint64_t fileSize = static_cast<uint64_t>(in.Size());
    // The total must lie within the file and cover the header. The pointer is 0 (no tag) or lies
    // between the header's end and the total, both ends included.
    if (total > fileSize || total < static_cast<uint64_t>(kDSFHeaderSize) || pointer > total ||
        (pointer != 0 && pointer < static_cast<uint64_t>(kDSFHeaderSize))) {
        layout.Error = id3v2result::kInconsistent;
        return layout;
    }
    layout.TotalSize = static_cast<int64_t>(total);
    layout.MetadataOffset = static_cast<int64_t>(pointer);
    return layout;
}

}  // namespace velmora::id3v2host
