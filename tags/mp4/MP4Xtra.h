// The "Xtra" atom that Windows writes into udta: named fields of typed
// properties (text, integers, dates, GUIDs), in the manner of ASF attributes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace velmora {

class TMP4Tag;
class TMP4Xtra;

namespace mp4xtra {
constexpr uint16_t kText = 8;       // UTF-16LE with a closing zero character
constexpr uint16_t kInteger = 19;   // little-endian, written as 8 bytes
constexpr uint16_t kDateTime = 21;  // 100 ns intervals since 1601-01-01 UTC, little-endian
constexpr uint16_t kGUID = 72;      // 16 bytes in the in-memory layout
}  // namespace mp4xtra

// A GUID in its usual in-memory layout: Data1, Data2, Data3 little-endian, then 8 bytes.
using TGUID = std::array<uint8_t, 16>;
std::u16string GUIDToText(const TGUID& guid);  // "{0A1B2C3D-...}"
// Accepts the text with or without braces; false when it is no GUID.
bool TextToGUID(const std::u16string& text, TGUID& guid);

// A calendar date and time of the local time zone; all zero means none.
struct TLocalDateTime {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
    bool IsZero() const { return Year == 0 && Month == 0 && Day == 0; }
    bool operator==(const TLocalDateTime&) const = default;
};
// Windows file times (100 ns since 1601 UTC) to the local time of this
// machine's time-zone rules and back.
TLocalDateTime FileTimeToLocal(uint64_t fileTime);
uint64_t LocalToFileTime(const TLocalDateTime& local);

class TMP4XtraProperty {
public:
    explicit TMP4XtraProperty(TMP4Xtra* parent) : Parent(parent) {}

    uint16_t PropType = 0;
    std::vector<uint8_t> Data;
    TMP4Xtra* Parent;
    bool AlreadyParsed = false;

    bool IsValid() const { return PropType != 0 && !Data.empty(); }
    // By type: the text; an integer in decimal; a GUID in braces; a date as
    // "YYYY-MM-DD hh:mm:ss" local time; otherwise the byte count and " bytes".
    std::u16string GetText() const;
    uint64_t GetInteger() const;  // 1, 2, 4 or 8 bytes; 0 otherwise
    TGUID GetGUID() const;        // the zero GUID unless 16 bytes
    TLocalDateTime GetDateTime() const;
    void SetText(const std::u16string& text);
    void SetInteger(uint64_t value);
    void SetGUID(const TGUID& guid);
    void SetDateTime(const TLocalDateTime& local);
    void Assign(const TMP4XtraProperty& source);
    void Clear();
    // The value as written: a text gets its closing zero character when it lacks one.
    std::vector<uint8_t> ValueToWrite() const;
};

class TMP4Xtra {
public:
    explicit TMP4Xtra(TMP4Tag* parent) : Parent(parent) {}

    std::u16string Name;
    std::vector<std::unique_ptr<TMP4XtraProperty>> Properties;
    TMP4Tag* Parent;
    bool AlreadyParsed = false;

    TMP4XtraProperty* AddProperty();
    // One property: its text; several: joined by ";" with multipleValues, else empty.
    std::u16string GetText(bool multipleValues) const;
    // Replaces the properties by text ones; with multipleValues one per piece split at ";".
    void SetText(const std::u16string& value, bool multipleValues);
    uint64_t GetInteger() const;
    void SetInteger(uint64_t value);
    TGUID GetGUID() const;
    void SetGUID(const TGUID& guid);
    TLocalDateTime GetDateTime() const;
    void SetDateTime(const TLocalDateTime& local);
    uint64_t GetTotalSize(bool onlyValid) const;  // of the entry as written
    int GetTotalValidCount() const;
    void Assign(const TMP4Xtra& source);
    void Clear() { Properties.clear(); }
    void ReSetAlreadyParsedState();

private:
    TMP4XtraProperty& Single(uint16_t type);
};

// The freeform item names that stand for an Xtra field, and how its value converts.
enum class TMP4XtraValueKind { Text, Rating, MultipleTexts, GUID };
struct TMP4XtraName {
    const char16_t* Field;     // "WM/Producer"
    const char16_t* Names[2];  // the freeform names (the second may be null)
    TMP4XtraValueKind Kind;
};
std::span<const TMP4XtraName> MP4XtraNames();
// The Xtra field of a freeform name (ignoring case); nullptr when none.
const TMP4XtraName* MP4XtraNameOf(const std::u16string& freeformName);
// "WM/SharedUserRating" holds 0 to 99; freeform ratings 0 to 255.
uint64_t XtraRatingToCommon(uint64_t rating);
uint64_t CommonRatingToXtra(uint64_t rating);

// The fields of an Xtra atom's body. Lengths and counts that reach past the
// body raise EMP4Corrupted.
std::vector<std::unique_ptr<TMP4Xtra>> ReadXtraFields(std::span<const uint8_t> body, TMP4Tag* parent);
// The whole Xtra atom for the fields with valid properties; empty when there is none.
std::vector<uint8_t> XtraAtomBytes(const std::vector<std::unique_ptr<TMP4Xtra>>& fields);

}  // namespace velmora
