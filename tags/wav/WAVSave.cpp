// Writing the tag chunks: each kept where it stands when the file has it,
// replaced there when its content changed, new ones in front of the other
// chunks (behind ds64 in RF64 files), and nothing written when nothing changed.
// The file is replaced atomically; the audio and every other chunk are copied
// as they are.
#include <algorithm>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "tags/core/BlockReader.h"
#include "tags/core/ByteReader.h"
#include "tags/core/FileUtil.h"
#include "tags/core/RewritePlan.h"
#include "tags/wav/WAVLayout.h"
#include "tags/wav/WAVTag.h"
#include "tags/wav/WAVTagChunks.h"

namespace velmora {

namespace {

constexpr uint64_t kMaxRiffSize = 0xFFFFFFFE;  // 0xFFFFFFFF is the RF64 placeholder

std::vector<uint8_t> BareHeader() { return {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}; }

std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    PutChars(out, id);
    PutU32LE(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() & 1) out.push_back(0);
    return out;
}

bool IsTagChunk(TBlockReader& in, const TChunk& chunk) {
    return chunk.ID == "bext" || chunk.ID == "cart" || (chunk.ID == "LIST" && in.Matches(chunk.Body, "INFO"));
}

// Whether the chunk reads as the object's fields, value for value: then it
// stays as it is, however it was laid out.
// Empty fields, which a save drops, do not count as a difference.
bool SameInfo(TBlockReader& in, const TChunk& chunk, const TWAVTag& tag) {
    std::vector<TInfoField> fields = ParseInfoFields(ChunkBytes(in, chunk, static_cast<size_t>(chunk.Size)));
    std::erase_if(fields, [](const TInfoField& field) { return field.Value.empty(); });
    if (fields.size() != tag.Frames.size()) return false;
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].Name != tag.Frames[i]->Name || fields[i].Value != tag.Frames[i]->Value) return false;
    return true;
}

template <class TRecord>
bool SameRecord(TBlockReader& in, const TChunk& chunk, const TRecord& record) {
    const std::vector<uint8_t> data = ChunkBytes(in, chunk, static_cast<size_t>(chunk.Size));
    TRecord onDisk;
    onDisk.LoadFromChunkData(data.data(), data.size());
    return onDisk.Fixed() == record.Fixed() && onDisk.Tail() == record.Tail();
}

// The new file, or nullopt when it would be the same as the old one (error
// is then set when the file cannot be written at all). With removeAll every
// tag chunk goes, else the tag's chunks replace the first of their kind.
std::optional<TRewritePlan> PlanSave(TBlockReader& in, const TWAVTag& tag, bool removeAll, int& error) {
    const TWAVLayout layout = ScanWAVLayout(in);
    error = layout.Error;
    if (error != 0) return std::nullopt;
    const int64_t streamSize = in.Size();

    // Chunks to replace by new bytes (none: dropped), and chunks to add in front.
    std::map<const TChunk*, std::vector<uint8_t>> replaced;
    std::vector<uint8_t> front;
    if (removeAll) {
        for (const TChunk& chunk : layout.Chunks)
            if (IsTagChunk(in, chunk)) replaced[&chunk] = {};
    } else {
        struct TKind {
            const char* ID;
            const TChunk* Existing;
            bool Written;
            std::function<std::vector<uint8_t>()> Data;
            std::function<bool(const TChunk&)> Same;
        } kinds[] = {
            {"LIST", layout.FindInfo(in), !tag.Frames.empty(), [&] { return InfoChunkData(tag); },
             [&](const TChunk& c) { return SameInfo(in, c, tag); }},
            {"bext", layout.Find("bext"), tag.HaveBEXT(), [&] { return BEXTChunkData(tag.BEXT); },
             [&](const TChunk& c) { return SameRecord(in, c, tag.BEXT); }},
            {"cart", layout.Find("cart"), tag.HaveCART(), [&] { return CARTChunkData(tag.CART); },
             [&](const TChunk& c) { return SameRecord(in, c, tag.CART); }},
        };
        for (const TKind& kind : kinds) {
            if (kind.Existing && kind.Same(*kind.Existing)) continue;
            std::vector<uint8_t> chunk = kind.Written ? Chunk(kind.ID, kind.Data()) : std::vector<uint8_t>();
            if (kind.Existing) replaced[kind.Existing] = std::move(chunk);
            else front.insert(front.end(), chunk.begin(), chunk.end());
        }
    }
    if (replaced.empty() && front.empty()) return std::nullopt;
    // A chunk put behind an odd chunk whose pad byte the stream lacks would be
    // read one byte later than written.
    if (!front.empty() && layout.PadMissingAtInsert) front.insert(front.begin(), 0);

    // The declared size, unless it is a placeholder or too short for the
    // chunks: then what the chunks take.
    const int64_t riffBase = layout.Start + 8;
    const int64_t oldSize =
        layout.DeclaredSizeHolds ? static_cast<int64_t>(layout.RiffSize) : layout.WalkedEnd - riffBase;
    // A last chunk's pad byte may lie outside the declared size: what a
    // replaced chunk takes from the size ends where the size does.
    const int64_t riffEnd = riffBase + oldSize;
    int64_t delta = static_cast<int64_t>(front.size());
    for (const auto& [chunk, bytes] : replaced)
        delta += static_cast<int64_t>(bytes.size()) -
                 (std::min(layout.ChunkEnd(*chunk, streamSize), riffEnd) - (chunk->Body - 8));
    const int64_t newSize = oldSize + delta;
    if (newSize < 4 || (!layout.RF64 && static_cast<uint64_t>(newSize) > kMaxRiffSize)) {
        error = wavresult::kTooLarge;
        return std::nullopt;
    }

    TRewritePlan plan;
    plan.Copy(0, layout.InsertAt);
    plan.Insert(std::move(front));
    int64_t cursor = layout.InsertAt;
    for (const TChunk& chunk : layout.Chunks) {
        auto found = replaced.find(&chunk);
        if (found == replaced.end()) continue;
        plan.Copy(cursor, chunk.Body - 8 - cursor);
        plan.Insert(found->second);
        cursor = layout.ChunkEnd(chunk, streamSize);
    }
    plan.Copy(cursor, streamSize - cursor);
    std::vector<uint8_t> size;
    if (layout.RF64) PutU64LE(size, static_cast<uint64_t>(newSize));
    else PutU32LE(size, static_cast<uint32_t>(newSize));
    plan.Patch(layout.SizeField, std::move(size));
    return plan;
}

// Writes the plan over the file; nothing when there is nothing to change.
int ApplyToFile(const std::string& fileName, bool removeAll, const TWAVTag& tag) {
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(fileName, TFileMode::Read);
    } catch (const std::exception&) {
        return wavresult::kCannotOpen;
    }
    int error = 0;
    std::optional<TRewritePlan> plan;
    try {
        TBlockReader in(*file);
        plan = PlanSave(in, tag, removeAll, error);
    } catch (const std::exception&) {
        return wavresult::kUnexpected;
    }
    if (error != 0) return error;
    if (!plan) return wavresult::kSuccess;
    try {
        RewriteFileAtomically(fileName, [&](TFileStream& out) { plan->WriteTo(*file, out); });
    } catch (const std::exception&) {
        return wavresult::kWriteError;
    }
    return wavresult::kSuccess;
}

}  // namespace

int TWAVTag::SaveToStream(TStream& stream) {
    RemoveEmptyFrames();
    try {
        if (stream.GetSize() == 0) {
            const std::vector<uint8_t> header = BareHeader();
            stream.SetPosition(0);
            stream.WriteBuffer(header.data(), static_cast<int64_t>(header.size()));
        }
        FixedOnSave = AutomaticallyFix ? RepairSizes(stream) : TWAVRepair{};
        int error = 0;
        std::optional<TRewritePlan> plan;
        {
            TBlockReader in(stream);
            plan = PlanSave(in, *this, false, error);
        }
        if (error != 0) return error;
        if (plan) {
            // Everything is read before the first byte is written.
            TMemoryStream rebuilt;
            plan->WriteTo(stream, rebuilt);
            stream.SetPosition(0);
            stream.WriteBuffer(rebuilt.Bytes().data(), rebuilt.GetSize());
            if (stream.GetSize() != rebuilt.GetSize()) stream.SetSize(rebuilt.GetSize());
        }
        stream.SetPosition(0);
        return wavresult::kSuccess;
    } catch (const std::exception&) {
        return wavresult::kUnexpected;
    }
}

int TWAVTag::SaveToFile(const std::string& fileName) {
    TPreservedFileTime keepTime(fileName, PreserveFileDateTime);
    RemoveEmptyFrames();
    if (!FileExists(fileName)) {
        // A new file: the bare header and the tag chunks.
        try {
            std::vector<uint8_t> bytes = BareHeader();
            std::vector<uint8_t> chunks = CreateTagChunks();
            bytes.insert(bytes.end(), chunks.begin(), chunks.end());
            std::vector<uint8_t> size;
            PutU32LE(size, static_cast<uint32_t>(bytes.size() - 8));
            std::copy(size.begin(), size.end(), bytes.begin() + 4);
            TFileStream out(fileName, TFileMode::Create);
            out.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
            return wavresult::kSuccess;
        } catch (const std::exception&) {
            return wavresult::kCannotOpenForWriting;
        }
    }
    if (!MakeWritable(fileName)) return wavresult::kReadOnly;
    try {
        if (AutomaticallyFix) {
            TFileStream file(fileName, TFileMode::ReadWrite);
            FixedOnSave = RepairSizes(file);
        } else {
            FixedOnSave = {};
        }
    } catch (const std::exception&) {
        return wavresult::kCannotOpenForWriting;
    }
    return ApplyToFile(fileName, false, *this);
}

int WAVRemoveFromFile(const std::string& fileName, bool preserveFileDateTime) {
    if (!FileExists(fileName)) return wavresult::kCannotOpen;
    TPreservedFileTime keepTime(fileName, preserveFileDateTime);
    if (!MakeWritable(fileName)) return wavresult::kReadOnly;
    return ApplyToFile(fileName, true, TWAVTag());
}

}  // namespace velmora
