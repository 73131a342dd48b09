// The universal item list, read and written through the three record forms.
#include <optional>

#include "Arguments.h"
#include "Instance.h"
#include "Natives.h"
#include "kestrine.h"
#include "tags/core/Text.h"

using namespace velmora;
using namespace kestrine;

namespace {

// The three record layouts a caller may pass, chosen by tag type.
enum class TItemForm { General, Ex, MP4 };

// ttAutomatic and ttID3v2 use the Ex record, ttMP4 and ttMP4Xtra the MP4 record, and any other
// type the plain one. The tag type picks only the layout: every form reads and writes the same
// merged list.
TItemForm FormOf(int32_t tagType) {
    switch (tagType) {
    case ttAutomatic:
    case ttID3v2: return TItemForm::Ex;
    case ttMP4:
    case ttMP4Xtra: return TItemForm::MP4;
    default: return TItemForm::General;
    }
}

// MP4 freeform items live in the list under their own name, with the mean
// that every freeform item the list writes carries; Windows' Xtra fields
// appear without their "WM/" prefix.
const std::u16string kFreeformMarker = u"----";
const std::u16string kITunesMean = u"com.apple.iTunes";
const std::u16string kXtraPrefix = u"WM/";

// The list's name for an MP4 record's item; nullopt when the list cannot hold it.
std::optional<std::u16string> MP4ItemName(int32_t tagType, const VelmoraMP4TagItem& record) {
    std::u16string name = OptionalText(record.Name);
    // For Xtra, a "WM/" prefix matched with SameText is cut only when something follows it.
    // "WM/Genre" becomes "Genre", while "WM/" alone is kept as it is.
    if (tagType == ttMP4Xtra) {
        if (name.size() > kXtraPrefix.size() && SameText(name.substr(0, kXtraPrefix.size()), kXtraPrefix))
            name.erase(0, kXtraPrefix.size());
        return name;
    }
    // A name other than "----" is used as is. For "----", the list name comes from NameValue, and
    // a mean other than the iTunes one is refused, with an empty mean counting as iTunes.
    if (name != kFreeformMarker) return name;
    std::u16string mean = OptionalText(record.MeanValue);
    if (!mean.empty() && !SameText(mean, kITunesMean)) return std::nullopt;
    return OptionalText(record.NameValue);
}

// What a record given by the caller asks for, whatever its form.
struct TItemRequest {
    std::u16string Name;
    std::u16string Value;
    std::optional<std::u16string> Language;     // given only in the Ex form
    std::optional<std::u16string> Description;  // likewise; also selects the item
    // Stays ettUnknown unless an Ex record gives a type.
    TExtTagType ExtTagType = ettUnknown;
};

// Gives nullopt for a null record, an unknown tag type, an Ex ExtTagType outside
// ettUnknown..ettWXXX, a refused MP4 name, or an empty name. Null text pointers become empty
// texts. The exceptions are the Ex form's Language and Description, where null means "not given".
std::optional<TItemRequest> ReadRequest(int32_t tagType, const void* record) {
    if (record == nullptr || !IsTagType(tagType)) return std::nullopt;
    TItemRequest request;
    switch (FormOf(tagType)) {
    case TItemForm::General: {
        const auto& item = *static_cast<const VelmoraTagItem*>(record);
        request.Name = OptionalText(item.Name);
        request.Value = OptionalText(item.Value);
        break;
    }
    case TItemForm::Ex: {
        const auto& item = *static_cast<const VelmoraTagItemEx*>(record);
        if (item.ExtTagType < ettUnknown || item.ExtTagType > ettWXXX) return std::nullopt;
        request.Name = OptionalText(item.Name);
        request.Value = OptionalText(item.Value);
        request.Language = TextArg(item.Language);
        request.Description = TextArg(item.Description);
        request.ExtTagType = static_cast<TExtTagType>(item.ExtTagType);
        break;
    }
    case TItemForm::MP4: {
        const auto& item = *static_cast<const VelmoraMP4TagItem*>(record);
        std::optional<std::u16string> name = MP4ItemName(tagType, item);
        if (!name) return std::nullopt;
        request.Name = *name;
        request.Value = OptionalText(item.Value);
        break;
    }
    }
    // Checked after the switch, so a freeform "----" record with an empty NameValue is refused as
    // well.
    if (request.Name.empty()) return std::nullopt;
    return request;
}

// The first item of that name whose language and description equal the given ones.
int FindItem(const TTags& tags, const std::u16string& name, const std::optional<std::u16string>& language,
             const std::optional<std::u16string>& description) {
    for (int i = 0; i < tags.Count(); ++i) {
        const TTag& item = *tags.Tags[static_cast<size_t>(i)];
        if (!SameText(item.Name, name)) continue;
        if (language && !SameText(item.Language, *language)) continue;
        if (description && !SameText(item.Description, *description)) continue;
        return i;
    }
    return -1;
}

// The record is filled only with texts handed out through the instance, so every pointer in it
// stays readable until the next call on the handle has returned. The value's size comes from
// TextSize.
void FillRecord(TInstance& in, int32_t tagType, const TTag& item, void* record) {
    const char16_t* name = in.HandOut(item.Name);
    const char16_t* value = in.HandOut(item.Value);
    const uint32_t valueSize = TextSize(item.Value);
    switch (FormOf(tagType)) {
    case TItemForm::General:
        *static_cast<VelmoraTagItem*>(record) = VelmoraTagItem{name, value, valueSize, nullptr};
        break;
    case TItemForm::Ex:
        *static_cast<VelmoraTagItemEx*>(record) = VelmoraTagItemEx{
            name, value, valueSize, in.HandOut(item.Language), in.HandOut(item.Description), item.ExtTagType, 0};
        break;
    case TItemForm::MP4: {
        // The list keeps neither the mean nor the data type: the file's MP4 tag tells them.
        const TMP4ItemDetails details = MP4DetailsOf(in.Tags, item.Name);
        // An empty NameValue or MeanValue goes out as null, not as an empty text.
        auto textOrNull = [&](const std::u16string& text) { return text.empty() ? nullptr : in.HandOut(text); };
        *static_cast<VelmoraMP4TagItem*>(record) =
            VelmoraMP4TagItem{name, value, valueSize, textOrNull(details.NameValue), textOrNull(details.MeanValue),
                              item.ExtTagType, details.DataType, 0};
        break;
    }
    }
}

TTag& ItemAt(TTags& tags, int index) { return *tags.Tags[static_cast<size_t>(index)]; }

bool IsIndex(const TTags& tags, int32_t index) { return index >= 0 && index < tags.Count(); }

}  // namespace

extern "C" {

// tagType is only checked for validity. The value is looked up by name in the shared list and
// handed out until the next call returns.
const char16_t* VELMORA_CALL Velmora_GetTag(VelmoraHandle handle, const char16_t* name, int32_t tagType) {
    return WithInstance<const char16_t*>(handle, nullptr, [&](TInstance& in) -> const char16_t* {
        if (name == nullptr || !IsTagType(tagType)) return nullptr;
        const TTag* item = in.Tags.Tag(name);
        return item != nullptr ? in.HandOut(item->Value) : nullptr;
    });
}

// The record is both input and output: it is read as a request, then overwritten with the item
// found. It gives 0 when the request is refused or nothing matches.
int32_t VELMORA_CALL Velmora_GetTagEx(VelmoraHandle handle, int32_t tagType, void* record) {
    return WithInstance<int32_t>(handle, 0, [&](TInstance& in) -> int32_t {
        std::optional<TItemRequest> request = ReadRequest(tagType, record);
        if (!request) return 0;
        int index = FindItem(in.Tags, request->Name, request->Language, request->Description);
        if (index < 0) return 0;
        FillRecord(in, tagType, ItemAt(in.Tags, index), record);
        return 1;
    });
}

int32_t VELMORA_CALL Velmora_GetTagByIndexEx(VelmoraHandle handle, int32_t index, int32_t tagType, void* record) {
    return WithInstance<int32_t>(handle, 0, [&](TInstance& in) -> int32_t {
        // The index must lie within 0..Count-1, checked here before ItemAt.
        if (record == nullptr || !IsTagType(tagType) || !IsIndex(in.Tags, index)) return 0;
        FillRecord(in, tagType, ItemAt(in.Tags, index), record);
        return 1;
    });
}

int32_t VELMORA_CALL Velmora_SetTag(VelmoraHandle handle, const char16_t* name, const char16_t* value,
                                    int32_t tagType) {
    return WithInstance<int32_t>(handle, 0, [&](TInstance& in) -> int32_t {
        if (name == nullptr || *name == 0 || !IsTagType(tagType)) return 0;
        // A null value is passed on as an empty text.
        in.Tags.SetText(name, OptionalText(value));
        return 1;
    });
}

// Matches on name and description, never on language, so a call with a new language changes an
// existing item instead of adding another. An empty value deletes the first match and still gives
// 1 when there is none. A new item takes the given ExtTagType. An existing item keeps its own
// unless a known type is given.
int32_t VELMORA_CALL Velmora_SetTagEx(VelmoraHandle handle, int32_t tagType, const void* record) {
    return WithInstance<int32_t>(handle, 0, [&](TInstance& in) -> int32_t {
        std::optional<TItemRequest> request = ReadRequest(tagType, record);
        if (!request) return 0;
        int index = FindItem(in.Tags, request->Name, std::nullopt, request->Description);
        if (request->Value.empty()) {
            if (index >= 0) in.Tags.Delete(index);
            return 1;
        }
        TTag* item = index >= 0 ? &ItemAt(in.Tags, index) : in.Tags.Add(request->Name);
        if (item == nullptr) return 0;
        item->Value = request->Value;
        if (request->Language) item->Language = *request->Language;
        if (request->Description) item->Description = *request->Description;
        // For example, setting an existing COMM item with ettUnknown keeps its type, while a new
        // item is stored with ettUnknown.
        if (index < 0 || request->ExtTagType != ettUnknown) item->ExtTagType = request->ExtTagType;
        return 1;
    });
}

// Always appends, even when an item of that name exists, and reports result codes rather than 0 or
// 1.
int32_t VELMORA_CALL Velmora_AddTag(VelmoraHandle handle, const char16_t* name, const char16_t* value,
                                    int32_t tagType) {
    return ResultOf(handle, [&](TInstance& in) -> int32_t {
        if (name == nullptr || *name == 0 || !IsTagType(tagType)) return VELMORA_INVALID_INPUT;
        TTag* item = in.Tags.Add(name);
        if (item == nullptr) return VELMORA_UNEXPECTED;
        item->Value = OptionalText(value);
        return VELMORA_OK;
    });
}

// Unlike SetTagEx, an empty value still adds an item. A language or description that is not given
// is stored as empty.
int32_t VELMORA_CALL Velmora_AddTagEx(VelmoraHandle handle, int32_t tagType, const void* record) {
    return ResultOf(handle, [&](TInstance& in) -> int32_t {
        std::optional<TItemRequest> request = ReadRequest(tagType, record);
        if (!request) return VELMORA_INVALID_INPUT;
        TTag* item = in.Tags.Add(request->Name);
        if (item == nullptr) return VELMORA_UNEXPECTED;
        item->Value = request->Value;
        item->Language = request->Language.value_or(std::u16string());
        item->Description = request->Description.value_or(std::u16string());
        item->ExtTagType = request->ExtTagType;
        return VELMORA_OK;
    });
}

// Gives the count of the shared list for any valid tag type, and -1 for an invalid type or handle.
int32_t VELMORA_CALL Velmora_TagCount(VelmoraHandle handle, int32_t tagType) {
    return WithInstance<int32_t>(handle, -1,
                                 [&](TInstance& in) -> int32_t { return IsTagType(tagType) ? in.Tags.Count() : -1; });
}

int32_t VELMORA_CALL Velmora_DeleteTag(VelmoraHandle handle, const char16_t* name, int32_t tagType) {
    return WithInstance<int32_t>(handle, 0, [&](TInstance& in) -> int32_t {
        if (name == nullptr || !IsTagType(tagType)) return 0;
        return in.Tags.Delete(std::u16string(name)) ? 1 : 0;
    });
}

int32_t VELMORA_CALL Velmora_DeleteTagByIndex(VelmoraHandle handle, int32_t index, int32_t tagType) {
    return WithInstance<int32_t>(handle, 0, [&](TInstance& in) -> int32_t {
        // Leaves the index's validity to the list's Delete, whose result becomes 1 or 0.
        return IsTagType(tagType) && in.Tags.Delete(static_cast<int>(index)) ? 1 : 0;
    });
}

}  // extern "C"
