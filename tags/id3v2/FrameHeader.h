// The on-disk frame header of each version and the extra header bytes that
// its flags announce (group byte, encryption method, data length).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tags/core/ByteReader.h"
#include "tags/id3v2/FrameId.h"

namespace velmora {

class TID3v2Frame;

// The largest frame (and data length) a header can state: a syncsafe integer,
// and no frame can be larger than the tag whose size is one.
constexpr uint32_t kMaxFrameSize = 0x0FFFFFFF;
// Version 2.2 sizes have three bytes.
constexpr uint32_t kMaxFrameSizeV22 = 0x00FFFFFF;

// 3 bytes of ID in version 2.2, 4 otherwise.
size_t FrameIDLength(uint8_t majorVersion);
// ID, size and flags: 6 bytes in version 2.2, 10 otherwise.
size_t FrameHeaderLength(uint8_t majorVersion);

struct TID3v2FrameHeader {
    TFrameID ID;
    uint32_t Size = 0;   // everything after the header, extra bytes included
    uint16_t Flags = 0;  // 0 in version 2.2
};

// Reads a whole header (FrameHeaderLength bytes). Raises ETruncated when short.
TID3v2FrameHeader ReadFrameHeader(TByteReader& reader, uint8_t majorVersion);

// The extra header bytes that follow the header of a frame whose flags are decoded.
size_t ExtraBytesToRead(const TID3v2Frame& frame, uint8_t majorVersion);
void ReadExtraBytes(TByteReader& reader, uint8_t majorVersion, TID3v2Frame& frame);

// The extra header bytes written in front of the data.
size_t ExtraBytesToWrite(const TID3v2Frame& frame, uint8_t majorVersion);

// Encodes the frame's flags and builds its header and extra bytes for dataSize
// bytes of data (versions 3 and 4). False, with nothing appended, when a size
// or data length does not fit its field: a wrong size would lose every frame after it.
bool EncodeFrameHeader(TID3v2Frame& frame, uint8_t majorVersion, uint64_t dataSize, std::vector<uint8_t>& out);

}  // namespace velmora
