/*
 * Parses and serialises the Vorbis comment layout. Reading splits each length-prefixed item at its
 * first '=' into a list frame that keeps the stored name spelling. Building writes the vendor,
 * then a zero count, then each writable item, and patches the count once the loop knows how many
 * were written. Reading relies on the reader throwing ETruncated to stop at a length that runs
 * past the bytes.
 */
#include "tags/vorbis/comment/CommentBlock.h"

#include <algorithm>

namespace velmora {

namespace {

bool IsPictureName(const std::u16string& name) {
    return SameText(name, u"METADATA_BLOCK_PICTURE") || SameText(name, u"COVERART");
}

void AddItem(TVorbisCommentList& list, const uint8_t* bytes, size_t size, TCommentReader owner) {
    // Only the first '=' splits, so "A=b=c" gives the name "A" and the value "b=c".
    const uint8_t* eq = std::find(bytes, bytes + size, '=');
    if (eq == bytes + size) return;
    std::string storedName(reinterpret_cast<const char*>(bytes), static_cast<size_t>(eq - bytes));
    // The frame's Name is the ASCII upper-cased name, while StoredName keeps the exact bytes as
    // read.
    TVorbisComment* item = list.AddFrame(AsciiUpperCase(Utf8ToUtf16(storedName)));
    item->StoredName = std::move(storedName);
    item->Value.assign(eq + 1, bytes + size);
    item->Format = owner == TCommentReader::Ogg && IsPictureName(item->Name) ? otffCoverArt : otffText;
}

void PutText(std::vector<uint8_t>& out, const std::string& utf8) {
    PutU32LE(out, static_cast<uint32_t>(utf8.size()));
    PutChars(out, utf8);
}

}  // namespace

bool ReadCommentBlock(TByteReader& reader, TVorbisCommentList& list, TCommentReader owner) {
    try {
        uint32_t vendorLength = reader.U32LE();
        list.VendorString = Utf8ToUtf16(reader.Take(vendorLength), vendorLength);
        uint32_t count = reader.U32LE();
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t length = reader.U32LE();
            const uint8_t* bytes = reader.Take(length);
            AddItem(list, bytes, length, owner);
        }
        return true;
    } catch (const ETruncated&) {
        return false;
    }
}

std::vector<uint8_t> BuildCommentBlock(const TVorbisCommentList& list, const std::u16string& vendor,
                                       bool skipEmptyValues) {
    std::vector<uint8_t> out;
    PutText(out, Utf16ToUtf8(vendor));
    const size_t countAt = out.size();
    // Items may be skipped, so the real count is only known after the loop.
    PutU32LE(out, 0);
    uint32_t written = 0;
    for (const auto& item : list.Frames) {
        // Items read from a file carry StoredName and are written even when IsValidFieldName would
        // reject their name.
        if (!item->StoredName && !IsValidFieldName(item->Name)) continue;
        if (skipEmptyValues && item->Value.empty()) continue;
        std::string name = item->NameToWrite(list.UpperCaseFieldNamesToWrite);
        PutU32LE(out, static_cast<uint32_t>(name.size() + 1 + item->Value.size()));
        PutChars(out, name);
        out.push_back('=');
        out.insert(out.end(), item->Value.begin(), item->Value.end());
        ++written;
    }
    // Writes the count little-endian over the placeholder; 258 becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i) out[countAt + static_cast<size_t>(i)] = static_cast<uint8_t>(written >> (8 * i));
    return out;
}

}  // namespace velmora
