// TMP4Tag's typed fields: track and disc pairs, genre, media kind, store
// country, and freeform items with their Xtra counterparts.
#include <string>

#include "tags/id3v1/ID3v1Tag.h"
#include "tags/mp4/MP4Tag.h"

namespace velmora {

namespace {

// Reads and writes typed item values through TMP4Tag's generic item calls. Track and disc pairs
// are packed big-endian bytes, genre is an ID3v1 number or free text, and media kind and store
// country go through number-to-name tables. Freeform "----" items are tied to Xtra fields through
// MP4XtraNameOf. GetCommon may prefer the Xtra field's value, and SetCommon may write the Xtra
// field as well as, or instead of, the item, as XtraUsageConversion and XtraPriority say. A zero
// pair, an empty genre or an empty freeform value deletes the matching items.
constexpr TFourCC kTrkn = FourCC("trkn");
constexpr TFourCC kDisk = FourCC("disk");
constexpr TFourCC kGnre = FourCC("gnre");
constexpr TFourCC kGen = FourCC("\xA9gen");
constexpr TFourCC kStik = FourCC("stik");
constexpr TFourCC kSfID = FourCC("sfID");
constexpr TFourCC kFreeform = FourCC("----");

struct TNumbered {
    uint32_t Number;
    const char16_t* Name;
};

// Names for the numeric "stik" values. An unlisted number reads as an empty media type, and an
// unlisted name is not written.
constexpr TNumbered kMediaTypes[] = {
    {0, u"Movie"},   {9, u"Movie"},   {1, u"Music"},   {2, u"Audiobook"}, {6, u"Music Video"},
    {10, u"TV Show"}, {11, u"Booklet"}, {14, u"Ringtone"},
};

// Store numbers with their country names. GetPurchaseCountry falls back to the decimal number for
// unlisted values, and SetPurchaseCountry accepts such a decimal back.
constexpr TNumbered kStoreCountries[] = {
    {143441, u"United States"}, {143442, u"France"},     {143443, u"Germany"},     {143444, u"United Kingdom"},
    {143445, u"Austria"},       {143446, u"Belgium"},    {143447, u"Finland"},     {143448, u"Greece"},
    {143449, u"Ireland"},       {143450, u"Italy"},      {143451, u"Luxembourg"},  {143452, u"Netherlands"},
    {143453, u"Portugal"},      {143454, u"Spain"},      {143455, u"Canada"},      {143456, u"Sweden"},
    {143457, u"Norway"},        {143458, u"Denmark"},    {143459, u"Switzerland"}, {143460, u"Australia"},
    {143461, u"New Zealand"},   {143462, u"Japan"},
};

template <size_t N>
const char16_t* NameOf(const TNumbered (&table)[N], uint64_t number) {
    // Linear scan that returns the first match; nullptr tells callers the number is not in the
    // table.
    for (const TNumbered& entry : table)
        if (entry.Number == number) return entry.Name;
    return nullptr;
}

// Looked up from the end, so that "Movie" gives 9 rather than 0.
template <size_t N>
int64_t NumberOf(const TNumbered (&table)[N], const std::u16string& name) {
    // The loop "i-- > 0" counts N-1 down to 0 without unsigned wrap. Names compare with exact
    // case, and -1 means the name is absent.
    for (size_t i = N; i-- > 0;)
        if (name == table[i].Name) return table[i].Number;
    return -1;
}

// Big-endian 16-bit value at `offset` of the first data atom.
uint16_t PairField(const TMP4Atom* atom, size_t offset) {
    // A missing item, an item without data atoms, or data too short for the field reads as 0.
    if (atom == nullptr || atom->Datas.empty()) return 0;
    const std::vector<uint8_t>& data = atom->Datas.front()->Data;
    // The bytes at offset and offset+1 form the value high byte first: data {0,0,0,3,0,12} gives 3
    // at offset 2 and 12 at offset 4.
    return offset + 2 <= data.size() ? static_cast<uint16_t>(data[offset] << 8 | data[offset + 1]) : 0;
}

void SetPair(TMP4Tag& tag, TFourCC code, uint16_t number, uint16_t total, bool trailingZeros) {
    // Only a zero number together with a zero total deletes; track 5 with total 0 is still
    // written.
    if (number == 0 && total == 0) {
        tag.DeleteAtom(code);
        return;
    }
    // The layout is 00 00, then the number, then the total, each big-endian. Track 3 of 12 gives
    // 00 00 00 03 00 0C, and "trkn" then adds 00 00 for eight bytes.
    std::vector<uint8_t> value = {0, 0, static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number),
                                  static_cast<uint8_t>(total >> 8), static_cast<uint8_t>(total)};
    if (trailingZeros) value.insert(value.end(), {0, 0});
    TMP4Atom* atom = tag.FindAtom(code);
    if (atom == nullptr) atom = tag.AddAtom(code);
    // The first data atom is reused, so other data atoms of the item stay; a data atom is added
    // only when the item has none.
    TMP4AtomData& data = atom->Datas.empty() ? *atom->AddData() : *atom->Datas.front();
    data.DataType = mp4type::kImplicit;
    data.Data = value;
}

}  // namespace

uint16_t TMP4Tag::GetTrack() const { return PairField(FindAtom(kTrkn), 2); }
uint16_t TMP4Tag::GetTotalTracks() const { return PairField(FindAtom(kTrkn), 4); }
void TMP4Tag::SetTrack(uint16_t track, uint16_t totalTracks) { SetPair(*this, kTrkn, track, totalTracks, true); }
uint16_t TMP4Tag::GetDisc() const { return PairField(FindAtom(kDisk), 2); }
uint16_t TMP4Tag::GetTotalDiscs() const { return PairField(FindAtom(kDisk), 4); }
void TMP4Tag::SetDisc(uint16_t disc, uint16_t totalDiscs) { SetPair(*this, kDisk, disc, totalDiscs, false); }

std::u16string TMP4Tag::GetGenre() const {
    // A "gnre" item wins over "©gen" only when its 16-bit value is 1 to 192; other values fall
    // through to the text item.
    if (FindAtom(kGnre) != nullptr) {
        const uint16_t number = GetInteger16(kGnre);
        // The stored value is one more than the ID3v1 index, so 1 gives ID3v1Genres[0].
        if (number >= 1 && number <= 192) return Ascii(ID3v1Genres[number - 1]);
    }
    return GetText(kGen);
}

void TMP4Tag::SetGenre(const std::u16string& genre) {
    // Both forms are removed first, so at most one genre item remains, and an empty genre leaves
    // none.
    DeleteAllAtoms(kGnre);
    DeleteAllAtoms(kGen);
    if (genre.empty()) return;
    // The name is matched against the list ignoring case. A match is stored as the index plus one
    // in two big-endian bytes, so index 16 becomes 00 11.
    for (uint16_t i = 0; i < 192; ++i) {
        if (SameText(genre, Ascii(ID3v1Genres[i]))) {
            TMP4AtomData& data = *AddAtom(kGnre)->AddData();
            data.DataType = mp4type::kImplicit;  // as iTunes writes it
            data.Data = {static_cast<uint8_t>((i + 1) >> 8), static_cast<uint8_t>(i + 1)};
            return;
        }
    }
    // Names outside the list go into "©gen" as text.
    SetText(kGen, genre);
}

// iTunes and the other taggers write "stik" as one byte: the number is read by its size.
std::u16string TMP4Tag::GetMediaType() const {
    uint64_t number = 0;
    // A missing or unreadable "stik" gives an empty text, as does a number not in the table.
    if (!GetInteger(kStik, number)) return {};
    const char16_t* name = NameOf(kMediaTypes, number);
    return name ? name : u"";
}

// One byte, as the other taggers write it (TagLib reads only the first byte).
void TMP4Tag::SetMediaType(const std::u16string& media) {
    // An unknown name leaves any existing "stik" untouched rather than deleting it.
    const int64_t number = NumberOf(kMediaTypes, media);
    if (number >= 0) SetInteger8(kStik, static_cast<uint8_t>(number));
}

std::u16string TMP4Tag::GetPurchaseCountry() const {
    uint64_t number = 0;
    // A zero "sfID" reads as no country.
    if (!GetInteger(kSfID, number) || number == 0) return {};
    const char16_t* name = NameOf(kStoreCountries, number);
    return name ? std::u16string(name) : Ascii(std::to_string(number));
}

void TMP4Tag::SetPurchaseCountry(const std::u16string& country) {
    int64_t number = NumberOf(kStoreCountries, country);
    // A name not in the table is tried as a decimal number; a negative result from that stores 0.
    if (number < 0) number = ParseDecimal(country);
    SetInteger32(kSfID, number < 0 ? 0 : static_cast<uint32_t>(number));
}

// Freeform items and the Xtra fields that stand for them.

std::u16string TMP4Tag::GetCommon(const std::u16string& itemName, const std::u16string& itemMean) const {
    const TMP4Atom* atom = FindAtomCommon(kFreeform, itemName, itemMean);
    std::u16string value = atom ? atom->GetText() : std::u16string();
    const bool parse = XtraUsageConversion == mp4eucParse || XtraUsageConversion == mp4eucParseAndWrite;
    const TMP4XtraName* xtra = MP4XtraNameOf(itemName);
    // The result starts as the freeform item's text. The Xtra field is consulted only when parsing
    // is on and the name has an Xtra counterpart, and then only when Xtra has priority or the item
    // is empty.
    if (!parse || xtra == nullptr || (XtraPriority != mp4epXtraHasPriority && !value.empty())) return value;
    const TMP4Xtra* field = FindAtomXtra(xtra->Field);
    if (field == nullptr) return value;
    // Ratings are scaled from the Xtra range to the common one (99 becomes 255). Other kinds read
    // as text, joined with ";" for multiple-text fields.
    std::u16string fromXtra = xtra->Kind == TMP4XtraValueKind::Rating
                                  ? Ascii(std::to_string(XtraRatingToCommon(field->GetInteger())))
                                  : field->GetText(xtra->Kind == TMP4XtraValueKind::MultipleTexts);
    // An empty Xtra value never hides the item's text.
    return fromXtra.empty() ? value : fromXtra;
}

bool TMP4Tag::SetCommonXtra(const std::u16string& itemName, const std::u16string& value) {
    const TMP4XtraName* xtra = MP4XtraNameOf(itemName);
    if (xtra == nullptr) return false;
    switch (xtra->Kind) {
    case TMP4XtraValueKind::Rating: {
        // A rating may come as "name=value", and only the part after the first "=" is parsed. For
        // example, "rating=255" stores 255*99/255 = 99.
        const size_t eq = value.find(u'=');
        const int64_t rating = ParseDecimal(eq == std::u16string::npos ? value : value.substr(eq + 1));
        if (rating < 0) return false;
        SetIntegerXtra(xtra->Field, CommonRatingToXtra(static_cast<uint64_t>(rating)));
        return true;
    }
    case TMP4XtraValueKind::GUID: {
        TGUID guid{};
        // A malformed GUID text writes nothing and returns false.
        if (!TextToGUID(value, guid)) return false;
        SetGUIDXtra(xtra->Field, guid);
        return true;
    }
    case TMP4XtraValueKind::MultipleTexts:
    case TMP4XtraValueKind::Text:
        // For multiple-text kinds, the value is split at ";" into separate properties.
        SetTextXtra(xtra->Field, value, xtra->Kind == TMP4XtraValueKind::MultipleTexts);
        return true;
    }
    return false;
}

bool TMP4Tag::SetCommon(const std::u16string& itemName, const std::u16string& itemMean, const std::u16string& value) {
    // An empty value deletes only the freeform item; any Xtra field standing for it stays.
    if (value.empty()) {
        DeleteAtomCommon(kFreeform, itemName, itemMean);
        return true;
    }
    const bool write = XtraUsageConversion == mp4eucWrite || XtraUsageConversion == mp4eucParseAndWrite ||
                       XtraUsageConversion == mp4eucWriteJustXtra;
    // The Xtra write is tried only in the three write modes. If it fails (no counterpart or an
    // unconvertible value), the value still goes to the freeform item.
    const bool wroteXtra = write && SetCommonXtra(itemName, value);
    // In mp4eucWriteJustXtra the freeform item is skipped only when the Xtra field was actually
    // written.
    if (wroteXtra && XtraUsageConversion == mp4eucWriteJustXtra) return true;
    // An existing item with the same name and mean is updated; otherwise a new "----" item is
    // added.
    TMP4Atom* atom = FindAtomCommon(kFreeform, itemName, itemMean);
    if (atom == nullptr) atom = AddAtom(kFreeform);
    atom->SetCommonText(itemName, itemMean, value);
    return true;
}

}  // namespace velmora
