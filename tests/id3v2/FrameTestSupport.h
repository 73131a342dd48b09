// Helpers for the frame tests: byte strings and loading every frame of a tag body.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tags/core/ByteReader.h"
#include "tags/core/Stream.h"
#include "tags/id3v2/Frames.h"

namespace velmora::test {

using TBytes = std::vector<uint8_t>;

// Bytes from a string literal that may hold zero bytes: Bytes("A\0B"s) or Bytes({...}).
inline TBytes Bytes(const std::string& text) { return TBytes(text.begin(), text.end()); }
inline TBytes Concat(std::initializer_list<TBytes> parts) {
    TBytes out;
    for (const TBytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Loads frames from the start of body until LoadFrame stops; the tag ends
// tagEnd bytes in (the whole body when negative). Returns the stop position.
inline int64_t LoadAllFrames(TID3v2Frames& frames, const TBytes& body, int64_t tagEnd = -1) {
    TReadMemoryStream stream(body.data(), static_cast<int64_t>(body.size()));
    if (tagEnd < 0) tagEnd = static_cast<int64_t>(body.size());
    while (stream.Position() < tagEnd && frames.LoadFrame(stream, tagEnd)) {
    }
    return stream.Position();
}

// Loads the frames of the tag at the start of a file (header read by hand, so
// the frame layer is tested alone). Returns the header's flag byte.
inline uint8_t LoadFileTagFrames(const TBytes& file, TID3v2Frames& frames) {
    TByteReader header(file);
    EXPECT_TRUE(file.size() > 10 && header.Matches("ID3", 3)) << "no ID3v2 tag at the start";
    if (file.size() <= 10) return 0;
    header.Skip(3);
    frames.MajorVersion = header.U8();
    header.Skip(1);
    const uint8_t flags = header.U8();
    const uint32_t tagSize = header.SyncSafe32();
    LoadAllFrames(frames, TBytes(file.begin() + 10, file.end()), tagSize);
    EXPECT_FALSE(frames.Error());
    return flags;
}

// What WriteAllFrames produces for the frames' root version.
inline TBytes WriteFrames(TID3v2Frames& frames) {
    TMemoryStream out;
    EXPECT_TRUE(frames.WriteAllFrames(out));
    return out.Bytes();
}

// A tag around frame bytes: header with a syncsafe size, no padding.
inline TBytes WrapInTag(uint8_t majorVersion, uint8_t flags, const TBytes& frameBytes) {
    TBytes tag = Bytes("ID3");
    tag.push_back(majorVersion);
    tag.push_back(0);
    tag.push_back(flags);
    PutSyncSafe32(tag, static_cast<uint32_t>(frameBytes.size()));
    tag.insert(tag.end(), frameBytes.begin(), frameBytes.end());
    return tag;
}

}  // namespace velmora::test
