// Helpers for the chapter tests: frame bytes by hand, the sub-frame data the
// tests use (TIT2/TIT3, APIC, WXXX) and reading it back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tags/core/ByteReader.h"
#include "tags/core/Text.h"
#include "tags/id3v2/Frames.h"
#include "tags/id3v2/TextEncoding.h"
#include "tags/id3v2/chapters/FrameCHAP.h"
#include "tags/id3v2/chapters/FrameCTOC.h"
#include "tests/id3v2/FrameTestSupport.h"

namespace velmora::test {

// A frame with no flags: ID, size (2.3 plain, 2.4 syncsafe), two zero flag bytes, data.
inline TBytes FrameBytes(const std::string& id, const TBytes& data, uint8_t version) {
    TBytes out = Bytes(id);
    if (version == 4)
        PutSyncSafe32(out, static_cast<uint32_t>(data.size()));
    else
        PutU32BE(out, static_cast<uint32_t>(data.size()));
    out.push_back(0);
    out.push_back(0);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

inline TBytes TextData(const std::u16string& text, TID3v2TextEncoding encoding = teUTF8) {
    TBytes data{EncodingByteOf(encoding)};
    PutTextField(data, text, encoding);
    return data;
}

inline TBytes PictureData(const std::string& mime, uint8_t type, const std::u16string& description, size_t size) {
    TBytes data{EncodingByteOf(teUTF8)};
    PutChars(data, mime);
    data.push_back(0);
    data.push_back(type);
    PutTextField(data, description, teUTF8);
    for (size_t i = 0; i < size; ++i) data.push_back(static_cast<uint8_t>(i));
    return data;
}

inline TBytes UserURLData(const std::u16string& description, const std::string& url) {
    TBytes data{EncodingByteOf(teUTF8)};
    PutTextField(data, description, teUTF8);
    PutChars(data, url);
    return data;
}

// The text fields of text-bearing data (TIT2, or the description and what
// follows of WXXX read as one more field).
inline std::vector<std::u16string> TextFields(const TBytes& data) {
    TByteReader reader(data);
    TID3v2TextReader text(reader, ReadEncodingByte(reader));
    std::vector<std::u16string> fields;
    while (!text.AtEnd()) fields.push_back(text.ReadField());
    return fields;
}

// The first text of the sub-frame with that ID, "<none>" when there is none.
inline std::u16string SubFrameText(const TID3v2FrameWithSubFrames& frame, const char* id) {
    const TID3v2Frame* sub = frame.SubFrames.Frame(frame.SubFrames.FrameExists(id));
    if (!sub) return u"<none>";
    const std::vector<std::u16string> fields = TextFields(sub->Data());
    return fields.empty() ? u"" : fields[0];
}

inline TID3v2FrameCHAP& AddChapterFrame(TID3v2Frames& list, const std::u16string& elementID, uint32_t start,
                                        uint32_t end, uint32_t startOffset = 0xFFFFFFFF,
                                        uint32_t endOffset = 0xFFFFFFFF) {
    auto* chapter = dynamic_cast<TID3v2FrameCHAP*>(list.AddFrameEx("CHAP"));
    EXPECT_NE(chapter, nullptr);
    chapter->ElementID = elementID;
    chapter->StartTime = start;
    chapter->EndTime = end;
    chapter->StartOffset = startOffset;
    chapter->EndOffset = endOffset;
    return *chapter;
}

template <typename TFrameClass>
TFrameClass* FrameAs(const TID3v2Frames& list, int index) {
    return dynamic_cast<TFrameClass*>(list.Frame(index));
}

}  // namespace velmora::test
