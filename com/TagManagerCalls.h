// What the TagManager methods hand to Kestrine and take back from it, apart
// from COM: the item records built from a method's arguments, the outputs read
// from a record, and the text form of event data. Plain C++, so it is tested
// on every platform.
#pragma once

#include <cstdint>
#include <string>

#include "kestrine.h"

namespace velmoracom {

// Tag types that have an item record form here (GetTagByIndex, SetTagEx):
// 1 to 10. Others are answered with S_FALSE and no call.
bool HasItemForm(int32_t tagType);

// An item record of the form a tag type uses. Text pointers point into the
// strings it was built from, which must outlive it.
class TItemRecord {
public:
    explicit TItemRecord(int32_t tagType);

    int32_t TagType() const { return FTagType; }
    uint32_t Size() const { return static_cast<uint32_t>(VELMORA_ITEM_RECORD_SIZE(FTagType)); }
    void* Get() { return &FRecord; }
    const void* Get() const { return &FRecord; }

    VelmoraTagItem& General() { return FRecord.General; }
    VelmoraTagItemEx& Ex() { return FRecord.Ex; }
    VelmoraMP4TagItem& MP4() { return FRecord.MP4; }
    const VelmoraTagItem& General() const { return FRecord.General; }
    const VelmoraTagItemEx& Ex() const { return FRecord.Ex; }
    const VelmoraMP4TagItem& MP4() const { return FRecord.MP4; }

    void SetNameAndValue(const std::u16string& name, const std::u16string& value);

private:
    int32_t FTagType;
    union TForms {
        VelmoraTagItem General;
        VelmoraTagItemEx Ex;
        VelmoraMP4TagItem MP4;
    } FRecord;
};

// SetTagEx: Name, Value and ValueSize always; for types 1 and 5 a non-empty
// Language and Description, and ExtTagType.
TItemRecord SetTagExRecord(int32_t tagType, const std::u16string& name, const std::u16string& value,
                           const std::u16string& language, const std::u16string& description, int32_t extTagType);
// SetMP4CommonTag: the freeform item "----" with the name and mean given.
TItemRecord MP4CommonRecord(const std::u16string& name, const std::u16string& mean, const std::u16string& value,
                            int32_t dataType, int32_t mp4TagType);
// SetMP4ExtraTag: an Xtra field.
TItemRecord MP4ExtraRecord(const std::u16string& name, const std::u16string& value, int32_t dataType);

// The eight outputs of GetTagByIndex from a filled record.
struct TTagByIndexOutputs {
    std::u16string Name, Tag, Language, Description, NameValue, MeanValue;
    int32_t ExtTagType = 0;
    int32_t DataType = -1;
};
TTagByIndexOutputs ReadTagByIndex(const TItemRecord& record);

// Bytes as upper-case hexadecimal text, two digits a byte, high nibble first.
std::u16string HexText(const void* data, uint32_t size);

// A text handed out by Kestrine: a null pointer counts as empty.
inline std::u16string TextOf(const char16_t* text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

}  // namespace velmoracom
