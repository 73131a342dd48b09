/*
 * Reads, edits and writes the item atoms of "ilst" in memory. TMP4Atom::Read splits an item's
 * children into its mean and name bodies and a list of data atoms, and Write emits the same layout
 * with the size from CalculateAtomSize. Single-value getters read the first data atom, and setters
 * create that atom when there is none. Text crosses between UTF-16 strings and UTF-8 bytes;
 * integers are big-endian values of 1, 2, 4, 6 or 8 bytes. Each data atom and text body points
 * back to its owner, so that Delete can remove it from the owner's list.
 */
#include "tags/mp4/MP4Items.h"

#include <algorithm>
#include <string>

#include "tags/core/ByteReader.h"
#include "tags/core/TagItem.h"
#include "tags/mp4/MP4Tag.h"

namespace velmora {

namespace {

// The first `count` bytes as a big-endian number; bytes missing at the end read as 0.
uint64_t Leading(const std::vector<uint8_t>& bytes, size_t count) {
    uint64_t value = 0;
    // Missing bytes shift in zeros at the low end. Example: Data {01, 02} with count 4 gives
    // 0x01020000.
    for (size_t i = 0; i < count; ++i) value = value << 8 | (i < bytes.size() ? bytes[i] : 0);
    return value;
}

std::u16string Utf16BEToText(const std::vector<uint8_t>& bytes) {
    std::u16string text;
    // Each byte pair is one code unit; a trailing odd byte is dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(bytes[i] << 8 | bytes[i + 1]));
    return text;
}

std::vector<uint8_t> Utf8Bytes(const std::u16string& text) {
    const std::string utf8 = Utf16ToUtf8(text);
    return {utf8.begin(), utf8.end()};
}

template <class TList, class TItem>
int IndexIn(const TList& list, const TItem* item) {
    // Matches by object identity; -1 when the item is not in the list.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == item) return static_cast<int>(i);
    return -1;
}

}  // namespace

std::u16string JoinTexts(const TStringList& texts, const std::u16string& separator) {
    std::u16string joined;
    for (size_t i = 0; i < texts.size(); ++i) {
        // An empty list gives an empty string; one entry gives it with no separator.
        if (i > 0) joined += separator;
        joined += texts[i];
    }
    return joined;
}

// TMP4AtomData

int TMP4AtomData::Index() const { return Parent ? IndexIn(Parent->Datas, this) : -1; }

std::u16string TMP4AtomData::GetText() const {
    if (DataType == mp4type::kUtf8) return Utf8ToUtf16(Data.data(), Data.size());
    if (DataType == mp4type::kUtf16) return Utf16BEToText(Data);
    // Integer, picture and other types give empty text rather than decoding their bytes.
    return {};
}

uint8_t TMP4AtomData::GetInteger8() const { return IsInteger() ? static_cast<uint8_t>(Leading(Data, 1)) : 0; }
uint16_t TMP4AtomData::GetInteger16() const { return IsInteger() ? static_cast<uint16_t>(Leading(Data, 2)) : 0; }
uint32_t TMP4AtomData::GetInteger32() const { return IsInteger() ? static_cast<uint32_t>(Leading(Data, 4)) : 0; }
uint64_t TMP4AtomData::GetInteger48() const { return IsInteger() ? Leading(Data, 6) : 0; }
uint64_t TMP4AtomData::GetInteger64() const { return IsInteger() ? Leading(Data, 8) : 0; }

bool TMP4AtomData::GetInteger(uint64_t& value) const {
    const size_t size = Data.size();
    // Unlike the fixed-width getters, which pad or cut, an odd size such as 3 bytes is refused
    // here.
    if (!IsInteger() || (size != 1 && size != 2 && size != 4 && size != 6 && size != 8)) return false;
    value = Leading(Data, size);
    return true;
}

bool TMP4AtomData::GetList(TStringList& list) const {
    list.clear();
    if (DataType != mp4type::kUtf8) return false;
    // A TTag with no owner is used only to parse the text into list entries with TTag's own rules.
    TTag scratch(nullptr);
    scratch.Value = GetText();
    scratch.GetList(list);
    return !list.empty();
}

void TMP4AtomData::SetText(const std::u16string& text) {
    // Whatever the type was before, including UTF-16, the text is stored as UTF-8.
    DataType = mp4type::kUtf8;
    Data = Utf8Bytes(text);
}

void TMP4AtomData::SetList(const TStringList& list) {
    TTag scratch(nullptr);
    scratch.SetAsList(list);
    SetText(scratch.Value);
}

// A new number is written as a big-endian integer (21), the type that iTunes
// and the other taggers write and read; an integer already there keeps its type.
void TMP4AtomData::SetNumber(uint64_t value, int bytes) {
    // An implicit atom that already holds bytes keeps type 0; an empty one, or one of another
    // type, becomes type 21.
    if (!IsInteger() || Data.empty()) DataType = mp4type::kInteger;
    Data.clear();
    // Example: SetNumber(0x1234, 2) pushes 0x12 and then 0x34; bits above the chosen width are
    // lost.
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) Data.push_back(static_cast<uint8_t>(value >> shift));
}

void TMP4AtomData::SetInteger8(uint8_t value) { SetNumber(value, 1); }
void TMP4AtomData::SetInteger16(uint16_t value) { SetNumber(value, 2); }
void TMP4AtomData::SetInteger32(uint32_t value) { SetNumber(value, 4); }
void TMP4AtomData::SetInteger48(uint64_t value) { SetNumber(value, 6); }
void TMP4AtomData::SetInteger64(uint64_t value) { SetNumber(value, 8); }

void TMP4AtomData::Clear() {
    // Resetting to implicit with no bytes means that a later SetNumber picks type 21.
    DataType = mp4type::kImplicit;
    Data.clear();
}

// On success this object is destroyed with its entry in Parent->Datas and must not be touched
// afterwards; an atom not found gives index -1 and false.
bool TMP4AtomData::Delete() { return Parent != nullptr && Parent->DeleteData(Index()); }

void TMP4AtomData::Assign(const TMP4AtomData& source) {
    DataType = source.DataType;
    // Parent and AlreadyParsed are not copied, so the copy stays with its own item.
    Reserved = source.Reserved;
    Data = source.Data;
}

void TMP4AtomData::Write(std::vector<uint8_t>& out) const {
    // The size field is 32-bit; TMP4Atom::Write checks the item's total size before any data atom
    // is written.
    PutU32BE(out, static_cast<uint32_t>(AtomSize()));
    PutU32BE(out, mp4atom::kData);
    PutU32BE(out, DataType);
    PutU32BE(out, Reserved);
    out.insert(out.end(), Data.begin(), Data.end());
}

// TMP4AtomTextBody

std::u16string TMP4AtomTextBody::GetText() const {
    // The first 4 bytes are version and flags, so a body of 4 bytes or fewer holds no text.
    if (Data.size() <= 4) return {};
    return Utf8ToUtf16(Data.data() + 4, Data.size() - 4);
}

void TMP4AtomTextBody::SetText(const std::u16string& text) {
    Data.clear();
    if (text.empty()) return;
    // A new body gets zero version and flags; an empty text leaves no body, so Write emits no
    // atom.
    Data.assign(4, 0);
    const std::vector<uint8_t> utf8 = Utf8Bytes(text);
    Data.insert(Data.end(), utf8.begin(), utf8.end());
}

void TMP4AtomTextBody::Write(std::vector<uint8_t>& out, TFourCC type) const {
    if (Data.empty()) return;
    PutU32BE(out, static_cast<uint32_t>(8 + Data.size()));
    PutU32BE(out, type);
    out.insert(out.end(), Data.begin(), Data.end());
}

// TMP4Atom

TMP4AtomData* TMP4Atom::AddData() {
    // The new atom's Parent is this item, which lets its Delete find and remove it.
    Datas.push_back(std::make_unique<TMP4AtomData>(this));
    return Datas.back().get();
}

bool TMP4Atom::DeleteData(int index) {
    // Also rejects the -1 that Index gives for an atom that is not in the list.
    if (index < 0 || index >= Count()) return false;
    Datas.erase(Datas.begin() + index);
    return true;
}

void TMP4Atom::Clear() {
    mean.Clear();
    name.Clear();
    Datas.clear();
}

bool TMP4Atom::Delete() { return Parent != nullptr && Parent->DeleteAtomAt(IndexIn(Parent->Atoms, this)); }

void TMP4Atom::Assign(const TMP4Atom& source) {
    // Cleared first, so the source's data atoms replace this item's rather than being added to
    // them.
    Clear();
    ID = source.ID;
    // Size is copied as it was read, not recalculated from the copied data.
    Size = source.Size;
    Flags = source.Flags;
    mean.Assign(source.mean);
    name.Assign(source.name);
    for (const auto& data : source.Datas) AddData()->Assign(*data);
}

void TMP4Atom::ReSetAlreadyParsedState() {
    AlreadyParsed = false;
    mean.AlreadyParsed = false;
    name.AlreadyParsed = false;
    for (const auto& data : Datas) data->AlreadyParsed = false;
}

std::u16string TMP4Atom::GetText() const {
    if (Datas.empty()) return {};
    const TMP4AtomData& data = *Datas.front();
    if (data.IsText()) return data.GetText();
    uint64_t value = 0;
    // An integer such as 7 becomes "7"; a picture or an integer of odd size gives empty text.
    return data.GetInteger(value) ? Ascii(std::to_string(value)) : std::u16string();
}

bool TMP4Atom::GetInteger(uint64_t& value) const { return !Datas.empty() && Datas.front()->GetInteger(value); }
uint8_t TMP4Atom::GetInteger8() const { return Datas.empty() ? 0 : Datas.front()->GetInteger8(); }
uint16_t TMP4Atom::GetInteger16() const { return Datas.empty() ? 0 : Datas.front()->GetInteger16(); }
uint32_t TMP4Atom::GetInteger32() const { return Datas.empty() ? 0 : Datas.front()->GetInteger32(); }
uint64_t TMP4Atom::GetInteger48() const { return Datas.empty() ? 0 : Datas.front()->GetInteger48(); }
uint64_t TMP4Atom::GetInteger64() const { return Datas.empty() ? 0 : Datas.front()->GetInteger64(); }
bool TMP4Atom::GetBool() const { return !Datas.empty() && Datas.front()->GetBool(); }

bool TMP4Atom::GetList(TStringList& list) const {
    list.clear();
    return !Datas.empty() && Datas.front()->GetList(list);
}

TStringList TMP4Atom::GetTexts() const {
    TStringList texts;
    for (const auto& data : Datas) {
        uint64_t value = 0;
        // Atoms that are neither text nor a readable integer are skipped, so list positions need
        // not match Datas positions.
        if (data->IsText()) texts.push_back(data->GetText());
        else if (data->GetInteger(value)) texts.push_back(Ascii(std::to_string(value)));
    }
    return texts;
}

TMP4AtomData& TMP4Atom::FirstData() { return Datas.empty() ? *AddData() : *Datas.front(); }

void TMP4Atom::SetText(const std::u16string& text) { FirstData().SetText(text); }
void TMP4Atom::SetInteger8(uint8_t value) { FirstData().SetInteger8(value); }
void TMP4Atom::SetInteger16(uint16_t value) { FirstData().SetInteger16(value); }
void TMP4Atom::SetInteger32(uint32_t value) { FirstData().SetInteger32(value); }
void TMP4Atom::SetInteger48(uint64_t value) { FirstData().SetInteger48(value); }
void TMP4Atom::SetInteger64(uint64_t value) { FirstData().SetInteger64(value); }
void TMP4Atom::SetBool(bool value) { FirstData().SetBool(value); }
void TMP4Atom::SetList(const TStringList& list) { FirstData().SetList(list); }

void TMP4Atom::SetTexts(const TStringList& values) {
    while (Datas.size() > values.size()) Datas.pop_back();
    for (size_t i = 0; i < values.size(); ++i) {
        TMP4AtomData& data = i < Datas.size() ? *Datas[i] : *AddData();
        // A value that reads the same keeps its bytes (and its data type).
        if (data.IsText() && data.GetText() == values[i]) continue;
        data.SetText(values[i]);
    }
}

void TMP4Atom::GetCommonText(std::u16string& itemName, std::u16string& itemMean, std::u16string& value) const {
    itemName = name.GetText();
    itemMean = mean.GetText();
    value = GetText();
}

void TMP4Atom::SetCommonText(const std::u16string& itemName, const std::u16string& itemMean,
                             const std::u16string& value) {
    name.SetText(itemName);
    mean.SetText(itemMean);
    SetText(value);
}

uint64_t TMP4Atom::CalculateAtomSize() const {
    // The 8-byte item header, plus header and body for mean and name only when they are non-empty
    // (matching Write, which omits empty ones). Example: mean body 20, name body 10 and one 5-byte
    // value give 8 + 28 + 18 + 21 = 75.
    uint64_t size = 8;
    if (!mean.Data.empty()) size += 8 + mean.Data.size();
    if (!name.Data.empty()) size += 8 + name.Data.size();
    for (const auto& data : Datas) size += data->AtomSize();
    return size;
}

void TMP4Atom::Write(std::vector<uint8_t>& out) const {
    const uint64_t size = CalculateAtomSize();
    // Raised before anything is appended, so `out` is left unchanged.
    if (size > 0xFFFFFFFFu) throw std::length_error("An MP4 item of 4 GiB or more cannot be written");
    PutU32BE(out, static_cast<uint32_t>(size));
    PutU32BE(out, ID);
    mean.Write(out, mp4atom::kMean);
    name.Write(out, mp4atom::kName);
    for (const auto& data : Datas) data->Write(out);
}

void TMP4Atom::Read(std::span<const uint8_t> bytes, int64_t base, const TMP4AtomHeader& header, bool values) {
    Clear();
    ID = header.Type;
    // A size beyond 32 bits is held as 0xFFFFFFFF.
    Size = static_cast<uint32_t>(std::min<int64_t>(header.Size, 0xFFFFFFFF));
    for (const TMP4AtomHeader& child : ChildAtoms(bytes, base, header.BodyStart(), header.End())) {
        // The span index is the file position minus `base`; ChildAtoms has already checked that
        // the child lies inside this item.
        const auto body = bytes.subspan(static_cast<size_t>(child.BodyStart() - base),
                                        static_cast<size_t>(child.BodySize()));
        if (child.Type == mp4atom::kMean) {
            mean.Data.assign(body.begin(), body.end());
        } else if (child.Type == mp4atom::kName) {
            name.Data.assign(body.begin(), body.end());
        } else if (child.Type == mp4atom::kData) {
            // A data atom shorter than its type and locale fields keeps what
            // it has of them, and no value.
            TByteReader reader(body.data(), body.size());
            TMP4AtomData& data = *AddData();
            // Each field is read only when 4 bytes remain, otherwise it is set to 0.
            data.DataType = reader.Has(4) ? reader.U32BE() : 0;
            data.Reserved = reader.Has(4) ? reader.U32BE() : 0;
            // The value is whatever follows the 8 bytes of type and locale; children of other
            // types are not kept and so are not written back.
            if (values && body.size() >= 8) data.Data = reader.Bytes(reader.Left());
        }
    }
}

}  // namespace velmora
