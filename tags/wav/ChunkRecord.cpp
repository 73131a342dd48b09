/*
 * Keeps a bext or cart chunk as a zero-filled fixed part of the record's size plus a tail of raw
 * bytes, and converts each table-described field between those bytes and the text of the
 * container's items. LoadFromChunkData fills both parts and ChunkData joins them back for writing.
 * GetValue and SetValue dispatch on the field kind, and the by-name helpers look the field up in
 * the table first. TBEXT hides the UMID of a version 0 record. TCART reads post timers straight
 * from the fixed bytes but writes them through the same text path that items use.
 */
#include "tags/wav/ChunkRecord.h"

#include <algorithm>
#include <cstring>

#include "tags/core/Text.h"
#include "tags/wav/WAVText.h"

namespace velmora {

namespace {

using K = TRecordFieldKind;

// In the order the container's items are made.
constexpr TRecordField kBEXTFields[] = {
    {"Description", 0, 256, K::Text},
    {"Originator", 256, 32, K::Text},
    {"OriginatorReference", 288, 32, K::Text},
    {"OriginationDate", 320, 10, K::Text},
    {"OriginationTime", 330, 8, K::Text},
    {"TimeReference", 338, 8, K::Unsigned},
    {"Version", 346, 2, K::Unsigned},
    {"UMID", 348, 64, K::UMID},
    {"LoudnessValue", 412, 2, K::Unsigned},
    {"LoudnessRange", 414, 2, K::Unsigned},
    {"MaxTruePeakLevel", 416, 2, K::Unsigned},
    {"MaxMomentaryLoudness", 418, 2, K::Unsigned},
    {"MaxShortTermLoudness", 420, 2, K::Unsigned},
    {"CodingHistory", 602, 0, K::Tail},
};

// The eight 8-byte post timers run from offset 684 to 748, which is where the Reserved field
// begins.
constexpr size_t kCARTPostTimers = 684;
constexpr TRecordField kCARTFields[] = {
    {"Version", 0, 4, K::Text},
    {"Title", 4, 64, K::Text},
    {"Artist", 68, 64, K::Text},
    {"CutID", 132, 64, K::Text},
    {"ClientID", 196, 64, K::Text},
    {"Category", 260, 64, K::Text},
    {"Classification", 324, 64, K::Text},
    {"OutCue", 388, 64, K::Text},
    {"StartDate", 452, 10, K::Text},
    {"StartTime", 462, 8, K::Text},
    {"EndDate", 470, 10, K::Text},
    {"EndTime", 480, 8, K::Text},
    {"ProducerAppID", 488, 64, K::Text},
    {"ProducerAppVersion", 552, 64, K::Text},
    {"UserDef", 616, 64, K::Text},
    {"LevelReference", 680, 4, K::Unsigned},
    {"PostTimer0", kCARTPostTimers + 0 * 8, 8, K::PostTimer},
    {"PostTimer1", kCARTPostTimers + 1 * 8, 8, K::PostTimer},
    {"PostTimer2", kCARTPostTimers + 2 * 8, 8, K::PostTimer},
    {"PostTimer3", kCARTPostTimers + 3 * 8, 8, K::PostTimer},
    {"PostTimer4", kCARTPostTimers + 4 * 8, 8, K::PostTimer},
    {"PostTimer5", kCARTPostTimers + 5 * 8, 8, K::PostTimer},
    {"PostTimer6", kCARTPostTimers + 6 * 8, 8, K::PostTimer},
    {"PostTimer7", kCARTPostTimers + 7 * 8, 8, K::PostTimer},
    {"URL", 1024, 1024, K::Text},
    {"Reserved", 748, 276, K::Text},
    {"TagText", 2048, 0, K::Tail},
};

// These digits are upper case, so a UMID byte 0xAB always reads back as "AB", whatever case was
// used to set it.
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Gives the value of one hexadecimal digit in either case, or -1 for any other character;
// SetValue's UMID parsing treats that character as a separator.
int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

}  // namespace

uint64_t ParseRecordNumber(const std::u16string& text) {
    const bool negative = !text.empty() && text[0] == u'-';
    const size_t first = negative ? 1 : 0;
    // An empty text or a lone minus sign gives 0.
    if (text.size() == first) return 0;
    uint64_t value = 0;
    for (size_t i = first; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < u'0' || c > u'9') return 0;
        const uint64_t digit = static_cast<uint64_t>(c - u'0');
        // Stops before value * 10 + digit would pass UINT64_MAX, so an overflowing number gives 0,
        // as does any non-digit.
        if (value > (UINT64_MAX - digit) / 10) return 0;
        value = value * 10 + digit;
    }
    // Negation modulo 2^64: "-5" becomes 2^64 - 5, whose low two bytes written to a 2-byte field
    // are FB FF, which read back as 65531.
    return negative ? ~value + 1 : value;
}

TChunkRecord::TChunkRecord(const char* prefix, size_t fixedSize, std::span<const TRecordField> fields)
    : FPrefix(prefix), FFields(fields), FFixed(fixedSize, 0) {}

void TChunkRecord::LoadFromChunkData(const uint8_t* data, size_t size) {
    // Cleared first so that a chunk shorter than the fixed part leaves its remaining fields zero
    // instead of keeping earlier values.
    std::fill(FFixed.begin(), FFixed.end(), 0);
    // An empty chunk at the end of the file comes without any bytes at all.
    if (size == 0) {
        FTail.clear();
        return;
    }
    // Example: a 610-byte bext chunk fills all 602 fixed bytes and puts 8 bytes in the tail, while
    // a 500-byte chunk fills 500 bytes and leaves the tail empty.
    const size_t fixed = std::min(size, FFixed.size());
    std::memcpy(FFixed.data(), data, fixed);
    FTail.assign(data + fixed, data + size);
}

std::vector<uint8_t> TChunkRecord::ChunkData() const {
    std::vector<uint8_t> data = FFixed;
    data.insert(data.end(), FTail.begin(), FTail.end());
    // Example: 602 fixed bytes and a tail "abc" give 605 bytes, and the terminating zero makes
    // 606, already even. A tail "ab" that already ends in a zero also gives 605, and one pad byte
    // makes 606.
    if (!FTail.empty() && FTail.back() != 0) data.push_back(0);
    if (data.size() & 1) data.push_back(0);
    return data;
}

bool TChunkRecord::IsEmpty() const {
    // Loaded is not considered, so a loaded record whose bytes are all zero still counts as empty.
    return FTail.empty() && std::all_of(FFixed.begin(), FFixed.end(), [](uint8_t b) { return b == 0; });
}

void TChunkRecord::Clear() {
    std::fill(FFixed.begin(), FFixed.end(), 0);
    FTail.clear();
    Loaded = false;
}

void TChunkRecord::Assign(const TChunkRecord& source) {
    // Only the bytes and Loaded are copied; the prefix and field table stay those of this record.
    FFixed = source.FFixed;
    FTail = source.FTail;
    Loaded = source.Loaded;
}

const TRecordField* TChunkRecord::Field(const char* name) const {
    for (const TRecordField& field : FFields)
        if (std::strcmp(field.Name, name) == 0) return &field;
    return nullptr;
}

std::u16string TChunkRecord::ItemName(const TRecordField& field) const {
    // "BEXT Description": both parts are ASCII.
    const size_t prefix = std::strlen(FPrefix);
    // Filled with blanks so that the blank between prefix and field name is already in place;
    // "BEXT" and "Description" make 4 + 1 + 11 = 16 characters.
    std::u16string name(prefix + 1 + std::strlen(field.Name), u' ');
    std::copy(FPrefix, FPrefix + prefix, name.begin());
    std::copy(field.Name, field.Name + std::strlen(field.Name), name.begin() + static_cast<ptrdiff_t>(prefix) + 1);
    return name;
}

const TRecordField* TChunkRecord::FieldOfItem(const std::u16string& itemName) const {
    for (const TRecordField& field : FFields)
        if (SameText(itemName, ItemName(field))) return &field;
    return nullptr;
}

uint64_t TChunkRecord::ReadNumber(const TRecordField& field) const {
    uint64_t value = 0;
    // Little-endian: the loop walks from the last byte down, so bytes 34 12 in a 2-byte field read
    // as 0x1234, which is 4660.
    for (size_t i = field.Size; i-- > 0;) value = (value << 8) | FFixed[field.Offset + i];
    return value;
}

void TChunkRecord::WriteNumber(const TRecordField& field, uint64_t value) {
    // Keeps only the field's low bytes: 70000 (0x11170) in a 2-byte field is stored as 70 11 and
    // reads back as 4464.
    for (size_t i = 0; i < field.Size; ++i) FFixed[field.Offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

std::u16string TChunkRecord::GetValue(const TRecordField& field) const {
    switch (field.Kind) {
    case K::Text: return DecodeWAVText(FFixed.data() + field.Offset, field.Size);
    case K::Tail: return DecodeWAVText(FTail.data(), FTail.size());
    case K::Unsigned: return Ascii(std::to_string(ReadNumber(field)));
    // Each of the 64 bytes becomes two upper-case digits, separated by blanks, for 191 characters
    // in all.
    case K::UMID: {
        std::u16string text;
        for (size_t i = 0; i < field.Size; ++i) {
            if (i > 0) text += u' ';
            const uint8_t b = FFixed[field.Offset + i];
            text += static_cast<char16_t>(kHexDigits[b >> 4]);
            text += static_cast<char16_t>(kHexDigits[b & 15]);
        }
        return text;
    }
    case K::PostTimer: {
        // The usage is the first 4 bytes as text and the value is the next 4 as a little-endian
        // 32-bit number, giving for example "SEG1 1000".
        const std::u16string usage = DecodeWAVText(FFixed.data() + field.Offset, 4);
        uint32_t value = 0;
        for (size_t i = 4; i-- > 0;) value = (value << 8) | FFixed[field.Offset + 4 + i];
        return usage + u" " + Ascii(std::to_string(value));
    }
    }
    // Reached only for a kind outside the enumeration.
    return {};
}

void TChunkRecord::SetValue(const TRecordField& field, const std::u16string& text) {
    switch (field.Kind) {
    case K::Text: {
        std::vector<uint8_t> bytes = EncodeWAVField(text, field.Size);
        std::copy(bytes.begin(), bytes.end(), FFixed.begin() + static_cast<ptrdiff_t>(field.Offset));
        break;
    }
    case K::Tail: FTail = EncodeWAVText(text); break;
    // ParseRecordNumber gives 0 for text that is not a number, and WriteNumber then cuts the
    // result to the field's width.
    case K::Unsigned: WriteNumber(field, ParseRecordNumber(text)); break;
    case K::UMID: {
        std::vector<uint8_t> bytes;
        // A leading "0x" or "0X" is skipped only at the very start of the text.
        size_t i = text.rfind(u"0x", 0) == 0 || text.rfind(u"0X", 0) == 0 ? 2 : 0;
        int high = -1;
        for (; i < text.size() && bytes.size() < field.Size; ++i) {
            const int digit = HexValue(text[i]);
            if (digit < 0) continue;  // blanks and other separators
            if (high < 0) {
                high = digit;
            } else {
                // Two digits make one byte, so "0x0A 1b" and "0a1B" both store 0A 1B. A final
                // unpaired digit is dropped.
                bytes.push_back(static_cast<uint8_t>(high << 4 | digit));
                high = -1;
            }
        }
        // Parsing stops at 64 bytes and fewer are padded with zeros, so an empty text clears the
        // field.
        bytes.resize(field.Size, 0);
        std::copy(bytes.begin(), bytes.end(), FFixed.begin() + static_cast<ptrdiff_t>(field.Offset));
        break;
    }
    case K::PostTimer: {
        // The value never holds a blank, so the last one separates it from a
        // usage that may end in one ("MRK ").
        const size_t blank = text.rfind(u' ');
        // Example: for "MRK  100" the last blank is at index 4, so the usage is "MRK " and the
        // value is "100". With no blank, the whole text is the value and the usage is empty.
        const std::u16string usage = blank == std::u16string::npos ? std::u16string() : text.substr(0, blank);
        const std::u16string value = blank == std::u16string::npos ? text : text.substr(blank + 1);
        for (size_t k = 0; k < 4; ++k)
            FFixed[field.Offset + k] = k < usage.size() ? static_cast<uint8_t>(usage[k]) : 0;
        const int64_t number = ParseDecimal(value);
        // A value from ParseDecimal outside 0 to UINT32_MAX is stored as 0.
        const uint32_t stored = number >= 0 && number <= UINT32_MAX ? static_cast<uint32_t>(number) : 0;
        for (size_t k = 0; k < 4; ++k) FFixed[field.Offset + 4 + k] = static_cast<uint8_t>(stored >> (8 * k));
        break;
    }
    }
}

void TChunkRecord::ResetField(const TRecordField& field) {
    if (field.Kind == K::Tail) {
        FTail.clear();
        return;
    }
    // For a post timer this zeros both the usage and the value.
    std::fill_n(FFixed.begin() + static_cast<ptrdiff_t>(field.Offset), field.Size, 0);
}

std::u16string TChunkRecord::GetText(const char* name) const {
    const TRecordField* field = Field(name);
    // An unknown name gives empty text, and SetText below ignores it.
    return field ? GetValue(*field) : std::u16string();
}

void TChunkRecord::SetText(const char* name, const std::u16string& text) {
    if (const TRecordField* field = Field(name)) SetValue(*field, text);
}

uint64_t TChunkRecord::GetNumber(const char* name) const {
    const TRecordField* field = Field(name);
    // Only Unsigned fields are read; any other kind or an unknown name gives 0, and SetNumber
    // leaves such fields untouched.
    return field && field->Kind == K::Unsigned ? ReadNumber(*field) : 0;
}

void TChunkRecord::SetNumber(const char* name, uint64_t value) {
    const TRecordField* field = Field(name);
    if (field && field->Kind == K::Unsigned) WriteNumber(*field, value);
}

// bext

TBEXT::TBEXT() : TChunkRecord("BEXT", kFixedSize, kBEXTFields) {}

std::u16string TBEXT::GetValue(const TRecordField& field) const {
    // Version 0 predates the UMID: its bytes mean nothing then.
    if (field.Kind == K::UMID && GetNumber("Version") == 0) return {};
    return TChunkRecord::GetValue(field);
}

void TBEXT::SetUMID(const std::u16string& text) { SetText("UMID", text); }

std::u16string TBEXT::GetUMID() const { return GetText("UMID"); }

// cart

TCART::TCART() : TChunkRecord("CART", kFixedSize, kCARTFields) {}

const TRecordField* TCART::PostTimerField(int index) const {
    static const char* const kNames[kPostTimers] = {"PostTimer0", "PostTimer1", "PostTimer2", "PostTimer3",
                                                     "PostTimer4", "PostTimer5", "PostTimer6", "PostTimer7"};
    // The index must be 0 to 7; the public callers check it before calling.
    return Field(kNames[index]);
}

bool TCART::GetPostTimer(int index, TCARTTimer& timer) const {
    if (index < 0 || index >= kPostTimers) return false;
    const size_t at = kCARTPostTimers + static_cast<size_t>(index) * 8;
    const uint8_t* bytes = Fixed().data() + at;
    // Takes the raw bytes up to the first zero within the 4, without decoding them as text the way
    // GetValue does.
    timer.Usage.assign(reinterpret_cast<const char*>(bytes),
                       static_cast<size_t>(std::find(bytes, bytes + 4, 0) - bytes));
    // Little-endian; the top byte is widened first so that shifting it by 24 stays unsigned.
    timer.Value = static_cast<uint32_t>(bytes[4] | bytes[5] << 8 | bytes[6] << 16 | static_cast<uint32_t>(bytes[7]) << 24);
    return true;
}

bool TCART::SetPostTimer(int index, const TCARTTimer& timer) {
    if (index < 0 || index >= kPostTimers) return false;
    std::u16string usage(timer.Usage.begin(), timer.Usage.begin() + static_cast<ptrdiff_t>(std::min<size_t>(timer.Usage.size(), 4)));
    // Passes through uint8_t so that a char above 0x7F maps to U+0080 to U+00FF instead of being
    // sign-extended.
    for (char16_t& c : usage) c = static_cast<char16_t>(static_cast<uint8_t>(c));
    // Joined with a blank so that SetValue's last-blank split takes the text apart again; an empty
    // usage gives " 123", which stores no usage and the value 123.
    SetValue(*PostTimerField(index), usage + u" " + Ascii(std::to_string(timer.Value)));
    return true;
}

bool TCART::ClearPostTimer(int index) {
    if (index < 0 || index >= kPostTimers) return false;
    // Zeros both usage and value, which leaves the timer unused.
    ResetField(*PostTimerField(index));
    return true;
}

}  // namespace velmora
