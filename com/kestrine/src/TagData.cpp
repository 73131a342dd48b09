// Binary data of native items: ID3v2 frames of the frame list in use.
#include <optional>

#include "Arguments.h"
#include "Frames.h"
#include "kestrine.h"
#include "tags/core/Text.h"

using namespace velmora;
using namespace kestrine;

namespace {

// A chapter frame keeps its fields beside its data: new data must be read
// into them, or the save that rebuilds the data from them would lose it.
void TakeData(TID3v2Frame& frame, std::vector<uint8_t> data) {
    frame.SetData(std::move(data));
    frame.Compressed = frame.Encrypted = frame.Unsynchronised = frame.DataLengthIndicator = false;
    if (auto* withSubFrames = dynamic_cast<TID3v2FrameWithSubFrames*>(&frame)) withSubFrames->Parse();
}

std::optional<TFrameID> FrameIDArg(const char16_t* text, uint8_t majorVersion) {
    if (text == nullptr || std::u16string(text).size() != 4) return std::nullopt;
    TFrameID id(text);
    if (!id.IsValid(majorVersion < 3 ? 3 : majorVersion)) return std::nullopt;
    return id;
}

}  // namespace

extern "C" {

int32_t VELMORA_CALL Velmora_GetTagData(VelmoraHandle handle, int32_t index, int32_t tagType,
                                        VelmoraTagData* record) {
    return WithInstance<int32_t>(handle, 0, [&](TInstance& in) -> int32_t {
        if (record == nullptr || tagType != ttID3v2) return 0;
        TID3v2Frames* frames = ContextFrames(in);
        TID3v2Frame* frame = frames != nullptr ? FrameAt(*frames, index) : nullptr;
        if (frame == nullptr) return 0;
        *record = VelmoraTagData{};
        record->Name = in.HandOut(Ascii(frame->ID.Text()));
        record->Data = frame->Data().data();
        record->DataSize = frame->Data().size();
        record->DataType = 0;
        return 1;
    });
}

int32_t VELMORA_CALL Velmora_SetTagData(VelmoraHandle handle, int32_t index, int32_t tagType,
                                        const VelmoraTagData* record) {
    return WithInstance<int32_t>(handle, 0, [&](TInstance& in) -> int32_t {
        if (record == nullptr || tagType != ttID3v2) return 0;
        if (record->DataSize > 0 && record->Data == nullptr) return 0;
        if (record->DataSize > SIZE_MAX) return 0;
        TID3v2Frames* frames = ContextFrames(in);
        if (frames == nullptr) return 0;
        const auto* data = static_cast<const uint8_t*>(record->Data);
        std::vector<uint8_t> bytes(data, data + record->DataSize);
        const bool append = index == -1 || index == frames->FrameCount();
        if (!append) {
            TID3v2Frame* frame = FrameAt(*frames, index);
            if (frame == nullptr) return 0;
            if (bytes.empty()) return frames->DeleteFrame(index) ? 1 : 0;
            TakeData(*frame, std::move(bytes));
            return 1;
        }
        std::optional<TFrameID> id = FrameIDArg(record->Name, frames->Root->MajorVersion);
        if (!id || bytes.empty()) return 0;
        TID3v2Frame* frame = frames->AddFrameEx(*id);
        if (frame == nullptr) return 0;
        TakeData(*frame, std::move(bytes));
        return 1;
    });
}

}  // extern "C"
