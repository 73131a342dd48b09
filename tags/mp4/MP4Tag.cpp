// TMP4Tag: its state, its item list and its Xtra fields.
#include "tags/mp4/MP4Tag.h"

#include <algorithm>

namespace velmora {

// One function-local static shared by all tags and created on first use; the constructor copies
// its values, so a later change affects only tags built afterwards.
TMP4Tag::TDefaults& TMP4Tag::Defaults() {
    static TDefaults defaults;
    return defaults;
}

TMP4Tag::TMP4Tag()
    : PaddingToWrite(Defaults().PaddingToWrite),
      ParseXtra(Defaults().ParseXtra),
      XtraUsageConversion(Defaults().XtraUsageConversion),
      XtraPriority(Defaults().XtraPriority),
      ParseCoverArts(Defaults().ParseCoverArts),
      ParseMediaAttributes(Defaults().ParseMediaAttributes),
      PreserveFileDateTime(Defaults().PreserveFileDateTime) {}

TMP4Tag::~TMP4Tag() = default;

// Resets items, Xtras, state flags and cached atom positions; FileName and the option fields such
// as PaddingToWrite and ParseXtra keep their values.
void TMP4Tag::Clear() {
    Atoms.clear();
    Xtras.clear();
    Version = 0;
    Flags = 0;
    FValid = false;
    FLoaded = false;
    FPicturesSkipped = false;
    FXtraDamaged = false;
    FFileSize = 0;
    FAtommdat = {};
    FAtommoov = FAtomudta = FAtommeta = FAtomilst = {};
    FMedia = {};
}

// Self-assignment is skipped because clearing first would destroy the source's items. Only
// FileName, the state flags, Version, Flags and PaddingToWrite are copied; the other options,
// cached positions and media data stay as they were.
void TMP4Tag::Assign(const TMP4Tag& source) {
    if (&source == this) return;
    Atoms.clear();
    Xtras.clear();
    FileName = source.FileName;
    FValid = source.FValid;
    FLoaded = source.FLoaded;
    FPicturesSkipped = source.FPicturesSkipped;
    FXtraDamaged = source.FXtraDamaged;
    Version = source.Version;
    Flags = source.Flags;
    PaddingToWrite = source.PaddingToWrite;
    for (const auto& atom : source.Atoms) {
        // Each copy is owned by this tag, since it is constructed with this as its parent, before
        // its contents are assigned.
        Atoms.push_back(std::make_unique<TMP4Atom>(this));
        Atoms.back()->Assign(*atom);
    }
    for (const auto& xtra : source.Xtras) AddXtra(xtra->Name)->Assign(*xtra);
}

// 8 bytes for the ilst header plus each item's size; zero when there are no items.
uint64_t TMP4Tag::CalculateSize() const {
    if (Atoms.empty()) return 0;
    uint64_t size = 8;
    for (const auto& atom : Atoms) size += atom->CalculateAtomSize();
    return size;
}

std::vector<uint8_t> TMP4Tag::IlstAtomBytes() const {
    std::vector<uint8_t> out;
    // At least 8, so an empty tag still yields a bare ilst header.
    const uint64_t size = std::max<uint64_t>(CalculateSize(), 8);
    // CalculateSize already counts an 8-byte header; the difference adds whatever a larger header
    // needs for this body, and nothing when AtomHeaderSizeFor gives 8.
    PutAtomHeader(out, mp4atom::kIlst, size + (AtomHeaderSizeFor(size - 8) - 8));
    for (const auto& atom : Atoms) atom->Write(out);
    return out;
}

// Items

TMP4Atom* TMP4Tag::AddAtom(TMP4Code code) {
    // Never checks for an existing item, so one code can appear several times; items stay in
    // insertion order.
    Atoms.push_back(std::make_unique<TMP4Atom>(this, code.Value));
    return Atoms.back().get();
}

// Returns the first match in list order.
TMP4Atom* TMP4Tag::FindAtom(TMP4Code code) const {
    for (const auto& atom : Atoms)
        if (atom->ID == code.Value) return atom.get();
    return nullptr;
}

TMP4Atom& TMP4Tag::FindOrAddAtom(TFourCC code) {
    TMP4Atom* atom = FindAtom(code);
    return atom != nullptr ? *atom : *AddAtom(code);
}

// Out-of-range indexes, negative ones included, return false without change.
bool TMP4Tag::DeleteAtomAt(int index) {
    if (index < 0 || index >= Count()) return false;
    Atoms.erase(Atoms.begin() + index);
    return true;
}

// Removes only the first item with the code.
bool TMP4Tag::DeleteAtom(TMP4Code code) {
    for (size_t i = 0; i < Atoms.size(); ++i)
        if (Atoms[i]->ID == code.Value) return DeleteAtomAt(static_cast<int>(i));
    return false;
}

int TMP4Tag::DeleteAllAtoms(TMP4Code code) {
    const size_t before = Atoms.size();
    // The return value is how many items were removed.
    std::erase_if(Atoms, [&](const auto& atom) { return atom->ID == code.Value; });
    return static_cast<int>(before - Atoms.size());
}

int TMP4Tag::CoverArtCount() const {
    const TMP4Atom* covr = FindAtom("covr");
    // The count of the first "covr" item; zero without one.
    return covr == nullptr ? 0 : covr->Count();
}

void TMP4Tag::ReSetAlreadyParsedState() {
    for (const auto& atom : Atoms) atom->ReSetAlreadyParsedState();
    for (const auto& xtra : Xtras) xtra->ReSetAlreadyParsedState();
}

namespace {

// A getter of the first item with the code; the value's zero without one.
template <class TValue>
TValue FromAtom(const TMP4Atom* atom, TValue (TMP4Atom::*getter)() const) {
    // A missing item yields the type's zero value: an empty string from GetText, false from
    // GetBool.
    return atom != nullptr ? (atom->*getter)() : TValue{};
}

}  // namespace

std::u16string TMP4Tag::GetText(TMP4Code code) const { return FromAtom(FindAtom(code), &TMP4Atom::GetText); }

bool TMP4Tag::GetInteger(TMP4Code code, uint64_t& value) const {
    const TMP4Atom* atom = FindAtom(code);
    return atom != nullptr && atom->GetInteger(value);
}

uint8_t TMP4Tag::GetInteger8(TMP4Code code) const { return FromAtom(FindAtom(code), &TMP4Atom::GetInteger8); }
uint16_t TMP4Tag::GetInteger16(TMP4Code code) const { return FromAtom(FindAtom(code), &TMP4Atom::GetInteger16); }
uint32_t TMP4Tag::GetInteger32(TMP4Code code) const { return FromAtom(FindAtom(code), &TMP4Atom::GetInteger32); }
uint64_t TMP4Tag::GetInteger48(TMP4Code code) const { return FromAtom(FindAtom(code), &TMP4Atom::GetInteger48); }
uint64_t TMP4Tag::GetInteger64(TMP4Code code) const { return FromAtom(FindAtom(code), &TMP4Atom::GetInteger64); }
bool TMP4Tag::GetBool(TMP4Code code) const { return FromAtom(FindAtom(code), &TMP4Atom::GetBool); }
// The list is cleared first, so a miss leaves it empty.
bool TMP4Tag::GetList(TMP4Code code, TStringList& list) const {
    list.clear();
    const TMP4Atom* atom = FindAtom(code);
    return atom != nullptr && atom->GetList(list);
}

void TMP4Tag::SetText(TMP4Code code, const std::u16string& text) {
    // Empty text deletes only the first item with the code; later duplicates remain.
    if (text.empty()) DeleteAtom(code);
    else FindOrAddAtom(code.Value).SetText(text);
}

// These setters never delete: a zero value is stored in the first item with the code, or in a new
// one.
void TMP4Tag::SetInteger8(TMP4Code code, uint8_t value) { FindOrAddAtom(code.Value).SetInteger8(value); }
void TMP4Tag::SetInteger16(TMP4Code code, uint16_t value) { FindOrAddAtom(code.Value).SetInteger16(value); }
void TMP4Tag::SetInteger32(TMP4Code code, uint32_t value) { FindOrAddAtom(code.Value).SetInteger32(value); }
void TMP4Tag::SetInteger48(TMP4Code code, uint64_t value) { FindOrAddAtom(code.Value).SetInteger48(value); }
void TMP4Tag::SetInteger64(TMP4Code code, uint64_t value) { FindOrAddAtom(code.Value).SetInteger64(value); }
void TMP4Tag::SetBool(TMP4Code code, bool value) { FindOrAddAtom(code.Value).SetBool(value); }
void TMP4Tag::SetList(TMP4Code code, const TStringList& list) { FindOrAddAtom(code.Value).SetList(list); }

// One value per item, taken from every item with the code, in list order.
bool TMP4Tag::GetMultipleValuesMultipleAtoms(TMP4Code code, TStringList& list) const {
    list.clear();
    for (const auto& atom : Atoms)
        if (atom->ID == code.Value) list.push_back(atom->GetText());
    return !list.empty();
}

void TMP4Tag::SetMultipleValuesMultipleAtoms(TMP4Code code, const TStringList& list) {
    DeleteAllAtoms(code);
    // Old items go first, so an empty list leaves no item with this code.
    for (const auto& value : list) AddAtom(code)->SetText(value);
}

void TMP4Tag::SetMultipleValuesCommaSeparated(TMP4Code code, const TStringList& list) {
    DeleteAllAtoms(code);
    // Always leaves exactly one item, even for an empty list.
    AddAtom(code)->SetText(JoinTexts(list, u", "));
}

TMP4Atom* TMP4Tag::FindAtomCommon(TMP4Code code, const std::u16string& itemName,
                                  const std::u16string& itemMean) const {
    for (const auto& atom : Atoms)
        if (atom->ID == code.Value && SameText(atom->name.GetText(), itemName) &&
            SameText(atom->mean.GetText(), itemMean))
            return atom.get();
    return nullptr;
}

bool TMP4Tag::DeleteAtomCommon(TMP4Code code, const std::u16string& itemName, const std::u16string& itemMean) {
    TMP4Atom* atom = FindAtomCommon(code, itemName, itemMean);
    // False when nothing matches; otherwise whatever the item's Delete returns.
    return atom != nullptr && atom->Delete();
}

// Xtra fields

TMP4Xtra* TMP4Tag::AddXtra(const std::u16string& fieldName) {
    // Duplicates are not checked for; lookups by name find the first match.
    Xtras.push_back(std::make_unique<TMP4Xtra>(this));
    Xtras.back()->Name = fieldName;
    return Xtras.back().get();
}

// -1 when no field matches; DeleteXtra(int) rejects that index.
int TMP4Tag::FindAtomXtraIndex(const std::u16string& fieldName) const {
    for (size_t i = 0; i < Xtras.size(); ++i)
        if (SameText(Xtras[i]->Name, fieldName)) return static_cast<int>(i);
    return -1;
}

TMP4Xtra* TMP4Tag::FindAtomXtra(const std::u16string& fieldName) const {
    const int index = FindAtomXtraIndex(fieldName);
    return index < 0 ? nullptr : Xtras[static_cast<size_t>(index)].get();
}

TMP4Xtra& TMP4Tag::FindOrAddXtra(const std::u16string& fieldName) {
    TMP4Xtra* xtra = FindAtomXtra(fieldName);
    return xtra != nullptr ? *xtra : *AddXtra(fieldName);
}

// With onlyValid, counts GetTotalValidCount; otherwise every entry in Properties.
int TMP4Tag::XtraCount(const std::u16string& fieldName, bool onlyValid) const {
    const TMP4Xtra* xtra = FindAtomXtra(fieldName);
    if (xtra == nullptr) return 0;
    return onlyValid ? xtra->GetTotalValidCount() : static_cast<int>(xtra->Properties.size());
}

bool TMP4Tag::DeleteXtra(const std::u16string& fieldName) { return DeleteXtra(FindAtomXtraIndex(fieldName)); }

bool TMP4Tag::DeleteXtra(int index) {
    if (index < 0 || index >= static_cast<int>(Xtras.size())) return false;
    Xtras.erase(Xtras.begin() + index);
    return true;
}

std::u16string TMP4Tag::GetTextXtra(const std::u16string& fieldName, bool multipleValues) const {
    const TMP4Xtra* xtra = FindAtomXtra(fieldName);
    return xtra ? xtra->GetText(multipleValues) : std::u16string();
}

void TMP4Tag::SetTextXtra(const std::u16string& fieldName, const std::u16string& value, bool multipleValues) {
    // An empty value deletes the field rather than storing an empty one.
    if (value.empty()) DeleteXtra(fieldName);
    else FindOrAddXtra(fieldName).SetText(value, multipleValues);
}

uint64_t TMP4Tag::GetIntegerXtra(const std::u16string& fieldName) const {
    const TMP4Xtra* xtra = FindAtomXtra(fieldName);
    return xtra ? xtra->GetInteger() : 0;
}

void TMP4Tag::SetIntegerXtra(const std::u16string& fieldName, uint64_t value) {
    FindOrAddXtra(fieldName).SetInteger(value);
}

TGUID TMP4Tag::GetGUIDXtra(const std::u16string& fieldName) const {
    const TMP4Xtra* xtra = FindAtomXtra(fieldName);
    return xtra ? xtra->GetGUID() : TGUID{};
}

void TMP4Tag::SetGUIDXtra(const std::u16string& fieldName, const TGUID& guid) { FindOrAddXtra(fieldName).SetGUID(guid); }

TLocalDateTime TMP4Tag::GetFileTimeXtra(const std::u16string& fieldName) const {
    const TMP4Xtra* xtra = FindAtomXtra(fieldName);
    return xtra ? xtra->GetDateTime() : TLocalDateTime{};
}

void TMP4Tag::SetFileTimeXtra(const std::u16string& fieldName, const TLocalDateTime& value) {
    // A zero date-time deletes the field.
    if (value.IsZero()) DeleteXtra(fieldName);
    else FindOrAddXtra(fieldName).SetDateTime(value);
}

// Merging

void TMP4Tag::MergeTags(const TMP4Tag& other, TMP4MergeMode mode) {
    // Merging into itself is skipped, since appending to Atoms while iterating it would invalidate
    // the loop.
    if (&other == this) return;
    for (const auto& atom : other.Atoms) {
        // Freeform "----" items match by name and mean as well; all others match the first item
        // with the same code.
        TMP4Atom* mine = atom->ID == FourCC("----")
                             ? FindAtomCommon(atom->ID, atom->name.GetText(), atom->mean.GetText())
                             : FindAtom(atom->ID);
        // In keep-original mode an existing item stays; any other mode overwrites it by Assign.
        if (mine != nullptr && mode == mp4mmKeepOriginal) continue;
        // Items missing here are added in every mode.
        if (mine == nullptr) mine = AddAtom(atom->ID);
        mine->Assign(*atom);
    }
    for (const auto& xtra : other.Xtras) {
        // Xtra fields follow the same rule, matched by name.
        TMP4Xtra* mine = FindAtomXtra(xtra->Name);
        if (mine != nullptr && mode == mp4mmKeepOriginal) continue;
        if (mine == nullptr) mine = AddXtra(xtra->Name);
        mine->Assign(*xtra);
    }
}

}  // namespace velmora
