// Where an ID3v2 tag lives in its host file: at the start of a plain (MPEG)
// file, in an "id3 " chunk of a RIFF WAVE or RF64 file, an "ID3 " chunk of an
// AIFF/AIFC or DFF file, or behind the metadata pointer of a DSF file. The
// loader, the writer and the remover all find it the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tags/core/BlockReader.h"
#include "tags/riff/ChunkWalker.h"
#include "tags/id3v2/attributes/StreamAttributes.h"

namespace velmora::id3v2host {

// The length of the tag whose header is at offset: its syncsafe size + 10,
// plus 10 for a 2.4 footer. 0 when no "ID3" header is there.
int64_t TagLengthAt(TBlockReader& in, int64_t offset);

// A tag at a stream offset as the loader reads it.
struct TTagRegion {
    bool Present = false;   // a header the loader accepts is there
    int64_t Length = 0;         // the bytes the tag owns (TID3v2Tag::TotalSize)
    bool Complete = false;      // all of its frames could be read
    bool SizeBelieved = false;  // Length is what the header states
};
TTagRegion ReadTagRegion(TStream& stream, int64_t offset);

// The tags at `start`, one right behind the other, as the loader reads them:
// their length together (0 without any), and whether each was read completely.
struct TLeadingTags {
    int64_t Length = 0;
    bool Complete = true;
};
TLeadingTags ReadLeadingTags(TStream& stream, int64_t start);
int64_t LeadingTagsLength(TStream& stream, int64_t start);

// Whether a chunk of that ID carries a tag in a file of that type.
bool IsTagChunk(TSourceFileType type, const std::string& id);

// The offset of the tag header inside the container of that type that starts
// at `start`, or -1. Chunk lists are walked to the end of the file (a RIFF size
// written wrongly does not hide a tag); RF64 sizes are taken from "ds64".
int64_t FindTagInContainer(TBlockReader& in, int64_t start, TSourceFileType type);

// A chunked host file (RIFF WAVE, RF64, AIFF/AIFC, DFF) at offset 0, as the
// writers see it: its chunks, where its size field is and what it may hold.
struct TChunkList {
    TSourceFileType Type = sftUnknown;
    TChunkLayout Layout = TChunkLayout::RIFF;
    int64_t HeaderSize = 8;  // of each chunk
    int64_t ListStart = 0;   // first chunk header
    int64_t ListEnd = 0;     // where the container's size says the list ends, bounded by the file
    std::vector<TChunk> Chunks;
    // Every chunk ends inside the list, and the walk reached its end.
    bool Consistent = false;
    // The container's size: where it is stored, how, and from where it counts.
    int64_t SizeField = 4;
    int SizeFieldBytes = 4;
    bool BigEndian = false;
    int64_t SizeBase = 8;
    uint64_t SizeLimit = 0xFFFFFFFE;  // 0xFFFFFFFF is the RF64 placeholder
    std::string NewChunkID;           // the ID of a tag chunk we add
    int Error = 0;                    // a native code when the file cannot be edited at all

    // The end of the chunk (with its pad byte) as it stands in the file.
    int64_t ChunkEnd(const TChunk& chunk) const;
    // The first chunk that carries a tag, or null.
    const TChunk* FirstTagChunk() const;
    // The size field's bytes for a new list end; nullopt when it does not fit.
    std::optional<std::vector<uint8_t>> EncodeSize(int64_t newListEnd) const;
};

// The chunk list of the file at offset 0; nullopt when the file is no chunked
// host (the plain branch applies).
std::optional<TChunkList> ScanChunkList(TBlockReader& in);

// The "DSD " header of a DSF file at offset 0.
struct TDSFLayout {
    int64_t TotalSize = 0;       // the file size the header states
    int64_t MetadataOffset = 0;  // 0: no tag
    int Error = 0;               // a native code when the header is not consistent
};
std::optional<TDSFLayout> ScanDSF(TBlockReader& in);

}  // namespace velmora::id3v2host
