/*
 * Builds the item records that Kestrine's record functions read, from TagManager arguments, and
 * reads a filled record back into owned strings. A TItemRecord holds the three record forms in one
 * union; its tag type decides which fields are set and, through Size, how many bytes Kestrine
 * sees. Records borrow text pointers from the strings passed in, so those strings must stay alive
 * until the call using the record has returned.
 */
#include "TagManagerCalls.h"

#include "kestrine_layout.h"

namespace velmoracom {

namespace {

// A text for a record: null when empty, where the record leaves a field out.
const char16_t* GivenOrNull(const std::u16string& text) { return text.empty() ? nullptr : text.c_str(); }

}  // namespace

// An inclusive range: types 1 to 10 pass, while 0 (NONE), 11 (LYRICS2) and 12 (MKV) do not.
bool HasItemForm(int32_t tagType) { return tagType >= VELMORA_TT_AUTOMATIC && tagType <= VELMORA_TT_MP4_XTRA; }

TItemRecord::TItemRecord(int32_t tagType) : FTagType(tagType), FRecord{} {}

void TItemRecord::SetNameAndValue(const std::u16string& name, const std::u16string& value) {
    // The three forms share their first fields.
    FRecord.General.Name = name.c_str();
    FRecord.General.Value = value.c_str();
    // Bytes with the terminator: the value u"Rock" has 4 characters, so (4 + 1) * 2 = 10.
    FRecord.General.ValueSize = static_cast<uint32_t>((value.size() + 1) * 2);
}

TItemRecord SetTagExRecord(int32_t tagType, const std::u16string& name, const std::u16string& value,
                           const std::u16string& language, const std::u16string& description, int32_t extTagType) {
    TItemRecord record(tagType);
    record.SetNameAndValue(name, value);
    // Only these two types use the VelmoraTagItemEx form; for the others these fields lie outside
    // the bytes that Size reports.
    if (tagType == VELMORA_TT_AUTOMATIC || tagType == VELMORA_TT_ID3V2) {
        // An empty text becomes null, which Kestrine treats as not given, so an empty Description
        // does not restrict the match to items with an empty description.
        record.Ex().Language = GivenOrNull(language);
        record.Ex().Description = GivenOrNull(description);
        record.Ex().ExtTagType = extTagType;
    }
    return record;
}

TItemRecord MP4CommonRecord(const std::u16string& name, const std::u16string& mean, const std::u16string& value,
                            int32_t dataType, int32_t mp4TagType) {
    // Static, so the Name pointer the record keeps is still valid after this function returns; a
    // local string would leave it dangling.
    static const std::u16string kFreeformMarker = u"----";
    TItemRecord record(VELMORA_TT_MP4);
    // Kestrine takes Name "----" to mean the freeform item named by NameValue.
    record.SetNameAndValue(kFreeformMarker, value);
    record.MP4().NameValue = GivenOrNull(name);
    record.MP4().MeanValue = GivenOrNull(mean);
    // When writing, ItemKind carries the MP4 item type.
    record.MP4().ItemKind = mp4TagType;
    record.MP4().DataType = dataType;
    return record;
}

TItemRecord MP4ExtraRecord(const std::u16string& name, const std::u16string& value, int32_t dataType) {
    TItemRecord record(VELMORA_TT_MP4_XTRA);
    record.SetNameAndValue(name, value);
    // Name and NameValue both point at the field name; with VELMORA_TT_MP4_XTRA Kestrine maps a
    // field such as "WM/Name" to the list's item "Name".
    record.MP4().NameValue = GivenOrNull(name);
    record.MP4().DataType = dataType;
    return record;
}

// Texts are copied out, because Kestrine's pointers last only until the next call with the same
// handle.
TTagByIndexOutputs ReadTagByIndex(const TItemRecord& record) {
    TTagByIndexOutputs out;
    out.Name = TextOf(record.General().Name);
    out.Tag = TextOf(record.General().Value);
    // Any other type leaves Language, Description, NameValue and MeanValue empty, ExtTagType 0 and
    // DataType -1.
    switch (record.TagType()) {
    case VELMORA_TT_AUTOMATIC:
    case VELMORA_TT_ID3V2:
        out.Language = TextOf(record.Ex().Language);
        out.Description = TextOf(record.Ex().Description);
        out.ExtTagType = record.Ex().ExtTagType;
        break;
    case VELMORA_TT_MP4:
    case VELMORA_TT_MP4_XTRA:
        out.NameValue = TextOf(record.MP4().NameValue);
        out.MeanValue = TextOf(record.MP4().MeanValue);
        // When reading, ItemKind carries the ExtTagType.
        out.ExtTagType = record.MP4().ItemKind;
        out.DataType = record.MP4().DataType;
        break;
    default: break;
    }
    return out;
}

// A null pointer gives an empty text whatever the size; the bytes {0x1F, 0xA0} give u"1FA0".
std::u16string HexText(const void* data, uint32_t size) {
    static const char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string text;
    if (data == nullptr) return text;
    text.reserve(size_t{size} * 2);
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < size; ++i) {
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return text;
}

}  // namespace velmoracom
