// The container's list operations: items, pictures, deep deletion and copying.
#include "tags/core/Tags.h"

#include "tags/core/FileUtil.h"
#include "tags/core/FormatBinding.h"
#include "tags/core/TagsDefaults.h"

namespace velmora {

// The defaults are one function-local static shared by every container; each constructor copies
// them, so a change reaches only containers created after it.
TTagsDefaults& TagsDefaults() {
    static TTagsDefaults defaults;
    return defaults;
}

TTags::TTags() {
    const TTagsDefaults& defaults = TagsDefaults();
    std::copy(std::begin(defaults.TagLoadPriority), std::end(defaults.TagLoadPriority), TagLoadPriority);
    UpperCaseFieldNamesToWrite = defaults.UpperCaseFieldNamesToWrite;
    MP4KeepPadding = defaults.MP4KeepPadding;
    ParseWavPackAudioAttributes = defaults.ParseWavPackAudioAttributes;
    ParseMusePackAudioAttributes = defaults.ParseMusePackAudioAttributes;
    ParseMonkeyAudioAttributes = defaults.ParseMonkeyAudioAttributes;
    ParseAudioAttributes = defaults.ParseAudioAttributes;
    ParseCoverArts = defaults.ParseCoverArts;
    PreserveFileDateTime = defaults.PreserveFileDateTime;
    ID3v2WriteUTF8Text = defaults.ID3v2WriteUTF8Text;
    PaddingToWrite = defaults.PaddingToWrite;
    // Each built-in binding fills the slot of its own type number; Native<T>() later casts that
    // slot, so a type without a built-in binding has no object there.
    for (const TFormatBinding* binding : BuiltInFormatBindings()) FNatives[binding->Type()] = binding->CreateNative();
    // Clear must come after the native objects exist, because it asks every binding to clear its
    // native object.
    Clear();
}

TTags::~TTags() = default;

// Items

TTag* TTags::Add(const std::u16string& name) {
    // A failed allocation yields nullptr rather than an exception; SetText and SetList check for
    // it.
    try {
        auto item = std::make_unique<TTag>(this);
        item->Name = name;
        Tags.push_back(std::move(item));
        return Tags.back().get();
    } catch (const std::exception&) {
        return nullptr;
    }
}

// The first match wins, so when several items share a name, Tag, GetText, SetText and Delete(name)
// all reach only the earliest of them.
int TTags::Exists(const std::u16string& name) const {
    for (size_t i = 0; i < Tags.size(); ++i)
        if (SameText(Tags[i]->Name, name)) return static_cast<int>(i);
    return -1;
}

TTag* TTags::Tag(const std::u16string& name) const {
    int index = Exists(name);
    return index < 0 ? nullptr : Tags[static_cast<size_t>(index)].get();
}

int TTags::TypeCount(const std::u16string& name) const {
    int count = 0;
    for (const auto& item : Tags)
        if (SameText(item->Name, name)) ++count;
    return count;
}

std::u16string TTags::GetText(const std::u16string& name) const {
    const TTag* item = Tag(name);
    return item ? item->Value : std::u16string();
}

// Returns the index of the item that now holds the text, or -1 when none does. Empty text
// deep-deletes the first item of that name and never creates one: with TITLE at index 2,
// SetText(u"TITLE", u"") deletes it and returns -1.
int TTags::SetText(const std::u16string& name, const std::u16string& text) {
    int index = Exists(name);
    if (index >= 0) {
        if (text.empty()) {
            Delete(index);
            return -1;
        }
        Tags[static_cast<size_t>(index)]->Value = text;
        return index;
    }
    if (text.empty()) return -1;
    TTag* item = Add(name);
    if (item == nullptr) return -1;
    item->Value = text;
    // Add appends, so the new item sits at the last index.
    return Count() - 1;
}

int TTags::GetList(const std::u16string& name, TStringList& list) const {
    int index = Exists(name);
    if (index >= 0) Tags[static_cast<size_t>(index)]->GetList(list);
    return index;
}

int TTags::SetList(const std::u16string& name, const TStringList& list) {
    // No entries, or a single empty entry, count as empty and delete the item just as SetText does
    // with empty text.
    bool empty = true;
    for (const auto& entry : list)
        if (!entry.empty()) empty = false;
    // Several entries joined by line breaks are never empty text.
    if (list.size() > 1) empty = false;

    int index = Exists(name);
    if (index >= 0) {
        if (empty) {
            Delete(index);
            return -1;
        }
        Tags[static_cast<size_t>(index)]->SetAsList(list);
        return index;
    }
    if (empty) return -1;
    TTag* item = Add(name);
    if (item == nullptr) return -1;
    item->SetAsList(list);
    return Count() - 1;
}

bool TTags::ItemAlreadyOnList(const TStringList& list, const std::u16string& item) {
    for (const auto& line : list)
        if (SameText(line, item)) return true;
    return false;
}

// Gathers the value of every item of this name in list order. A value that SameText finds already
// gathered is skipped, so "Rock" and "ROCK" give one entry. Returns false when nothing was
// gathered.
bool TTags::GetMultipleList(const std::u16string& name, TStringList& list) const {
    list.clear();
    bool appended = false;
    for (const auto& item : Tags) {
        if (!SameText(item->Name, name) || ItemAlreadyOnList(list, item->Value)) continue;
        list.push_back(item->Value);
        appended = true;
    }
    return appended;
}

bool TTags::Delete(int index) {
    if (index < 0 || index >= Count()) return false;
    const TTag& item = *Tags[static_cast<size_t>(index)];
    // Remove the native fields that carry the item, so a later save cannot bring it back.
    // One format's failure must not keep the others, or the item itself, alive.
    for (const TFormatBinding* binding : FormatBindings()) {
        try {
            binding->DeepDelete(*this, item);
        } catch (const std::exception&) {
        }
    }
    // The bindings read the item through the reference above, so erasing, which destroys it, has
    // to come after every DeepDelete call.
    Tags.erase(Tags.begin() + index);
    return true;
}

bool TTags::Delete(const std::u16string& name) { return Delete(Exists(name)); }

int TTags::Clear(const std::u16string& name) {
    int deleted = 0;
    // Walking backwards keeps the indices still to be visited valid after each erase.
    for (int i = Count() - 1; i >= 0; --i) {
        if (SameText(Tags[static_cast<size_t>(i)]->Name, name)) {
            Delete(i);
            ++deleted;
        }
    }
    return deleted;
}

bool TTags::Remove(int index) {
    if (index < 0 || index >= Count()) return false;
    // Unlike Delete, no binding is asked, so the native fields that carry the item stay in place.
    Tags.erase(Tags.begin() + index);
    return true;
}

void TTags::RemoveEmptyTags() {
    // Backwards for the same reason as Clear(name); every empty item is deep-deleted.
    for (int i = Count() - 1; i >= 0; --i)
        if (Tags[static_cast<size_t>(i)]->Value.empty()) Delete(i);
}

void TTags::DeleteAllTags() {
    // No binding is told, so native fields stay; the reserve only sets capacity.
    Tags.clear();
    Tags.reserve(256);
}

// Pictures

TCoverArt* TTags::CoverArt(const std::u16string& name) const {
    for (const auto& picture : CoverArts)
        if (SameText(picture->Name, name)) return picture.get();
    return nullptr;
}

TCoverArt* TTags::AddCoverArt(const std::u16string& name) {
    try {
        auto picture = std::make_unique<TCoverArt>(this);
        picture->Name = name;
        // A new picture starts with this placeholder description.
        picture->Description = u"No description";
        CoverArts.push_back(std::move(picture));
        return CoverArts.back().get();
    } catch (const std::exception&) {
        return nullptr;
    }
}

TCoverArt* TTags::AddCoverArt(const std::u16string& name, TStream& stream, const std::u16string& mimeType) {
    TCoverArt* picture = AddCoverArt(name);
    if (picture == nullptr) return nullptr;
    picture->MIMEType = mimeType;
    // The format follows the MIME type the caller gave, not the bytes.
    picture->PictureFormat = PictureFormatFromMIMEType(mimeType);
    try {
        // The copy always starts at the stream's beginning, whatever its position was.
        stream.SetPosition(0);
        picture->Stream.CopyFrom(stream, -1);
    } catch (...) {
        // A picture cut short by a read error must not stay behind to be saved.
        CoverArts.pop_back();
        throw;
    }
    return picture;
}

TCoverArt* TTags::AddCoverArt(const std::u16string& name, const std::string& fileName) {
    if (!FileExists(fileName)) return nullptr;
    TFileStream file(fileName, TFileMode::Read);
    uint8_t head[4] = {};
    // Fewer than four bytes in the file means got is smaller, and only those bytes are checked;
    // the stream is rewound to its start before the copy.
    int32_t got = file.Read(head, 4);
    TCoverArt* picture = AddCoverArt(name, file, MIMETypeFromSignature(head, static_cast<size_t>(got)));
    if (picture != nullptr) picture->Description = Utf8ToUtf16(ExtractFileName(fileName));
    return picture;
}

bool TTags::DeleteCoverArt(int index) {
    if (index < 0 || index >= CoverArtCount()) return false;
    CoverArts.erase(CoverArts.begin() + index);
    return true;
}

void TTags::DeleteAllCoverArts() {
    CoverArts.clear();
    CoverArts.reserve(128);
}

// With append, the copies follow the pictures already here. A picture that cannot be added is
// skipped, and true means at least one was copied.
bool TTags::AssignCoverArts(const TTags& source, bool append) {
    if (!append) DeleteAllCoverArts();
    bool copied = false;
    for (const auto& picture : source.CoverArts) {
        TCoverArt* copy = AddCoverArt(picture->Name);
        if (copy == nullptr) continue;
        copy->Assign(picture.get());
        copied = true;
    }
    return copied;
}

void TTags::ReSetAlreadyParsedState() {
    for (auto& item : Tags) item->AlreadyParsed = false;
    for (auto& picture : CoverArts) picture->AlreadyParsed = false;
}

bool TTags::Assign(const TTags& source, bool coverArtsToo) {
    // Without this early return, Clear would empty the source before anything was copied.
    if (&source == this) return true;
    try {
        Clear();
        FileName = source.FileName;
        Loaded = source.Loaded;
        // Native objects are copied only for the formats the source has loaded.
        for (const TFormatBinding* binding : FormatBindings())
            if (binding->Loaded(source)) binding->Assign(*this, source);
        for (const auto& item : source.Tags) {
            TTag* copy = Add(item->Name);
            // TTag::Assign copies the name, value, language and description, so SortWith,
            // ExtTagType and Source start afresh on each copy.
            if (copy != nullptr) copy->Assign(item.get());
        }
        if (coverArtsToo) AssignCoverArts(source, false);
        return true;
    } catch (const std::exception&) {
        // A failure partway through returns false and leaves this container partly filled.
        return false;
    }
}

}  // namespace velmora
