/*
 * Reads a DSF file's header: the "DSD " chunk's size locates the "fmt " chunk directly after it,
 * whose fields are copied into TDSFInfo. The play time is the sample count over the sampling
 * frequency, and BitRate derives kbit/s from the same fields.
 */
#include "tags/id3v2/attributes/DSFInfo.h"

#include "tags/core/ByteReader.h"
#include "tags/core/StreamTiming.h"

namespace velmora {

namespace {

// 4 + 8 + 8 + 8 bytes.
constexpr uint64_t kDSDChunkMinimum = 28;  // ID, size, file size, metadata offset
constexpr size_t kFmtFields = 12 + 36;     // header and the fields through the block size

}  // namespace

uint32_t TDSFInfo::BitRate() const {
    // Written as a negation so that NaN also gives 0.
    if (!(PlayTime > 0)) return 0;
    double bytes = static_cast<double>(SampleCount) * ChannelNumber * BitsPerSample / 8;
    // For example, 1 bit per sample, 2 channels and 2,822,400 samples per second give 705600 bytes
    // per second. 705600 / 125 = 5644.8, so 5645.
    double rate = RoundHalfEven(bytes / PlayTime / 125);
    return rate < 4294967295.0 ? static_cast<uint32_t>(rate) : 0;
}

bool TDSFInfo::LoadFromStream(TBlockReader& in, int64_t start) {
    Clear();
    std::vector<uint8_t> head = in.Bytes(start, 12);
    if (head.size() != 12 || !in.Matches(start, "DSD ")) return false;
    uint64_t dsdSize = TByteReader(head.data() + 4, 8).U64LE();
    // The chunk must hold its own fields and end before the file does, leaving room for "fmt "
    // after it.
    if (dsdSize < kDSDChunkMinimum || dsdSize >= static_cast<uint64_t>(in.Size() - start)) return false;
    // An odd size is padded up to even.
    dsdSize += dsdSize & 1;

    int64_t fmtStart = start + static_cast<int64_t>(dsdSize);
    std::vector<uint8_t> bytes = in.Bytes(fmtStart, kFmtFields);
    if (bytes.size() != kFmtFields || !in.Matches(fmtStart, "fmt ")) return false;
    TByteReader reader(bytes);
    reader.Skip(12);  // ID and 8-byte size
    FormatVersion = reader.U32LE();
    FormatID = reader.U32LE();
    uint32_t channelType = reader.U32LE();
    // Values outside 1..7 map to dsfctUnknown.
    ChannelType = channelType >= 1 && channelType <= 7 ? static_cast<TDSFChannelType>(channelType) : dsfctUnknown;
    ChannelNumber = reader.U32LE();
    SamplingFrequency = reader.U32LE();
    BitsPerSample = reader.U32LE();
    SampleCount = reader.U64LE();
    BlockSizePerChannel = reader.U32LE();
    // A zero frequency leaves PlayTime 0, and BitRate then gives 0 as well.
    if (SamplingFrequency > 0) PlayTime = static_cast<double>(SampleCount) / SamplingFrequency;
    return true;
}

}  // namespace velmora
