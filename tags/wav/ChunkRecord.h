// The fixed-layout records of the "bext" and "cart" chunks: a fixed part whose
// fields are described by a table (name, offset, size, kind), followed by free
// text (the coding history, the tag text). The fields are read and written by
// name; the container's items carry them as "BEXT <field>" and "CART <field>".
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velmora {

enum class TRecordFieldKind {
    Text,       // fixed-size text, zero-filled
    Unsigned,   // little-endian unsigned integer of 2, 4 or 8 bytes, as decimal
    UMID,       // bytes as two-digit hexadecimal separated by blanks
    PostTimer,  // 4 usage characters and a 32-bit value: "usage value"
    Tail,       // the text after the fixed part
};

struct TRecordField {
    const char* Name;
    size_t Offset;
    size_t Size;
    TRecordFieldKind Kind;
};

class TChunkRecord {
public:
    TChunkRecord(const char* prefix, size_t fixedSize, std::span<const TRecordField> fields);
    virtual ~TChunkRecord() = default;

    bool Loaded = false;

    // The fixed part and the bytes after it, as stored.
    const std::vector<uint8_t>& Fixed() const { return FFixed; }
    const std::vector<uint8_t>& Tail() const { return FTail; }
    void SetTail(std::vector<uint8_t> bytes) { FTail = std::move(bytes); }
    // Fills the record from a chunk's data (a short chunk leaves the rest zero).
    void LoadFromChunkData(const uint8_t* data, size_t size);
    // The chunk data as written: the fixed part, the tail and a zero byte after
    // a tail that does not end in one, made even.
    std::vector<uint8_t> ChunkData() const;

    // Fixed part all zero and no tail: nothing worth a chunk.
    bool IsEmpty() const;
    void Clear();
    void Assign(const TChunkRecord& source);

    std::span<const TRecordField> Fields() const { return FFields; }
    const char* Prefix() const { return FPrefix; }
    // The field of that item name ("BEXT Description"; letters a to z in any
    // case), or null.
    const TRecordField* FieldOfItem(const std::u16string& itemName) const;
    std::u16string ItemName(const TRecordField& field) const;
    const TRecordField* Field(const char* name) const;

    // A field in the text form of the container's items.
    virtual std::u16string GetValue(const TRecordField& field) const;
    void SetValue(const TRecordField& field, const std::u16string& text);
    // Text fields to empty, numbers to 0, a post timer to unused.
    void ResetField(const TRecordField& field);

    std::u16string GetText(const char* name) const;
    void SetText(const char* name, const std::u16string& text);
    uint64_t GetNumber(const char* name) const;
    void SetNumber(const char* name, uint64_t value);

protected:
    uint64_t ReadNumber(const TRecordField& field) const;
    void WriteNumber(const TRecordField& field, uint64_t value);

private:
    const char* FPrefix;
    std::span<const TRecordField> FFields;
    std::vector<uint8_t> FFixed;
    std::vector<uint8_t> FTail;
};

// The broadcast extension ("bext"): 602 bytes, then the coding history.
class TBEXT : public TChunkRecord {
public:
    static constexpr size_t kFixedSize = 602;
    TBEXT();

    std::u16string GetValue(const TRecordField& field) const override;
    // Hexadecimal bytes, blanks and an "0x" in front allowed; up to 64 bytes.
    void SetUMID(const std::u16string& text);
    std::u16string GetUMID() const;
};

// One post timer of the cart chunk.
struct TCARTTimer {
    std::string Usage;  // up to 4 characters, such as "SEG1"
    uint32_t Value = 0;
};

// The cart chunk ("cart"): 2048 bytes, then the tag text.
class TCART : public TChunkRecord {
public:
    static constexpr size_t kFixedSize = 2048;
    static constexpr int kPostTimers = 8;
    TCART();

    // Indexes 0 to 7; false outside.
    bool GetPostTimer(int index, TCARTTimer& timer) const;
    bool SetPostTimer(int index, const TCARTTimer& timer);
    bool ClearPostTimer(int index);

private:
    const TRecordField* PostTimerField(int index) const;
};

// Decimal text to a field value: digits, or a minus sign and digits taken as
// two's complement; anything else is 0. Kept to the field's width by the caller.
uint64_t ParseRecordNumber(const std::u16string& text);

}  // namespace velmora
