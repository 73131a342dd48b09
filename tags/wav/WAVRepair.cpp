// Repairing the size fields of a WAVE file written incompletely (a recording
// cut short, a download stopped): the RIFF size and the data size are set to
// what the bytes present support. Nothing is moved, cut or appended, and a
// file that the sizes alone cannot make whole is left untouched.
#include <exception>

#include "tags/core/BlockReader.h"
#include "tags/core/ByteReader.h"
#include "tags/riff/Ds64.h"
#include "tags/wav/WAVLayout.h"
#include "tags/wav/WAVTag.h"

namespace velmora {

namespace {

constexpr uint64_t kMaxRiffSize = 0xFFFFFFFE;

uint32_t U32At(TBlockReader& in, int64_t at) {
    uint8_t bytes[4];
    if (!in.Read(at, bytes, 4)) throw ETruncated();
    return TByteReader(bytes, 4).U32LE();
}

TWAVRepair Unsupported() {
    TWAVRepair repair;
    repair.Result = fwrUnsupported;
    return repair;
}

void Change(TWAVRepair& repair, const char* field, int64_t offset, uint64_t oldValue, uint64_t newValue) {
    if (oldValue != newValue) repair.Changes.push_back({field, offset, oldValue, newValue});
}

// The changes that would make the sizes match the bytes; nothing is written here.
TWAVRepair PlanRepair(TBlockReader& in) {
    const int64_t streamSize = in.Size();
    const int64_t start = LeadingID3v2Size(in);
    const bool rf64Name = in.Matches(start, "RF64");
    if (!(rf64Name || in.Matches(start, "RIFF")) || !in.Matches(start + 8, "WAVE")) return Unsupported();
    const uint32_t size32 = U32At(in, start + 4);
    const bool rf64 = rf64Name && size32 == kRF64SizePlaceholder;

    TDs64 ds64;
    if (rf64) {
        // The 64-bit sizes can only be written into a ds64 chunk in front.
        if (!in.Matches(start + 12, "ds64")) return Unsupported();
        WalkChunks(in, start + 12, streamSize, TChunkLayout::RIFF, [&](const TChunk& chunk) {
            ds64 = TDs64::Read(in, chunk);
            return false;
        });
        if (!ds64.Present) return Unsupported();
    }
    const uint64_t declared = rf64 ? ds64.RiffSize : size32;
    // A size too small to hold even the form type is a placeholder, as is one
    // beyond the stream: the chunks are then walked to the end of the stream.
    const int64_t riffBase = start + 8;
    int64_t walkEnd = streamSize;
    if (declared >= 4 && declared < static_cast<uint64_t>(streamSize - riffBase))
        walkEnd = riffBase + static_cast<int64_t>(declared);

    TWAVRepair repair;
    uint16_t blockAlign = 0;
    uint64_t total = 4;
    int64_t position = start + 12;
    while (position < walkEnd && streamSize - position >= 8) {
        const std::vector<uint8_t> idBytes = in.Bytes(position, 4);
        const std::string id(idBytes.begin(), idBytes.end());
        const uint32_t stored = U32At(in, position + 4);
        const int64_t body = position + 8;
        const bool dataInDs64 = rf64 && id == "data" && stored == kRF64SizePlaceholder;
        TChunk chunk{id, body, stored, 0};
        const uint64_t size = rf64 ? ds64.Resolve(chunk) : stored;
        const uint64_t present = static_cast<uint64_t>(streamSize - body);
        uint64_t kept = size;
        if (size > present) {
            // Only the samples may run short; any other chunk cut off leaves
            // a file that no size field can describe.
            if (id != "data") return Unsupported();
            kept = present;
            if (dataInDs64) {
                Change(repair, "ds64 data size", ds64.Body + kDs64DataSizeField, ds64.DataSize, kept);
            } else {
                Change(repair, "data size", position + 4, stored, kept);
            }
            if (rf64) {
                uint64_t samples = ds64.SampleCount;
                if (blockAlign != 0) samples = kept / blockAlign;
                else if (ds64.DataSize != 0)
                    samples = static_cast<uint64_t>(static_cast<unsigned __int128>(ds64.SampleCount) * kept / ds64.DataSize);
                Change(repair, "ds64 sample count", ds64.Body + kDs64SampleCountField, ds64.SampleCount, samples);
            }
        }
        if (id == "fmt " && kept >= 14) {
            uint8_t align[2];
            if (in.Read(body + 12, align, 2)) blockAlign = static_cast<uint16_t>(align[0] | align[1] << 8);
        }
        int64_t next = body + static_cast<int64_t>(kept);
        total += 8 + kept;
        if (kept & 1) {
            uint8_t pad = 0;
            if (in.Read(next, &pad, 1)) {
                if (pad != 0) return Unsupported();
                ++total;
            }
            ++next;
        }
        position = next;
    }
    if (rf64) {
        Change(repair, "ds64 RIFF size", ds64.Body + kDs64RiffSizeField, ds64.RiffSize, total);
    } else {
        if (total > kMaxRiffSize) return Unsupported();
        Change(repair, "RIFF size", start + 4, size32, total);
    }
    repair.Result = repair.Changes.empty() ? fwrFalse : fwrTrue;
    return repair;
}

void WriteChange(TStream& stream, const TWAVSizeChange& change) {
    std::vector<uint8_t> bytes;
    // The 32-bit fields are the RIFF header's and the data chunk's own.
    if (change.Field == "RIFF size" || change.Field == "data size") PutU32LE(bytes, static_cast<uint32_t>(change.NewValue));
    else PutU64LE(bytes, change.NewValue);
    stream.SetPosition(change.Offset);
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

}  // namespace

TWAVRepair TWAVTag::RepairSizes(TStream& stream) {
    int64_t position = 0;
    try {
        position = stream.Position();
        TWAVRepair repair;
        {
            TBlockReader in(stream);
            repair = PlanRepair(in);
        }
        for (const TWAVSizeChange& change : repair.Changes) WriteChange(stream, change);
        stream.SetPosition(position);
        return repair;
    } catch (const std::exception&) {
        try {
            stream.SetPosition(position);
        } catch (const std::exception&) {
        }
        return Unsupported();
    }
}

TWAVRepair TWAVTag::RepairSizes(const std::string& fileName) {
    try {
        TFileStream file(fileName, TFileMode::ReadWrite);
        TWAVRepair repair = RepairSizes(file);
        if (!repair.Changes.empty()) file.Sync();
        return repair;
    } catch (const std::exception&) {
        return Unsupported();
    }
}

}  // namespace velmora
