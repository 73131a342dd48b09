// Binary data of native items: the ID3v2 frames of the frame list in use and
// the APEv2 items.
#include <optional>

#include "Arguments.h"
#include "Frames.h"
#include "kestrine.h"
#include "tags/ape/APEv2Tag.h"
#include "tags/core/Text.h"

using namespace velmora;
using namespace kestrine;

namespace {

// A null Data pointer is accepted only with size 0, which gives empty bytes, the request to delete
// an existing item.
std::optional<std::vector<uint8_t>> DataOf(const VelmoraTagData& record) {
    if ((record.DataSize > 0 && record.Data == nullptr) || record.DataSize > SIZE_MAX) return std::nullopt;
    const auto* data = static_cast<const uint8_t*>(record.Data);
    return std::vector<uint8_t>(data, data + record.DataSize);
}

void Fill(TInstance& in, const std::u16string& name, const std::vector<uint8_t>& data, int32_t dataType,
          VelmoraTagData& record) {
    record = VelmoraTagData{};
    record.Name = in.HandOut(name);
    // Data points into the item's own vector, valid until that item changes or goes.
    record.Data = data.data();
    record.DataSize = data.size();
    record.DataType = dataType;
}

// ID3v2: frame IDs as names, the plain frame data, data type 0.

// A chapter frame keeps its fields beside its data: new data must be read
// into them, or the save that rebuilds the data from them would lose it.
void TakeData(TID3v2Frame& frame, std::vector<uint8_t> data) {
    frame.SetData(std::move(data));
    // The new data is taken as plain, so flags describing the old stored form are cleared.
    frame.Compressed = frame.Encrypted = frame.Unsynchronised = frame.DataLengthIndicator = false;
    // Only frames with sub-frames are re-parsed, reading the new data into their fields.
    if (auto* withSubFrames = dynamic_cast<TID3v2FrameWithSubFrames*>(&frame)) withSubFrames->Parse();
}

std::optional<TFrameID> FrameIDArg(const char16_t* text, uint8_t majorVersion) {
    // The name must be exactly four characters.
    if (text == nullptr || std::u16string(text).size() != 4) return std::nullopt;
    TFrameID id(text);
    // Tags older than version 3 judge IDs by the version 3 rules, e.g. major version 2 checks as
    // 3.
    if (!id.IsValid(majorVersion < 3 ? 3 : majorVersion)) return std::nullopt;
    return id;
}

bool GetID3v2Data(TInstance& in, int32_t index, VelmoraTagData& record) {
    TID3v2Frames* frames = ContextFrames(in);
    TID3v2Frame* frame = frames != nullptr ? FrameAt(*frames, index) : nullptr;
    if (frame == nullptr) return false;
    // The frame ID's four characters become the name, and the data type is always 0.
    Fill(in, Ascii(frame->ID.Text()), frame->Data(), 0, record);
    return true;
}

bool SetID3v2Data(TInstance& in, int32_t index, const VelmoraTagData& record, std::vector<uint8_t> bytes) {
    TID3v2Frames* frames = ContextFrames(in);
    if (frames == nullptr) return false;
    // Index -1 or one past the last frame adds a frame; any other index must name an existing
    // frame.
    if (index != -1 && index != frames->FrameCount()) {
        TID3v2Frame* frame = FrameAt(*frames, index);
        if (frame == nullptr) return false;
        // Empty data deletes the frame instead of emptying it.
        if (bytes.empty()) return frames->DeleteFrame(index);
        TakeData(*frame, std::move(bytes));
        return true;
    }
    std::optional<TFrameID> id = FrameIDArg(record.Name, frames->Root->MajorVersion);
    // Adding needs a valid frame ID in the record's name and non-empty data.
    if (!id || bytes.empty()) return false;
    TID3v2Frame* frame = frames->AddFrameEx(*id);
    if (frame == nullptr) return false;
    TakeData(*frame, std::move(bytes));
    return true;
}

// APEv2: item keys as names, the raw values, the item type as data type
// (0 text, 1 binary, 2 external link).

int32_t APEv2DataType(TAPEv2FrameFormat format) {
    // Text and any other format map to 0.
    return format == ffBinary ? 1 : format == ffExternal ? 2 : 0;
}

// A key: 2 to 255 printable ASCII characters.
bool IsAPEv2Key(const std::u16string& key) {
    if (key.size() < 2 || key.size() > 255) return false;
    for (char16_t c : key)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

bool GetAPEv2Data(TInstance& in, int32_t index, VelmoraTagData& record) {
    TAPEv2Tag& tag = in.Tags.Native<TAPEv2Tag>();
    // The index must name an existing item; there is no add position when reading.
    if (index < 0 || index >= tag.Count()) return false;
    const TAPEv2Frame& item = *tag.Frames[static_cast<size_t>(index)];
    // The item's Value bytes and its format, mapped by APEv2DataType, fill the record.
    Fill(in, item.Name, item.Value(), APEv2DataType(item.Format), record);
    return true;
}

bool SetAPEv2Data(TInstance& in, int32_t index, const VelmoraTagData& record, std::vector<uint8_t> bytes) {
    TAPEv2Tag& tag = in.Tags.Native<TAPEv2Tag>();
    TAPEv2Frame* item = nullptr;
    if (index != -1 && index != tag.Count()) {
        // Reached only for indices other than -1 and Count, so this rejects negatives like -2 and
        // anything past the end.
        if (index < 0 || index > tag.Count()) return false;
        if (bytes.empty()) return tag.DeleteFrame(index);
        item = tag.Frames[static_cast<size_t>(index)].get();
    } else {
        const std::u16string key = OptionalText(record.Name);
        if (!IsAPEv2Key(key) || bytes.empty()) return false;
        item = tag.AddFrame(key);
        if (item == nullptr) return false;
    }
    item->SetValue(std::move(bytes));
    // Data type 0 or 1 sets the format; any other value, such as 2, keeps the item's current
    // format.
    if (record.DataType == 0) item->Format = ffText;
    else if (record.DataType == 1) item->Format = ffBinary;
    return true;
}

}  // namespace

extern "C" {

int32_t VELMORA_CALL Velmora_GetTagData(VelmoraHandle handle, int32_t index, int32_t tagType,
                                        VelmoraTagData* record) {
    // Only ID3v2 and APEv2 carry binary item data here; other types give 0.
    return WithInstance<int32_t>(handle, 0, [&](TInstance& in) -> int32_t {
        if (record == nullptr) return 0;
        switch (tagType) {
        case ttID3v2: return GetID3v2Data(in, index, *record) ? 1 : 0;
        case ttAPEv2: return GetAPEv2Data(in, index, *record) ? 1 : 0;
        default: return 0;
        }
    });
}

int32_t VELMORA_CALL Velmora_SetTagData(VelmoraHandle handle, int32_t index, int32_t tagType,
                                        const VelmoraTagData* record) {
    return WithInstance<int32_t>(handle, 0, [&](TInstance& in) -> int32_t {
        if (record == nullptr) return 0;
        // Malformed data fails before the tag type is checked.
        std::optional<std::vector<uint8_t>> bytes = DataOf(*record);
        if (!bytes) return 0;
        switch (tagType) {
        case ttID3v2: return SetID3v2Data(in, index, *record, std::move(*bytes)) ? 1 : 0;
        case ttAPEv2: return SetAPEv2Data(in, index, *record, std::move(*bytes)) ? 1 : 0;
        default: return 0;
        }
    });
}

}  // extern "C"
