/*
 * Encodes and decodes the Xtra atom, a sequence of named fields, each holding typed properties
 * whose values are stored little-endian. Texts are NUL-terminated UTF-16LE, integers 1, 2, 4 or 8
 * bytes, GUIDs 16 bytes, and dates 8-byte counts of 100-nanosecond ticks since 1601.
 * ReadXtraFields turns an atom body into TMP4Xtra objects. XtraAtomBytes writes them back, keeping
 * only valid properties and dropping fields left with none. The file also holds the table linking
 * freeform item names to Xtra fields, the rating scale between them, and the GUID and local-time
 * conversions.
 */
#include "tags/mp4/MP4Xtra.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "tags/core/ByteReader.h"
#include "tags/core/Text.h"
#include "tags/mp4/MP4Atoms.h"
#include "tags/mp4/MP4Items.h"

namespace velmora {

namespace {

constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;

// Reads byte pairs low byte first. An odd last byte is dropped, and one trailing NUL is removed.
std::u16string Utf16LEToText(const std::vector<uint8_t>& bytes) {
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8));
    if (!text.empty() && text.back() == u'\0') text.pop_back();
    return text;
}

// Always appends a NUL terminator, so "ab" becomes 61 00 62 00 00 00.
std::vector<uint8_t> TextToUtf16LE(const std::u16string& text) {
    std::vector<uint8_t> bytes;
    for (char16_t c : text) PutU16LE(bytes, c);
    PutU16LE(bytes, 0);
    return bytes;
}

uint64_t Little(const std::vector<uint8_t>& bytes) {
    uint64_t value = 0;
    // Builds the value from the last byte down, so bytes 01 02 give 0x0201.
    for (size_t i = bytes.size(); i-- > 0;) value = value << 8 | bytes[i];
    return value;
}

std::u16string Format(const char* format, auto... values) {
    char text[64];
    // snprintf cuts output longer than the 64-byte buffer.
    std::snprintf(text, sizeof text, format, values...);
    return Ascii(text);
}

}  // namespace

// GUIDs

std::u16string GUIDToText(const TGUID& g) {
    // The first three groups print Data1, Data2 and Data3 by reversing their little-endian bytes;
    // the last eight bytes print in memory order.
    return Format("{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g[3], g[2], g[1], g[0],
                  g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
}

bool TextToGUID(const std::u16string& text, TGUID& guid) {
    std::u16string hex;
    std::u16string body = text;
    // Braces are optional: a 38-character text in braces is cut to its 36-character body.
    if (body.size() == 38 && body.front() == u'{' && body.back() == u'}') body = body.substr(1, 36);
    if (body.size() != 36) return false;
    for (size_t i = 0; i < body.size(); ++i) {
        // Dashes must stand exactly at 8, 13, 18 and 23 and nowhere else, which leaves 32 hex
        // digits.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash != (body[i] == u'-')) return false;
        if (!dash) hex.push_back(body[i]);
    }
    uint8_t bytes[16];
    for (size_t i = 0; i < 16; ++i) {
        int value = 0;
        for (char16_t c : hex.substr(2 * i, 2)) {
            // Hex digits of either case are accepted; any other character rejects the whole text.
            int digit = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10
                      : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
            if (digit < 0) return false;
            value = value * 16 + digit;
        }
        bytes[i] = static_cast<uint8_t>(value);
    }
    // The text shows Data1, Data2 and Data3 as numbers; memory holds them little-endian.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (size_t i = 0; i < 16; ++i) guid[i] = bytes[order[i]];
    return true;
}

// Dates, through the C library's time-zone rules (TZ and the zone database).

TLocalDateTime FileTimeToLocal(uint64_t fileTime) {
    // Sub-millisecond ticks are dropped first. Dividing by ten million then gives seconds since
    // 1601, which are shifted to the Unix epoch for localtime_r.
    const int64_t ticks = static_cast<int64_t>(fileTime / 10000 * 10000);  // whole milliseconds
    const std::time_t seconds = static_cast<std::time_t>(ticks / kTicksPerSecond - kSecondsFrom1601To1970);
    std::tm local{};
    // A time that localtime_r cannot convert gives a default TLocalDateTime.
    if (localtime_r(&seconds, &local) == nullptr) return {};
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
            static_cast<int>(ticks % kTicksPerSecond / 10000)};
}

uint64_t LocalToFileTime(const TLocalDateTime& value) {
    std::tm local{};
    local.tm_year = value.Year - 1900;
    local.tm_mon = value.Month - 1;
    local.tm_mday = value.Day;
    local.tm_hour = value.Hour;
    local.tm_min = value.Minute;
    local.tm_sec = value.Second;
    local.tm_isdst = -1;  // let the rules say whether summer time applies
    // mktime also brings out-of-range fields back into range while it converts.
    const std::time_t seconds = std::mktime(&local);
    const int64_t sinceEpoch1601 = static_cast<int64_t>(seconds) + kSecondsFrom1601To1970;
    // A result before 1601 gives 0.
    if (sinceEpoch1601 < 0) return 0;
    // Seconds become ticks, and the milliseconds are added back at 10000 ticks each.
    return static_cast<uint64_t>(sinceEpoch1601) * kTicksPerSecond + static_cast<uint64_t>(value.Millisecond) * 10000;
}

// TMP4XtraProperty

std::u16string TMP4XtraProperty::GetText() const {
    // Any property type renders as text; an unknown type shows its size, such as "16 bytes".
    switch (PropType) {
    case mp4xtra::kText: return Utf16LEToText(Data);
    case mp4xtra::kInteger: return Ascii(std::to_string(GetInteger()));
    case mp4xtra::kGUID: return GUIDToText(GetGUID());
    case mp4xtra::kDateTime: {
        const TLocalDateTime t = GetDateTime();
        return Format("%04d-%02d-%02d %02d:%02d:%02d", t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second);
    }
    default: return Ascii(std::to_string(Data.size()) + " bytes");
    }
}

uint64_t TMP4XtraProperty::GetInteger() const {
    const size_t size = Data.size();
    // Only sizes 1, 2, 4 and 8 read as integers; other sizes give 0.
    return size == 1 || size == 2 || size == 4 || size == 8 ? Little(Data) : 0;
}

TGUID TMP4XtraProperty::GetGUID() const {
    TGUID guid{};
    // Any other size leaves the GUID value-initialized.
    if (Data.size() == guid.size()) std::copy(Data.begin(), Data.end(), guid.begin());
    return guid;
}

TLocalDateTime TMP4XtraProperty::GetDateTime() const {
    // Only an 8-byte value is a date; other sizes give a default TLocalDateTime.
    return Data.size() == 8 ? FileTimeToLocal(Little(Data)) : TLocalDateTime{};
}

void TMP4XtraProperty::SetText(const std::u16string& text) {
    PropType = mp4xtra::kText;
    Data = TextToUtf16LE(text);
}

void TMP4XtraProperty::SetInteger(uint64_t value) {
    PropType = mp4xtra::kInteger;
    Data.clear();
    // Integers are always stored as 8 bytes, whatever their value.
    PutU64LE(Data, value);
}

void TMP4XtraProperty::SetGUID(const TGUID& guid) {
    PropType = mp4xtra::kGUID;
    Data.assign(guid.begin(), guid.end());
}

void TMP4XtraProperty::SetDateTime(const TLocalDateTime& local) {
    PropType = mp4xtra::kDateTime;
    Data.clear();
    PutU64LE(Data, LocalToFileTime(local));
}

void TMP4XtraProperty::Assign(const TMP4XtraProperty& source) {
    PropType = source.PropType;
    Data = source.Data;
}

void TMP4XtraProperty::Clear() {
    PropType = 0;
    Data.clear();
}

std::vector<uint8_t> TMP4XtraProperty::ValueToWrite() const {
    std::vector<uint8_t> value = Data;
    const size_t size = value.size();
    // A text without two trailing zero bytes gets them when written, while Data stays unchanged.
    // GetTotalSize uses this same function, so sizes match the bytes written.
    if (PropType == mp4xtra::kText && (size < 2 || value[size - 1] != 0 || value[size - 2] != 0))
        value.insert(value.end(), {0, 0});
    return value;
}

// TMP4Xtra

TMP4XtraProperty* TMP4Xtra::AddProperty() {
    // Each new property gets this field as its owner.
    Properties.push_back(std::make_unique<TMP4XtraProperty>(this));
    return Properties.back().get();
}

std::u16string TMP4Xtra::GetText(bool multipleValues) const {
    // A single property is returned whatever multipleValues says. Several properties give an empty
    // text unless multipleValues is set, in which case they are joined with ";".
    if (Properties.size() == 1) return Properties.front()->GetText();
    if (Properties.empty() || !multipleValues) return {};
    TStringList texts;
    for (const auto& property : Properties) texts.push_back(property->GetText());
    return JoinTexts(texts, u";");
}

void TMP4Xtra::SetText(const std::u16string& value, bool multipleValues) {
    // Any earlier properties are replaced.
    Properties.clear();
    if (!multipleValues) {
        AddProperty()->SetText(value);
        return;
    }
    size_t start = 0;
    // Splits at each ";" and keeps empty parts, so "a;;b" gives three properties and an empty
    // value gives one empty property.
    while (true) {
        const size_t end = value.find(u';', start);
        AddProperty()->SetText(value.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
        if (end == std::u16string::npos) break;
        start = end + 1;
    }
}

// Replaces all properties with one of the given type, for the single-valued setters.
TMP4XtraProperty& TMP4Xtra::Single(uint16_t type) {
    Properties.clear();
    TMP4XtraProperty& property = *AddProperty();
    property.PropType = type;
    return property;
}

uint64_t TMP4Xtra::GetInteger() const { return Properties.empty() ? 0 : Properties.front()->GetInteger(); }
void TMP4Xtra::SetInteger(uint64_t value) { Single(mp4xtra::kInteger).SetInteger(value); }
TGUID TMP4Xtra::GetGUID() const { return Properties.empty() ? TGUID{} : Properties.front()->GetGUID(); }
void TMP4Xtra::SetGUID(const TGUID& guid) { Single(mp4xtra::kGUID).SetGUID(guid); }
TLocalDateTime TMP4Xtra::GetDateTime() const {
    return Properties.empty() ? TLocalDateTime{} : Properties.front()->GetDateTime();
}
void TMP4Xtra::SetDateTime(const TLocalDateTime& local) { Single(mp4xtra::kDateTime).SetDateTime(local); }

uint64_t TMP4Xtra::GetTotalSize(bool onlyValid) const {
    // The 12 bytes hold the entry size, name length and property count, followed by the UTF-8
    // name, and each property adds 6 for its size and type. Field "Mood" with one text "x" is
    // 12+4+6+4 = 26.
    uint64_t size = 12 + Utf16ToUtf8(Name).size();
    for (const auto& property : Properties)
        if (!onlyValid || property->IsValid()) size += 6 + property->ValueToWrite().size();
    return size;
}

int TMP4Xtra::GetTotalValidCount() const {
    int count = 0;
    for (const auto& property : Properties) count += property->IsValid() ? 1 : 0;
    return count;
}

void TMP4Xtra::Assign(const TMP4Xtra& source) {
    Name = source.Name;
    Properties.clear();
    // Properties are copied one by one, so the copies belong to this field.
    for (const auto& property : source.Properties) AddProperty()->Assign(*property);
}

void TMP4Xtra::ReSetAlreadyParsedState() {
    AlreadyParsed = false;
    for (const auto& property : Properties) property->AlreadyParsed = false;
}

// Field names

std::span<const TMP4XtraName> MP4XtraNames() {
    using enum TMP4XtraValueKind;
    // Each entry pairs an Xtra field name with one or two freeform names (the second may be null)
    // and the value kind that decides the conversion.
    static constexpr TMP4XtraName kNames[] = {
        {u"WM/SharedUserRating", {u"RATING", u"SharedUserRating"}, Rating},
        {u"WM/AuthorURL", {u"AuthorURL", nullptr}, Text},
        {u"WM/PromotionURL", {u"PromotionURL", nullptr}, Text},
        {u"WM/SubTitle", {u"SubTitle", nullptr}, Text},
        {u"WM/Category", {u"Category", nullptr}, MultipleTexts},
        {u"WM/Producer", {u"Producer", nullptr}, Text},
        {u"WM/EncodedBy", {u"EncodedBy", nullptr}, Text},
        {u"WM/Conductor", {u"Conductor", nullptr}, Text},
        {u"WM/ParentalRating", {u"ParentalRating", nullptr}, Text},
        {u"WM/Writer", {u"Writer", u"WRITTEN_BY"}, Text},
        {u"WM/Director", {u"Director", u"DIRECTED_BY"}, Text},
        {u"WM/Publisher", {u"Publisher", nullptr}, Text},
        {u"WM/Mood", {u"Mood", nullptr}, Text},
        {u"WM/ContentDistributor", {u"ContentDistributor", u"DISTRIBUTED_BY"}, Text},
        {u"WM/InitialKey", {u"InitialKey", u"KEY"}, Text},
        {u"WM/Period", {u"Period", nullptr}, Text},
        {u"WM/PartOfSet", {u"PartOfSet", nullptr}, Text},
        {u"WM/MediaClassPrimaryID", {u"MediaClassPrimaryID", nullptr}, GUID},
        {u"WM/MediaClassSecondaryID", {u"MediaClassSecondaryID", nullptr}, GUID},
        {u"WM/WMContentID", {u"WMContentID", nullptr}, GUID},
        {u"WM/WMCollectionID", {u"WMCollectionID", nullptr}, GUID},
        {u"WM/WMCollectionGroupID", {u"WMCollectionGroupID", nullptr}, GUID},
    };
    return kNames;
}

const TMP4XtraName* MP4XtraNameOf(const std::u16string& freeformName) {
    // The freeform name is matched ignoring case against either name, and the first matching entry
    // wins.
    for (const TMP4XtraName& entry : MP4XtraNames())
        for (const char16_t* name : entry.Names)
            if (name != nullptr && SameText(freeformName, name)) return &entry;
    return nullptr;
}

// Integer scaling between the 0 to 99 Xtra range and 0 to 255 rounds down, so a round trip can
// lose a step: 128 becomes 49, then 126.
uint64_t XtraRatingToCommon(uint64_t rating) { return rating * 255 / 99; }
uint64_t CommonRatingToXtra(uint64_t rating) { return rating * 99 / 255; }

// The atom

std::vector<std::unique_ptr<TMP4Xtra>> ReadXtraFields(std::span<const uint8_t> body, TMP4Tag* parent) {
    std::vector<std::unique_ptr<TMP4Xtra>> fields;
    TByteReader reader(body.data(), body.size());
    try {
        while (!reader.AtEnd()) {
            reader.U32BE();  // the entry size: the fields that follow say the same
            const uint32_t nameLength = reader.U32BE();
            auto field = std::make_unique<TMP4Xtra>(parent);
            field->Name = Utf8ToUtf16(reader.Take(nameLength), nameLength);
            const uint32_t count = reader.U32BE();
            // Each property needs at least 6 bytes, so a count larger than the remaining bytes
            // allow fails before any property is added.
            if (count > reader.Left() / 6) throw ETruncated();
            for (uint32_t i = 0; i < count; ++i) {
                const uint32_t size = reader.U32BE();
                TMP4XtraProperty& property = *field->AddProperty();
                property.PropType = reader.U16BE();
                // A property size below 6 cannot cover its own size and type.
                if (size < 6) throw ETruncated();
                property.Data = reader.Bytes(size - 6);
            }
            fields.push_back(std::move(field));
        }
    } catch (const ETruncated&) {
        // Any short read becomes EMP4Corrupted for the Xtra atom, and the fields read so far are
        // discarded.
        throw EMP4Corrupted(mp4atom::kXtra);
    }
    return fields;
}

std::vector<uint8_t> XtraAtomBytes(const std::vector<std::unique_ptr<TMP4Xtra>>& fields) {
    std::vector<uint8_t> out;
    PutU32BE(out, 0);  // the size, known at the end
    PutU32BE(out, mp4atom::kXtra);
    bool any = false;
    for (const auto& field : fields) {
        const int count = field->GetTotalValidCount();
        // Fields with no valid property are left out entirely.
        if (count == 0) continue;
        any = true;
        const std::string name = Utf16ToUtf8(field->Name);
        // The entry size counts only valid properties, matching the count and the properties
        // written below.
        PutU32BE(out, static_cast<uint32_t>(field->GetTotalSize(true)));
        PutU32BE(out, static_cast<uint32_t>(name.size()));
        PutChars(out, name);
        PutU32BE(out, static_cast<uint32_t>(count));
        for (const auto& property : field->Properties) {
            if (!property->IsValid()) continue;
            const std::vector<uint8_t> value = property->ValueToWrite();
            PutU32BE(out, static_cast<uint32_t>(6 + value.size()));
            PutU16BE(out, property->PropType);
            out.insert(out.end(), value.begin(), value.end());
        }
    }
    // When no field is written, no atom is produced at all, not even an empty header.
    if (!any) return {};
    const uint32_t size = static_cast<uint32_t>(out.size());
    // The total size is patched into the first four bytes, high byte first.
    for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (24 - 8 * i));
    return out;
}

}  // namespace velmora
