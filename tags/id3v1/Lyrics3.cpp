// The Lyrics3 v2 block in front of the ID3v1 trailer: "LYRICSBEGIN", fields of
// a 3-byte ID, 5 length digits and data, then 6 size digits and "LYRICS200".
#include <cstring>

#include "tags/core/ByteReader.h"
#include "tags/core/Text.h"
#include "tags/id3v1/ID3v1Tag.h"
#include "tags/id3v1/TrailingTags.h"

namespace velmora {

using namespace id3v1tail;

namespace {

constexpr size_t kFieldHeaderSize = 8;  // ID and length digits

// Field data is written as UTF-8, but older writers stored Latin-1: take the
// bytes as UTF-8 only when they are exactly that.
std::u16string DecodeFieldData(const std::string& bytes) {
    std::u16string text = Utf8ToUtf16(bytes);
    if (Utf16ToUtf8(text) == bytes) return text;
    return Latin1ToUtf16(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Longer data than the length digits can state is cut at a character boundary.
void LimitUtf8(std::string& bytes, size_t maxBytes) {
    if (bytes.size() <= maxBytes) return;
    size_t cut = maxBytes;
    while (cut > 0 && (static_cast<uint8_t>(bytes[cut]) & 0xC0) == 0x80) --cut;
    bytes.resize(cut);
}

std::string ZeroPadded(int64_t value, int digits) {
    std::string text = std::to_string(value);
    return std::string(static_cast<size_t>(digits) - text.size(), '0') + text;
}

// EAL, EAR and ETT carry the whole album, artist and title that the 30-byte
// trailer fields may cut short.
template <class Tag>
auto ExtendedTarget(Tag& tag, const std::u16string& id) -> decltype(&tag.Album) {
    if (id == u"EAL") return &tag.Album;
    if (id == u"EAR") return &tag.Artist;
    if (id == u"ETT") return &tag.Title;
    return nullptr;
}

}  // namespace

int TID3v1Tag::LoadLyricsTag(TStream& stream) {
    int64_t end = stream.GetSize() - kTrailerSize;
    std::optional<int64_t> start = FindLyrics3Block(stream, end);
    if (!start) return id3v1result::kNoTag;
    const int64_t bodySize = end - kLyricsFooterSize - *start;
    std::vector<uint8_t> body = ReadAt(stream, *start, bodySize);
    if (static_cast<int64_t>(body.size()) != bodySize) return id3v1result::kNoTag;

    // Parse the whole block before touching the tag: a damaged block is left
    // alone as a whole (and stays on disk as it is) rather than half taken.
    std::vector<std::unique_ptr<TID3LyricsFrame>> frames;
    TByteReader reader(body);
    reader.Skip(kLyricsBeginSize);
    while (!reader.AtEnd()) {
        if (!reader.Has(kFieldHeaderSize)) return id3v1result::kNoTag;
        std::string id = reader.Chars(3);
        int64_t length = DecimalDigits(reader.Take(5), 5);
        if (length < 0 || !reader.Has(static_cast<size_t>(length))) return id3v1result::kNoTag;
        auto frame = std::make_unique<TID3LyricsFrame>(this, AnsiToUtf16(id));
        frame->LoadedIDBytes = id;
        frame->LoadedDataBytes = reader.Chars(static_cast<size_t>(length));
        frame->LoadedID = frame->ID;
        frame->LoadedData = frame->Data = DecodeFieldData(frame->LoadedDataBytes);
        frame->FromFile = true;
        frames.push_back(std::move(frame));
    }

    for (auto& frame : frames) {
        if (frame->ID == u"IND") {
            LyricsHasTimeStamp = frame->Data.size() > 1 && frame->Data[1] == u'1';
            InhibitTracksForRandomSelection = frame->Data.size() > 2 && frame->Data[2] == u'1';
        } else if (std::u16string* target = ExtendedTarget(*this, frame->ID)) {
            if (target->empty() || frame->Data.find(*target) != std::u16string::npos) *target = frame->Data;
        }
        LyricsFrames.push_back(std::move(frame));
    }
    FLyricsTagSize = static_cast<int32_t>(bodySize + kLyricsFooterSize);
    return id3v1result::kSuccess;
}

std::vector<uint8_t> TID3v1Tag::BuildLyricsBlock() const {
    constexpr size_t kFixedSize = 11 + kFieldHeaderSize + 3;  // "LYRICSBEGIN" and the IND field
    std::string fields;
    bool hasLyrics = false;
    for (const auto& frame : LyricsFrames) {
        if (frame->ID == u"IND") continue;  // rebuilt from the flags below
        std::u16string text = frame->Data;
        if (const std::u16string* extended = ExtendedTarget(*this, frame->ID)) text = *extended;
        if (text.empty()) continue;
        const bool fileID = frame->FromFile && frame->ID == frame->LoadedID;
        std::string id = fileID ? frame->LoadedIDBytes : Utf16ToAnsi(frame->ID);
        if (id.size() != 3) continue;  // any other length would break the block's layout
        std::string data;
        if (frame->FromFile && text == frame->LoadedData) {
            data = frame->LoadedDataBytes;
        } else {
            data = Utf16ToUtf8(text);
            LimitUtf8(data, kMaxLyricsFieldData);
        }
        // A field that would take the block past what its size digits can state is left out.
        if (kFixedSize + fields.size() + kFieldHeaderSize + data.size() > kMaxLyricsBlockBody) continue;
        if (frame->ID == u"LYR") hasLyrics = true;
        fields += id;
        fields += ZeroPadded(static_cast<int64_t>(data.size()), 5);
        fields += data;
    }

    std::string body = "LYRICSBEGIN";
    body += "IND00003";
    body += hasLyrics ? '1' : '0';
    body += LyricsHasTimeStamp ? '1' : '0';
    body += InhibitTracksForRandomSelection ? '1' : '0';
    body += fields;
    body += ZeroPadded(static_cast<int64_t>(body.size()), 6);
    body += "LYRICS200";
    return {body.begin(), body.end()};
}

int TID3v1Tag::LyricsTagSaveToStream(TStream& stream) {
    try {
        // An old block at the very end (no trailer behind it) is replaced.
        int64_t size = stream.GetSize();
        int64_t cut = FindLyrics3Block(stream, size).value_or(size);
        ReplaceTail(stream, cut, BuildLyricsBlock());
        return id3v1result::kSuccess;
    } catch (const std::exception&) {
        return id3v1result::kNoTag;
    }
}

}  // namespace velmora
