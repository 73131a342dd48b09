#include "tags/riff/WaveAttributes.h"

#include <algorithm>
#include <cstring>

#include "tags/core/ByteReader.h"
#include "tags/riff/ChunkWalker.h"
#include "tags/riff/Ds64.h"

namespace velmora {

namespace {

void ReadFmt(TBlockReader& in, const TChunk& chunk, TWaveFmt& fmt) {
    std::vector<uint8_t> bytes = ChunkBytes(in, chunk, 40);
    if (bytes.size() < 16) return;  // too short to describe any format
    TByteReader reader(bytes);
    fmt = TWaveFmt{};
    fmt.fmtSize = static_cast<uint32_t>(std::min<uint64_t>(chunk.DeclaredSize, UINT32_MAX));
    fmt.FormatTag = reader.U16LE();
    fmt.Channels = reader.U16LE();
    fmt.SamplesPerSec = reader.U32LE();
    fmt.AvgBytesPerSec = reader.U32LE();
    fmt.BlockAlign = reader.U16LE();
    fmt.BitsPerSample = reader.U16LE();
    if (fmt.FormatTag != kWaveFormatExtensible || !reader.Has(24)) return;
    fmt.cbSize = reader.U16LE();
    fmt.ValidBitsPerSample = reader.U16LE();
    fmt.ChannelMask = reader.U32LE();
    std::memcpy(fmt.SubFormat, reader.Take(16), 16);
}

// PCM, float and the G.711 laws store one sample frame per block, so their
// data size gives the sample count; other formats pack many samples per block
// and state the count in a fact chunk.
bool OneFramePerBlock(const TWaveFmt& fmt) {
    uint16_t tag = fmt.FormatTag;
    if (tag == kWaveFormatExtensible) tag = static_cast<uint16_t>(fmt.SubFormat[0] | (fmt.SubFormat[1] << 8));
    return tag == 1 || tag == 3 || tag == 6 || tag == 7;
}

}  // namespace

TStreamTiming ReadWaveAttributes(TBlockReader& in, int64_t start, TWaveFmt& fmt, TWaveData* data) {
    fmt = TWaveFmt{};
    if (data != nullptr) *data = TWaveData{};
    TStreamTiming timing;
    bool rf64 = in.Matches(start, "RF64");
    if (!(rf64 || in.Matches(start, "RIFF")) || !in.Matches(start + 8, "WAVE")) return timing;

    TDs64 ds64;
    bool haveFmt = false;
    bool haveData = false;
    int64_t dataSize = 0;
    bool haveFact = false;
    uint32_t factSamples = 0;
    // The RIFF size is often wrong in files written while recording: bound the
    // walk by the bytes present instead.
    WalkChunks(
        in, start + 12, in.Size(), TChunkLayout::RIFF,
        [&](const TChunk& chunk) {
            if (rf64 && chunk.ID == "ds64") {
                ds64 = TDs64::Read(in, chunk);
            } else if (chunk.ID == "fmt ") {
                ReadFmt(in, chunk, fmt);
                haveFmt = fmt.fmtSize != 0;
            } else if (chunk.ID == "fact") {
                std::vector<uint8_t> bytes = ChunkBytes(in, chunk, 4);
                haveFact = bytes.size() == 4;
                if (haveFact) factSamples = TByteReader(bytes).U32LE();
            } else if (chunk.ID == "data") {
                haveData = true;
                dataSize = chunk.Size;
                if (data != nullptr) *data = {chunk.Body, chunk.Size};
            }
            bool needFact = haveFmt && !OneFramePerBlock(fmt) && !haveFact;
            return !(haveFmt && haveData && !needFact);
        },
        [&](const TChunk& chunk) { return rf64 ? ds64.Resolve(chunk) : chunk.DeclaredSize; });
    // Without a data chunk the file holds no samples, whatever ds64 or fact claim.
    if (!haveFmt || !haveData) return timing;

    const bool framesInData = OneFramePerBlock(fmt) && fmt.BlockAlign > 0;
    if (rf64 && ds64.SampleCount > 0) {
        timing.SampleCount = static_cast<int64_t>(std::min<uint64_t>(ds64.SampleCount, INT64_MAX));
        // Never more frames than the data chunk really holds.
        if (framesInData) timing.SampleCount = std::min<int64_t>(timing.SampleCount, dataSize / fmt.BlockAlign);
    } else if (!OneFramePerBlock(fmt) && haveFact) {
        timing.SampleCount = factSamples;
    } else if (fmt.BlockAlign > 0) {
        timing.SampleCount = dataSize / fmt.BlockAlign;
    }
    if (fmt.SamplesPerSec > 0) timing.PlayTime = static_cast<double>(timing.SampleCount) / fmt.SamplesPerSec;
    timing.BitRate = fmt.AvgBytesPerSec / 125;
    return timing;
}

}  // namespace velmora
