/*
 * Reads and writes frame headers for ID3v2.2 to 2.4. ReadFrameHeader takes the ID, the size and,
 * outside 2.2, the flags. Once the caller has decoded the flags, ExtraBytesToRead and
 * ReadExtraBytes handle the per-flag header bytes in each version's order. When writing,
 * ExtraBytesToWrite and EncodeFrameHeader mirror this, except that a frame whose RawFlagsVersion
 * equals the target version goes out with its raw flags and no extra bytes. EncodeFrameHeader
 * re-encodes the frame's Flags from its booleans, so it changes the frame.
 */
#include "tags/id3v2/FrameHeader.h"

#include "tags/id3v2/Frame.h"

namespace velmora {

namespace {

// The data length stated in front of the data: the decompressed length of
// compressed data, and the length before unsynchronisation otherwise.
uint64_t DataLengthToWrite(const TID3v2Frame& frame, uint64_t dataSize) {
    // For compressed data this is the inflated length. For unsynchronised plain data it is the
    // length recorded before unsynchronisation.
    if (frame.Compressed || frame.Unsynchronised) return frame.DataLengthIndicatorValue;
    return dataSize;  // plain data: its own length, even after an edit
}

}  // namespace

size_t FrameIDLength(uint8_t majorVersion) { return majorVersion == 2 ? 3 : 4; }
size_t FrameHeaderLength(uint8_t majorVersion) { return majorVersion == 2 ? 6 : 10; }

TID3v2FrameHeader ReadFrameHeader(TByteReader& reader, uint8_t majorVersion) {
    TID3v2FrameHeader header;
    size_t idLength = FrameIDLength(majorVersion);
    header.ID = TFrameID::FromBytes(reader.Take(idLength), idLength);
    if (majorVersion == 2) {
        // 2.2 has no flag bytes, so Flags stays 0.
        header.Size = reader.U24BE();
    } else {
        // 2.3 sizes are plain 32-bit values; 2.4 sizes are syncsafe, with 7 bits per byte.
        header.Size = majorVersion == 3 ? reader.U32BE() : reader.SyncSafe32();
        header.Flags = reader.U16BE();
    }
    return header;
}

size_t ExtraBytesToRead(const TID3v2Frame& frame, uint8_t majorVersion) {
    // The order differs by version: 2.3 puts the data length, then the encryption byte, then the
    // group byte; 2.4 puts the group byte, then the encryption byte, then the data length.
    if (majorVersion == 3) return (frame.Compressed ? 4 : 0) + (frame.Encrypted ? 1 : 0) + (frame.GroupingIdentity ? 1 : 0);
    if (majorVersion == 4)
        return (frame.GroupingIdentity ? 1 : 0) + (frame.Encrypted ? 1 : 0) + (frame.DataLengthIndicator ? 4 : 0);
    return 0;
}

void ReadExtraBytes(TByteReader& reader, uint8_t majorVersion, TID3v2Frame& frame) {
    if (majorVersion == 3) {
        if (frame.Compressed) {
            frame.DataLengthIndicatorValue = reader.U32BE();
            // In 2.3 the four length bytes come only with compression, so the indicator flag is
            // set to record that they were read.
            frame.DataLengthIndicator = true;
        }
        if (frame.Encrypted) frame.EncryptionMethod = reader.U8();
        if (frame.GroupingIdentity) frame.GroupIdentifier = reader.U8();
    } else if (majorVersion == 4) {
        if (frame.GroupingIdentity) frame.GroupIdentifier = reader.U8();
        if (frame.Encrypted) frame.EncryptionMethod = reader.U8();
        if (frame.DataLengthIndicator) {
            // Bytes with a top bit set are no syncsafe integer: some writers state the length plain.
            TByteReader peek = reader;
            const uint32_t plain = peek.U32BE();
            // Bytes 00 00 01 80 have a top bit set and are read plainly as 384; bytes 00 00 03 00
            // are read syncsafe, also as 384.
            frame.DataLengthIndicatorValue = (plain & 0x80808080) ? reader.U32BE() : reader.SyncSafe32();
        }
    }
}

size_t ExtraBytesToWrite(const TID3v2Frame& frame, uint8_t majorVersion) {
    // A frame kept with its raw flags is written with those flags and its data alone.
    if (frame.RawFlagsVersion == majorVersion) return 0;
    // 2.3 has no flag for a bare data length: its 4 bytes go out only with
    // compression, else readers would take them for data.
    if (majorVersion == 3) return (frame.Compressed ? 4 : 0) + (frame.Encrypted ? 1 : 0) + (frame.GroupingIdentity ? 1 : 0);
    if (majorVersion == 4)
        return (frame.GroupingIdentity ? 1 : 0) + (frame.Encrypted ? 1 : 0) +
               (frame.DataLengthIndicator || frame.Compressed ? 4 : 0);
    return 0;
}

bool EncodeFrameHeader(TID3v2Frame& frame, uint8_t majorVersion, uint64_t dataSize, std::vector<uint8_t>& out) {
    if (majorVersion != 3 && majorVersion != 4) return false;
    const uint64_t fullSize = dataSize + ExtraBytesToWrite(frame, majorVersion);
    // Both checks come before anything is appended, so a false result leaves out untouched.
    if (dataSize > kMaxFrameSize || fullSize > kMaxFrameSize) return false;
    if (frame.RawFlagsVersion == majorVersion) {
        out.insert(out.end(), frame.ID.Bytes.begin(), frame.ID.Bytes.end());
        if (majorVersion == 3) PutU32BE(out, static_cast<uint32_t>(dataSize));
        else PutSyncSafe32(out, static_cast<uint32_t>(dataSize));
        PutU16BE(out, frame.RawFlags);
        return true;
    }
    const uint64_t dataLength = DataLengthToWrite(frame, dataSize);
    // The other extras add at most 2 bytes (group and encryption), so a total of 4 or more means
    // the data length field is included.
    const bool withDataLength = ExtraBytesToWrite(frame, majorVersion) >= 4;
    // The 2.4 field is syncsafe and holds at most 0x0FFFFFFF; the 2.3 field is a plain 32-bit
    // value.
    if (withDataLength && dataLength > (majorVersion == 4 ? kMaxFrameSize : UINT32_MAX)) return false;

    out.insert(out.end(), frame.ID.Bytes.begin(), frame.ID.Bytes.end());
    if (majorVersion == 3) {
        // Flags is rebuilt from the booleans before it is written.
        frame.EncodeFlags3();
        PutU32BE(out, static_cast<uint32_t>(fullSize));
        PutU16BE(out, frame.Flags);
        if (frame.Compressed) PutU32BE(out, static_cast<uint32_t>(dataLength));
        if (frame.Encrypted) out.push_back(frame.EncryptionMethod);
        if (frame.GroupingIdentity) out.push_back(frame.GroupIdentifier);
    } else {
        frame.EncodeFlags4();
        PutSyncSafe32(out, static_cast<uint32_t>(fullSize));
        PutU16BE(out, frame.Flags);
        if (frame.GroupingIdentity) out.push_back(frame.GroupIdentifier);
        if (frame.Encrypted) out.push_back(frame.EncryptionMethod);
        // EncodeFlags4 sets the indicator bit whenever the frame is compressed, which matches
        // withDataLength.
        if (withDataLength) PutSyncSafe32(out, static_cast<uint32_t>(dataLength));
    }
    return true;
}

}  // namespace velmora
