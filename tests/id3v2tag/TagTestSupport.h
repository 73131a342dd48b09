// Helpers for the tag object tests: tag and frame bytes, the text of a frame,
// loading and saving through memory, and the host files of
// tests/attributes/AttributeTestSupport.h.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tags/core/ByteReader.h"
#include "tags/core/Stream.h"
#include "tags/core/Text.h"
#include "tags/id3v2/ID3v2Tag.h"
#include "tags/id3v2/TextEncoding.h"
#include "tests/attributes/AttributeTestSupport.h"
#include "tests/support/TestSupport.h"

namespace velmora::test {

// A frame with a version 2.3 (plain size) or 2.4 (syncsafe size) header.
inline TBytes Frame(const std::string& id, const TBytes& data, uint8_t version = 3, uint16_t flags = 0) {
    TBytes frame = Ascii(id);
    if (version == 4) PutSyncSafe32(frame, static_cast<uint32_t>(data.size()));
    else PutU32BE(frame, static_cast<uint32_t>(data.size()));
    PutU16BE(frame, flags);
    return Cat({frame, data});
}

// A text frame in ISO-8859-1.
inline TBytes TextFrame(const std::string& id, const std::string& text, uint8_t version = 3) {
    return Frame(id, Cat({TBytes{0}, Ascii(text)}), version);
}

// A tag around a body: header with a syncsafe size, then `padding` zero bytes.
inline TBytes Tag(uint8_t version, uint8_t flags, const TBytes& body, size_t padding = 0) {
    TBytes tag = Cat({Ascii("ID3"), TBytes{version, 0, flags}});
    PutSyncSafe32(tag, static_cast<uint32_t>(body.size() + padding));
    tag = Cat({tag, body});
    tag.resize(tag.size() + padding, 0);
    return tag;
}

// Two MPEG layer III frames (mono, 32 kHz, 64 kbit/s) that the frame search accepts.
inline TBytes MpegAudio(int frames = 4) { return Repeat(MpegFrame(MpegHeader(3, 1, 5, 2, 3), 0x55), frames); }

// The first text field of the first frame with that ID ("" without one), as UTF-8.
inline std::string FrameText(const TID3v2Frames& frames, const char* id) {
    const TID3v2Frame* frame = frames.Frame(frames.FrameExists(id));
    if (!frame) return "";
    TByteReader reader(frame->Data());
    TID3v2TextReader text(reader, ReadEncodingByte(reader));
    return Utf16ToUtf8(text.ReadField());
}

// Sets (or adds) a text frame: UTF-16 with a byte order mark.
inline void SetText(TID3v2Frames& frames, const char* id, const std::u16string& text) {
    TID3v2Frame* frame = frames.Frame(frames.FrameExists(id));
    if (!frame) frame = frames.AddFrameEx(id);
    TBytes data{1, 0xFF, 0xFE};
    for (char16_t c : text) PutU16LE(data, static_cast<uint16_t>(c));
    PutU16LE(data, 0);
    frame->SetData(data);
}

inline int LoadBytes(TID3v2Tag& tag, const TBytes& bytes) {
    TMemoryStream stream(bytes);
    return tag.LoadFromStream(stream);
}

// Saves the tag into a copy of bytes; the new bytes, with the result in `result`.
inline TBytes SaveBytes(TID3v2Tag& tag, const TBytes& bytes, int* result = nullptr) {
    TMemoryStream stream(bytes);
    const int code = tag.SaveToStream(stream);
    if (result) *result = code;
    return stream.Bytes();
}

inline bool EndsWith(const TBytes& bytes, const TBytes& tail) {
    return bytes.size() >= tail.size() && std::equal(tail.begin(), tail.end(), bytes.end() - static_cast<long>(tail.size()));
}

inline ino_t Inode(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Runs a Python snippet with Debian's interpreter (mutagen); argv[1..] follow.
inline TCommandResult Python(const std::string& script, std::vector<std::string> args = {}) {
    std::vector<std::string> argv{"/usr/bin/python3", "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv);
}

}  // namespace velmora::test
