/*
 * Provides shared helpers for the frame accessors. It reads and writes a frame's value as typed
 * fields by layout, and replaces a frame's data while clearing every transform flag. It also reads
 * a whole stream up to the frame size limit and joins multiple values. Tag-level settings are
 * reached by casting Root to the owning tag.
 */
#include "tags/id3v2/accessors/FrameAccess.h"

#include <exception>

#include "tags/id3v2/FrameHeader.h"
#include "tags/id3v2/ID3v2Tag.h"


namespace velmora {

bool ReadFields(const TID3v2Frames& frames, int frameIndex, TFrameLayout layout, TFrameFields& fields,
                bool nativeText) {
    const TID3v2Frame* frame = frames.Frame(frameIndex);
    // Compressed bytes are no value: only what they inflate to is.
    const std::vector<uint8_t>* value = frame != nullptr ? frame->Value() : nullptr;
    // A missing frame, a missing value or an empty value returns false before any parsing.
    if (value == nullptr || value->empty()) return false;
    return ReadFrameFields(*value, layout, fields, nativeText);
}

bool ReplaceData(TID3v2Frames& frames, int frameIndex, std::vector<uint8_t> data) {
    TID3v2Frame* frame = frames.Frame(frameIndex);
    if (frame == nullptr) return false;
    frame->SetData(std::move(data));
    // The given bytes are stored as they are, so every flag that describes a transformed encoding
    // is cleared with them.
    frame->Compressed = frame->Encrypted = frame->DataLengthIndicator = frame->Unsynchronised = false;
    return true;
}

bool WriteFields(TID3v2Frames& frames, int frameIndex, TFrameLayout layout, const TFrameFields& fields,
                 TID3v2TextEncoding encoding) {
    // The frame is checked first, so no fields are encoded for an index that does not exist.
    if (frames.Frame(frameIndex) == nullptr) return false;
    return ReplaceData(frames, frameIndex, WriteFrameFields(layout, fields, encoding));
}

bool ReadWholeStream(TStream& stream, std::vector<uint8_t>& bytes) {
    try {
        const int64_t size = stream.GetSize();
        // Sizes above kMaxFrameSize are refused before reading, and a short read also returns
        // false.
        if (size > kMaxFrameSize) return false;
        stream.SetPosition(0);
        bytes = stream.ReadBytes(size);
        return static_cast<int64_t>(bytes.size()) == size;
    } catch (const std::exception&) {
        return false;
    }
}

std::u16string JoinValues(const TStringList& values) {
    std::u16string text;
    for (const std::u16string& value : values) {
        // A separator goes in only once text is non-empty, so leading empty values vanish: {"",
        // "b"} gives "b", while {"a", "", "b"} gives "a\r\n\r\nb".
        if (!text.empty()) text += u"\r\n";
        text += value;
    }
    return text;
}

bool AllEmpty(const TStringList& list) {
    // An empty list counts as all empty.
    for (const std::u16string& entry : list)
        if (!entry.empty()) return false;
    return true;
}

// The tag's settings; a list of its own (not part of a tag) neither trims
// nor chooses another picture encoding.
bool TID3v2Frames::TrimsText() const {
    // When Root is null or is not a TID3v2Tag, the cast yields null and the defaults apply.
    const auto* tag = dynamic_cast<const TID3v2Tag*>(Root);
    return tag != nullptr && tag->TrimText;
}

TID3v2TextEncoding TID3v2Frames::PictureTextEncoding() const {
    const auto* tag = dynamic_cast<const TID3v2Tag*>(Root);
    return tag != nullptr ? tag->APICTextEncodingToWrite : teUnicode;
}

int TID3v2Frames::FrameForWriting(const TFrameID& frameID) {
    const int index = FrameExists(frameID);
    return index >= 0 ? index : AddFrame(frameID);
}

}  // namespace velmora
