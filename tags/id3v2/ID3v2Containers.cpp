#include "tags/id3v2/ID3v2Containers.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "tags/core/ByteReader.h"
#include "tags/id3v2/ID3v2Tag.h"

namespace velmora::id3v2host {

namespace {

constexpr int64_t kDSFTotalSizeField = 12;
constexpr int64_t kDSFMetadataPointerField = 20;

std::vector<uint8_t> U64LEBytes(int64_t value) {
    std::vector<uint8_t> bytes;
    PutU64LE(bytes, static_cast<uint64_t>(value));
    return bytes;
}

// How many bytes a and b share at their start, and at their end (whole
// blocks compared at once: a tag is mostly unchanged bytes).
constexpr size_t kCompareBlock = 64;

size_t SamePrefix(const uint8_t* a, const uint8_t* b, size_t count) {
    size_t same = 0;
    while (count - same >= kCompareBlock && std::memcmp(a + same, b + same, kCompareBlock) == 0) same += kCompareBlock;
    while (same < count && a[same] == b[same]) ++same;
    return same;
}

size_t SameSuffix(const uint8_t* a, const uint8_t* b, size_t count) {
    size_t same = 0;
    while (count - same >= kCompareBlock &&
           std::memcmp(a + count - same - kCompareBlock, b + count - same - kCompareBlock, kCompareBlock) == 0)
        same += kCompareBlock;
    while (same < count && a[count - same - 1] == b[count - same - 1]) ++same;
    return same;
}

TID3v2Edit Refused(int error) {
    TID3v2Edit edit;
    edit.Error = error;
    return edit;
}

// A whole tag chunk: header, the tag, and a pad byte after an odd length.
std::vector<uint8_t> TagChunk(const TChunkList& list, const std::vector<uint8_t>& tag) {
    std::vector<uint8_t> chunk;
    PutChars(chunk, list.NewChunkID);
    const uint64_t size = tag.size();
    if (list.Layout == TChunkLayout::DSDIFF) PutU64BE(chunk, size);
    else if (list.BigEndian) PutU32BE(chunk, static_cast<uint32_t>(size));
    else PutU32LE(chunk, static_cast<uint32_t>(size));
    chunk.insert(chunk.end(), tag.begin(), tag.end());
    if (size & 1) chunk.push_back(0);
    return chunk;
}

}  // namespace

bool FitsInPlace(int64_t oldLength, const TID3v2TagImage& image, uint32_t paddingToWrite) {
    const int64_t newLength = image.Length();
    if (oldLength <= 0 || oldLength < newLength) return false;
    const uint64_t padding = static_cast<uint64_t>(oldLength - newLength);
    return padding <= paddingToWrite && padding <= image.MaxPadding();
}

TID3v2Edit InPlaceEdit(const std::vector<uint8_t>& old, int64_t offset, int64_t oldLength, const TID3v2TagImage& image) {
    TID3v2Edit edit;
    edit.InPlace = true;
    edit.Padding = static_cast<uint64_t>(oldLength - image.Length());
    std::vector<uint8_t> bytes = image.Bytes(edit.Padding);
    size_t first = 0;
    size_t end = bytes.size();
    if (old.size() >= bytes.size()) {
        first = SamePrefix(bytes.data(), old.data(), bytes.size());
        end = bytes.size() - SameSuffix(bytes.data() + first, old.data() + first, bytes.size() - first);
    }
    edit.Offset = offset + static_cast<int64_t>(first);
    edit.Bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(first), bytes.begin() + static_cast<std::ptrdiff_t>(end));
    return edit;
}

// Chunked containers.

TID3v2Edit PlanChunkListSave(TBlockReader& in, const TChunkList& list, const TID3v2TagImage& image,
                             uint32_t paddingToWrite) {
    if (list.Error != 0) return Refused(list.Error);
    if (!list.Consistent) return Refused(id3v2result::kInconsistent);
    const int64_t fileSize = in.Size();
    const TChunk* old = list.FirstTagChunk();
    if (old) {
        // The old tag must lie inside its chunk to be overwritten there.
        const int64_t oldLength = TagLengthAt(in, old->Body);
        if (oldLength <= old->Size && FitsInPlace(oldLength, image, paddingToWrite)) {
            TID3v2Edit edit = InPlaceEdit(in.Bytes(old->Body, static_cast<size_t>(oldLength)), old->Body, oldLength, image);
            edit.FailureCode = id3v2result::kContainerError;
            return edit;
        }
    }

    // A DFF chunk holds the tag exactly; the others get padding to grow into,
    // made even so that no pad byte follows.
    uint64_t padding = 0;
    if (list.Layout != TChunkLayout::DSDIFF) {
        padding = std::min<uint64_t>(paddingToWrite, image.MaxPadding());
        if ((image.Length() + padding) & 1) {
            if (padding < image.MaxPadding()) ++padding;
            else if (padding > 0) --padding;  // else the chunk gets a pad byte
        }
    }
    const std::vector<uint8_t> chunk = TagChunk(list, image.Bytes(padding));
    const int64_t chunkLength = static_cast<int64_t>(chunk.size());

    TID3v2Edit edit;
    edit.FailureCode = id3v2result::kContainerError;
    edit.Padding = padding;
    int64_t newListEnd = 0;
    if (old) {
        // The chunk is replaced where it stands.
        const int64_t start = old->Body - list.HeaderSize;
        const int64_t end = list.ChunkEnd(*old);
        const int64_t present = std::min(end, fileSize);
        edit.Plan.Copy(0, start);
        edit.Plan.Insert(chunk);
        edit.Plan.Copy(present, fileSize - present);
        newListEnd = start + chunkLength + std::max<int64_t>(0, list.ListEnd - end);
    } else {
        // A new chunk goes right behind the last one; bytes after the list stay behind it.
        const int64_t lastEnd = list.Chunks.empty() ? list.ListStart : list.ChunkEnd(list.Chunks.back());
        const int64_t present = std::min(lastEnd, fileSize);
        edit.Plan.Copy(0, present);
        if (lastEnd > present) edit.Plan.Insert(std::vector<uint8_t>(static_cast<size_t>(lastEnd - present), 0));
        edit.Plan.Insert(chunk);
        edit.Plan.Copy(present, fileSize - present);
        newListEnd = std::max(list.ListEnd, lastEnd) + chunkLength;
    }
    std::optional<std::vector<uint8_t>> size = list.EncodeSize(newListEnd);
    if (!size) return Refused(id3v2result::kTooLarge);
    edit.Plan.Patch(list.SizeField, std::move(*size));
    return edit;
}

TID3v2Edit PlanChunkListRemoval(TBlockReader& in, const TChunkList& list) {
    if (list.Error != 0) return Refused(list.Error);
    const int64_t fileSize = in.Size();
    std::vector<const TChunk*> tagChunks;
    for (const TChunk& chunk : list.Chunks)
        if (IsTagChunk(list.Type, chunk.ID) && TagLengthAt(in, chunk.Body) > 0) tagChunks.push_back(&chunk);
    if (tagChunks.empty()) return Refused(id3v2result::kNothingToSave);
    if (!list.Consistent) return Refused(id3v2result::kInconsistent);

    TID3v2Edit edit;
    edit.FailureCode = id3v2result::kContainerError;
    int64_t cursor = 0;
    int64_t removedFromList = 0;
    for (const TChunk* chunk : tagChunks) {
        const int64_t start = chunk->Body - list.HeaderSize;
        const int64_t end = list.ChunkEnd(*chunk);
        edit.Plan.Copy(cursor, start - cursor);
        cursor = std::min(end, fileSize);
        removedFromList += std::min(end, list.ListEnd) - start;
    }
    edit.Plan.Copy(cursor, fileSize - cursor);
    std::optional<std::vector<uint8_t>> size = list.EncodeSize(list.ListEnd - removedFromList);
    if (!size) return Refused(id3v2result::kInconsistent);
    edit.Plan.Patch(list.SizeField, std::move(*size));
    return edit;
}

// DSF: the tag sits behind the metadata pointer, normally at the end.

TID3v2Edit PlanDSFSave(TBlockReader& in, const TDSFLayout& layout, const TID3v2TagImage& image,
                       uint32_t paddingToWrite) {
    if (layout.Error != 0) return Refused(layout.Error);
    const int64_t fileSize = in.Size();
    // Without a tag it goes to the end of the DSF data.
    const int64_t at = layout.MetadataOffset != 0 ? layout.MetadataOffset : layout.TotalSize;
    int64_t oldLength = 0;
    if (layout.MetadataOffset != 0) {
        oldLength = std::min(TagLengthAt(in, at), layout.TotalSize - at);
        // A pointer into the audio that finds no tag there: writing would
        // put the tag inside the sound data.
        if (oldLength == 0 && at != layout.TotalSize) return Refused(id3v2result::kInconsistent);
    }
    if (FitsInPlace(oldLength, image, paddingToWrite)) {
        TID3v2Edit edit = InPlaceEdit(in.Bytes(at, static_cast<size_t>(oldLength)), at, oldLength, image);
        edit.FailureCode = id3v2result::kContainerError;
        return edit;
    }
    const std::vector<uint8_t> tag = image.Bytes(0);
    TID3v2Edit edit;
    edit.FailureCode = id3v2result::kContainerError;
    edit.Plan.Copy(0, at);
    edit.Plan.Insert(tag);
    edit.Plan.Copy(at + oldLength, fileSize - (at + oldLength));
    edit.Plan.Patch(kDSFTotalSizeField, U64LEBytes(layout.TotalSize - oldLength + static_cast<int64_t>(tag.size())));
    edit.Plan.Patch(kDSFMetadataPointerField, U64LEBytes(at));
    return edit;
}

TID3v2Edit PlanDSFRemoval(TBlockReader& in, const TDSFLayout& layout) {
    if (layout.Error != 0) return Refused(layout.Error);
    const int64_t at = layout.MetadataOffset;
    const int64_t oldLength = at != 0 ? std::min(TagLengthAt(in, at), layout.TotalSize - at) : 0;
    if (oldLength <= 0) return Refused(id3v2result::kNothingToSave);
    TID3v2Edit edit;
    edit.FailureCode = id3v2result::kContainerError;
    edit.Plan.Copy(0, at);
    edit.Plan.Copy(at + oldLength, in.Size() - (at + oldLength));
    edit.Plan.Patch(kDSFTotalSizeField, U64LEBytes(layout.TotalSize - oldLength));
    edit.Plan.Patch(kDSFMetadataPointerField, U64LEBytes(0));
    return edit;
}

namespace {

// A plain file with a tag of oldLength bytes in front of the audio; `old`
// holds them when they were read already.
TID3v2Edit PlanPlainSave(TStream& stream, int64_t oldLength, const std::vector<uint8_t>* old,
                         const TID3v2TagImage& image, uint32_t paddingToWrite) {
    if (FitsInPlace(oldLength, image, paddingToWrite)) {
        if (old) return InPlaceEdit(*old, 0, oldLength, image);
        TBlockReader in(stream);
        return InPlaceEdit(in.Bytes(0, static_cast<size_t>(oldLength)), 0, oldLength, image);
    }
    TID3v2Edit edit;
    edit.Padding = std::min<uint64_t>(paddingToWrite, image.MaxPadding());
    edit.Plan.Insert(image.Bytes(edit.Padding));
    edit.Plan.Copy(oldLength, stream.GetSize() - oldLength);
    return edit;
}

// The file's first bytes, when they are exactly the tag as read; else nothing.
std::optional<std::vector<uint8_t>> TagAsRead(TStream& stream, const TID3v2BytesAsRead& asRead) {
    std::vector<uint8_t> found(asRead.Size());
    stream.SetPosition(0);
    size_t done = 0;
    while (done < found.size()) {
        const int32_t n = stream.Read(found.data() + done,
                                      static_cast<int32_t>(std::min<size_t>(found.size() - done, INT32_MAX)));
        if (n <= 0) return std::nullopt;
        done += static_cast<size_t>(n);
    }
    const auto body = found.begin() + static_cast<std::ptrdiff_t>(asRead.Header.size());
    if (!std::equal(asRead.Header.begin(), asRead.Header.end(), found.begin()) ||
        !std::equal(asRead.Body.begin(), asRead.Body.end(), body))
        return std::nullopt;
    return found;
}

}  // namespace

// By the kind of host.

TID3v2Edit PlanTagSave(TStream& stream, const TID3v2TagImage& image, uint32_t paddingToWrite,
                       const TID3v2BytesAsRead* asRead) {
    // The region of a tag whose size was believed follows from its bytes
    // alone: the same bytes in the file now are the same tag (and no chunked
    // or DSF host, which starts otherwise than "ID3").
    if (asRead && !asRead->Empty() && std::memcmp(asRead->Header.data(), "ID3", 3) == 0)
        if (const std::optional<std::vector<uint8_t>> old = TagAsRead(stream, *asRead))
            return PlanPlainSave(stream, static_cast<int64_t>(old->size()), &*old, image, paddingToWrite);
    TBlockReader in(stream);
    if (std::optional<TChunkList> list = ScanChunkList(in)) return PlanChunkListSave(in, *list, image, paddingToWrite);
    if (std::optional<TDSFLayout> dsf = ScanDSF(in)) return PlanDSFSave(in, *dsf, image, paddingToWrite);

    // A plain file: the tag in front of the audio, which starts where the
    // loader's reading of the old tag ends. A tag whose stated size lies inside
    // the file is read once, for both that reading and an in-place edit.
    const int64_t fileSize = in.Size();
    const int64_t stated = TagLengthAt(in, 0);
    TMemoryStream head(stated <= fileSize ? in.Bytes(0, static_cast<size_t>(stated)) : std::vector<uint8_t>());
    TTagRegion old = ReadTagRegion(head, 0);
    // Read from memory, only a believed size is what the file says as well.
    if (!old.SizeBelieved) old = ReadTagRegion(stream, 0);
    if (old.Present && !old.Complete) return Refused(id3v2result::kInconsistent);
    return PlanPlainSave(stream, old.Length, old.Length <= head.GetSize() ? &head.Bytes() : nullptr, image,
                         paddingToWrite);
}

TID3v2Edit PlanTagRemoval(TStream& stream, bool everyLeadingTag) {
    // The tags at the start go, each as far as the loader reads it; one that
    // cannot be read completely is not guessed at.
    TLeadingTags leading;
    if (everyLeadingTag) {
        leading = ReadLeadingTags(stream, 0);
    } else if (const TTagRegion first = ReadTagRegion(stream, 0); first.Present) {
        leading.Length = first.Length;
        leading.Complete = first.Complete;
    }
    TBlockReader in(stream);
    const int64_t fileSize = in.Size();
    if (leading.Length > 0) {
        if (!leading.Complete) return Refused(id3v2result::kInconsistent);
        TID3v2Edit edit;
        edit.Plan.Copy(leading.Length, fileSize - leading.Length);
        return edit;
    }
    if (std::optional<TChunkList> list = ScanChunkList(in)) return PlanChunkListRemoval(in, *list);
    if (std::optional<TDSFLayout> dsf = ScanDSF(in)) return PlanDSFRemoval(in, *dsf);
    return Refused(id3v2result::kNothingToSave);
}

}  // namespace velmora::id3v2host
