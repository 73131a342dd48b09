/*
 * Implements the Vorbis comment item and the list of them. An item keeps its value as raw UTF-8
 * bytes with a format tag, and its text accessors convert to and from UTF-16 on each call; picture
 * and binary items give only a size line. The list finds items by name case-insensitively: the
 * single-value calls take the first match, and the multi-value calls gather or replace every
 * match. The vendor has its own set flag, so that a save can tell a vendor set here from the one
 * read.
 */
#include "tags/vorbis/comment/VorbisComment.h"

#include <cstdio>

namespace velmora {

namespace {

std::vector<uint8_t> Utf8Bytes(const std::u16string& text) {
    std::string utf8 = Utf16ToUtf8(text);
    return {utf8.begin(), utf8.end()};
}

// A list with one empty entry counts as empty, so SetList deletes the item rather than writing it;
// two or more entries, even empty ones, do not.
bool ListIsEmpty(const TStringList& list) {
    if (list.size() > 1) return false;
    return list.empty() || list.front().empty();
}

}  // namespace

// Divides by 1024 while the value is at least 1024, moving the unit index up from -1: 1536 divides
// once to 1.5 at index 0, giving "1.50 KB". Below 1024 no division happens and the index would
// stay -1, hence the early return.
std::u16string SizeText(uint64_t size) {
    if (size < 1024) return Ascii(std::to_string(size) + " Byte");
    static const char* const kUnits[] = {" KB", " MB", " GB", " TB", " PB", " EB", " ZB", " YB"};
    double value = static_cast<double>(size);
    int unit = -1;
    while (value >= 1024 && unit < 7) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.2f%s", value, kUnits[unit]);
    return Ascii(text);
}

// Rejects control characters, '=' (which ends the name) and everything above 0x7D, so '~' and any
// non-ASCII character fail.
bool IsValidFieldName(const std::u16string& name) {
    if (name.empty()) return false;
    for (char16_t c : name)
        if (c < 0x20 || c > 0x7D || c == u'=') return false;
    return true;
}

// TVorbisComment

std::u16string TVorbisComment::GetText() const {
    // Marks the item as read even for picture and binary items, whose text is only the size line.
    AlreadyParsed = true;
    switch (Format) {
    case otffCoverArt: return u"COVER ART BINARY " + SizeText(Value.size());
    case otffBinary: return u"BINARY " + SizeText(Value.size());
    default: return Utf8ToUtf16(Value.data(), Value.size());
    }
}

void TVorbisComment::SetText(const std::u16string& text) {
    Value = Utf8Bytes(text);
    Format = otffText;
}

void TVorbisComment::SetList(const TStringList& list) {
    std::u16string text;
    for (const auto& entry : list) {
        size_t eq = entry.find(u'=');
        // Only the first '=' splits, so "a=b=c" stores name "a" and value "b=c"; an entry without
        // '=' gets an empty value, so "X" becomes "X\r\n\r\n".
        text += entry.substr(0, eq) + u"\r\n" + (eq == std::u16string::npos ? u"" : entry.substr(eq + 1)) + u"\r\n";
    }
    SetText(text);
}

bool TVorbisComment::GetList(TStringList& list) const {
    list.clear();
    if (Format != otffText) return false;
    AlreadyParsed = true;
    std::u16string text = Utf8ToUtf16(Value.data(), Value.size());
    TStringList lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(u"\r\n", start);
        if (end == std::u16string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    // Pairs lines as name and value: "A\r\n1\r\nB\r\n2\r\n" gives "A=1" and "B=2"; an odd last
    // line has no partner and is dropped.
    for (size_t i = 0; i + 1 < lines.size(); i += 2) list.push_back(lines[i] + u"=" + lines[i + 1]);
    return !list.empty();
}

void TVorbisComment::Clear() {
    Value.clear();
    Format = otffUnknown;
}

void TVorbisComment::Assign(const TVorbisComment& source) {
    Name = source.Name;
    StoredName = source.StoredName;
    Format = source.Format;
    Value = source.Value;
}

int64_t TVorbisComment::CalculateTotalFrameSize() const {
    // The 1 is the '=' between name and value; the name counted is the upper-cased one unless a
    // stored spelling applies.
    return static_cast<int64_t>(NameToWrite(true).size() + 1 + Value.size());
}

std::string TVorbisComment::NameToWrite(bool upperCase) const {
    // The stored spelling is kept only while it still matches the name case-insensitively: stored
    // "Artist" with name "ARTIST" writes "Artist", but after a rename to "TITLE" the new name is
    // written.
    if (StoredName && SameText(Utf8ToUtf16(*StoredName), Name)) return *StoredName;
    return Utf16ToUtf8(upperCase ? AsciiUpperCase(Name) : Name);
}

// TVorbisCommentList

TVorbisComment* TVorbisCommentList::AddFrame(const std::u16string& name) {
    auto item = std::make_unique<TVorbisComment>();
    item->Name = name;
    // Capacity grows in steps of 256 items; the returned pointer stays valid across growth because
    // each item has its own allocation.
    if (Frames.capacity() == Frames.size()) Frames.reserve(Frames.size() + 256);
    Frames.push_back(std::move(item));
    return Frames.back().get();
}

int TVorbisCommentList::AddTextFrame(const std::u16string& name, const std::u16string& text) {
    AddFrame(name)->SetText(text);
    return Count() - 1;
}

bool TVorbisCommentList::DeleteFrame(int index) {
    if (index < 0 || index >= Count()) return false;
    Frames.erase(Frames.begin() + index);
    return true;
}

void TVorbisCommentList::DeleteAllFrames() {
    Frames.clear();
    Frames.shrink_to_fit();
    Frames.reserve(256);
}

int TVorbisCommentList::FrameExists(const std::u16string& name) const {
    for (size_t i = 0; i < Frames.size(); ++i)
        if (SameText(Frames[i]->Name, name)) return static_cast<int>(i);
    return -1;
}

int TVorbisCommentList::FrameTypeCount(const std::u16string& name) const {
    int count = 0;
    for (const auto& item : Frames)
        if (SameText(item->Name, name)) ++count;
    return count;
}

std::u16string TVorbisCommentList::GetText(const std::u16string& name) const {
    int index = FrameExists(name);
    return index < 0 ? std::u16string() : Frames[static_cast<size_t>(index)]->GetText();
}

void TVorbisCommentList::SetText(const std::u16string& name, const std::u16string& text) {
    int index = FrameExists(name);
    if (index >= 0) {
        // Only the first item of the name is set or deleted; later items of that name stay.
        if (text.empty())
            DeleteFrame(index);
        else
            Frames[static_cast<size_t>(index)]->SetText(text);
    } else if (!text.empty()) {
        AddTextFrame(name, text);
    }
}

bool TVorbisCommentList::GetList(const std::u16string& name, TStringList& list) const {
    int index = FrameExists(name);
    if (index < 0) {
        list.clear();
        return false;
    }
    return Frames[static_cast<size_t>(index)]->GetList(list);
}

void TVorbisCommentList::SetList(const std::u16string& name, const TStringList& list) {
    int index = FrameExists(name);
    if (index >= 0) {
        if (ListIsEmpty(list))
            DeleteFrame(index);
        else
            Frames[static_cast<size_t>(index)]->SetList(list);
    } else if (!ListIsEmpty(list)) {
        AddFrame(name)->SetList(list);
    }
}

bool TVorbisCommentList::DeleteFrameByName(const std::u16string& name) { return DeleteFrame(FrameExists(name)); }

bool TVorbisCommentList::GetMultipleValues(const std::u16string& name, TStringList& list) const {
    list.clear();
    for (const auto& item : Frames)
        if (SameText(item->Name, name) && item->Format == otffText) list.push_back(item->GetText());
    return !list.empty();
}

void TVorbisCommentList::SetMultipleValues(const std::u16string& name, const TStringList& list) {
    // Deletes from the back so that erasing never shifts an index still to be visited; the new
    // values then go to the end of the list, not where the old ones stood.
    for (int i = Count() - 1; i >= 0; --i)
        if (SameText(Frames[static_cast<size_t>(i)]->Name, name)) DeleteFrame(i);
    for (const auto& value : list) AddTextFrame(name, value);
}

void TVorbisCommentList::RemoveEmptyFrames() {
    for (int i = Count() - 1; i >= 0; --i)
        if (Frames[static_cast<size_t>(i)]->Value.empty()) DeleteFrame(i);
}

void TVorbisCommentList::ReSetAlreadyParsedState() {
    for (auto& item : Frames) item->AlreadyParsed = false;
}

void TVorbisCommentList::SetVendor(const std::u16string& vendor) {
    VendorString = vendor;
    FVendorSet = !vendor.empty();
}

void TVorbisCommentList::ClearVendor() {
    VendorString.clear();
    FVendorSet = false;
}

std::u16string TVorbisCommentList::VendorToWrite(const std::u16string& fileVendor,
                                                 const std::u16string& fallback) const {
    // FVendorSet is true only after a non-empty SetVendor, so an empty vendor set here falls
    // through to the file's.
    if (FVendorSet) return VendorString;
    if (!fileVendor.empty()) return fileVendor;
    return VendorString.empty() ? fallback : VendorString;
}

}  // namespace velmora
