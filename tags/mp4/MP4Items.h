// The item atoms of "ilst": one atom per field, named by its code, holding
// "data" atoms and, for freeform items ("----"), a "mean" and a "name".
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tags/core/Text.h"
#include "tags/mp4/MP4Atoms.h"

namespace velmora {

class TMP4Atom;
class TMP4Tag;

// Data types of the "data" atom's type indicator.
namespace mp4type {
constexpr uint32_t kImplicit = 0;  // track and disc pairs, numbered genres
constexpr uint32_t kUtf8 = 1;
constexpr uint32_t kUtf16 = 2;     // big-endian; read as text, never written
constexpr uint32_t kGIF = 12;
constexpr uint32_t kJPEG = 13;
constexpr uint32_t kPNG = 14;
constexpr uint32_t kInteger = 21;  // big-endian signed
constexpr uint32_t kBMP = 27;
}  // namespace mp4type

// The texts joined with a separator between them.
std::u16string JoinTexts(const TStringList& texts, const std::u16string& separator);

// One "data" atom: type indicator, locale and value.
class TMP4AtomData {
public:
    explicit TMP4AtomData(TMP4Atom* parent) : Parent(parent) {}

    std::vector<uint8_t> Data;  // the value bytes
    uint32_t DataType = mp4type::kImplicit;
    uint32_t Reserved = 0;      // the locale, kept as read
    TMP4Atom* Parent;
    bool AlreadyParsed = false;

    int Index() const;

    // Text of a text atom (UTF-8, or UTF-16 as some writers store it); empty otherwise.
    std::u16string GetText() const;
    bool IsText() const { return DataType == mp4type::kUtf8 || DataType == mp4type::kUtf16; }
    bool IsInteger() const { return DataType == mp4type::kImplicit || DataType == mp4type::kInteger; }
    // The first 1, 2, 4, 6 or 8 bytes as a big-endian number; bytes missing
    // at the end read as 0. 0 unless the atom holds an integer.
    uint8_t GetInteger8() const;
    uint16_t GetInteger16() const;
    uint32_t GetInteger32() const;
    uint64_t GetInteger48() const;
    uint64_t GetInteger64() const;
    // The value as a number by its size (1, 2, 4, 6 or 8 bytes); false for
    // another size or a non-integer type.
    bool GetInteger(uint64_t& value) const;
    bool GetBool() const { return GetInteger8() != 0; }
    const std::vector<uint8_t>& GetBytes() const { return Data; }
    // Lines ended by CR LF taken in pairs as "name=value" entries.
    bool GetList(TStringList& list) const;

    void SetText(const std::u16string& text);
    void SetList(const TStringList& list);
    void SetInteger8(uint8_t value);
    void SetInteger16(uint16_t value);
    void SetInteger32(uint32_t value);
    void SetInteger48(uint64_t value);
    void SetInteger64(uint64_t value);
    void SetBool(bool value) { SetInteger8(value ? 1 : 0); }

    void Clear();
    bool Delete();  // removes and destroys this atom
    void Assign(const TMP4AtomData& source);
    uint64_t AtomSize() const { return 16 + Data.size(); }
    void Write(std::vector<uint8_t>& out) const;

private:
    void SetNumber(uint64_t value, int bytes);
};

// A "mean" or "name" atom: 4 bytes of version and flags, then UTF-8 text.
class TMP4AtomTextBody {
public:
    explicit TMP4AtomTextBody(TMP4Atom* parent) : Parent(parent) {}

    std::vector<uint8_t> Data;  // the whole body
    TMP4Atom* Parent;
    bool AlreadyParsed = false;

    std::u16string GetText() const;
    void SetText(const std::u16string& text);  // an empty text empties the body
    void Clear() { Data.clear(); }
    void Assign(const TMP4AtomTextBody& source) { Data = source.Data; }
    void Write(std::vector<uint8_t>& out, TFourCC type) const;  // nothing when empty
};
using TMP4Atommean = TMP4AtomTextBody;
using TMP4Atomname = TMP4AtomTextBody;

// One item of "ilst".
class TMP4Atom {
public:
    explicit TMP4Atom(TMP4Tag* parent, TFourCC id = 0) : ID(id), Parent(parent) {}
    TMP4Atom(const TMP4Atom&) = delete;
    TMP4Atom& operator=(const TMP4Atom&) = delete;

    TFourCC ID;
    uint32_t Size = 0;  // as read
    TMP4Atommean mean{this};
    TMP4Atomname name{this};
    std::vector<std::unique_ptr<TMP4AtomData>> Datas;
    uint32_t Flags = 0;
    TMP4Tag* Parent;
    bool AlreadyParsed = false;

    TMP4AtomData* AddData();
    int Count() const { return static_cast<int>(Datas.size()); }
    bool DeleteData(int index);
    void Deletemean() { mean.Clear(); }
    void Deletename() { name.Clear(); }
    void Clear();
    bool Delete();  // removes and destroys this item
    void Assign(const TMP4Atom& source);
    void ReSetAlreadyParsedState();

    // On the first data atom; empty, 0 or false when there is none.
    // GetText: the text, or an integer in decimal.
    std::u16string GetText() const;
    bool GetInteger(uint64_t& value) const;
    uint8_t GetInteger8() const;
    uint16_t GetInteger16() const;
    uint32_t GetInteger32() const;
    uint64_t GetInteger48() const;
    uint64_t GetInteger64() const;
    bool GetBool() const;
    bool GetList(TStringList& list) const;
    // The texts of every data atom that holds text or an integer, in order.
    TStringList GetTexts() const;

    // Into the first data atom, which is added when there is none.
    void SetText(const std::u16string& text);
    void SetInteger8(uint8_t value);
    void SetInteger16(uint16_t value);
    void SetInteger32(uint32_t value);
    void SetInteger48(uint64_t value);
    void SetInteger64(uint64_t value);
    void SetBool(bool value);
    void SetList(const TStringList& list);
    // One text data atom per value, reusing the atoms there (and their locale).
    void SetTexts(const TStringList& values);

    // Freeform items: the name and mean texts, and the value.
    void GetCommonText(std::u16string& itemName, std::u16string& itemMean, std::u16string& value) const;
    void SetCommonText(const std::u16string& itemName, const std::u16string& itemMean, const std::u16string& value);

    uint64_t CalculateAtomSize() const;
    // Items are written with 32-bit sizes; one that needs more raises.
    void Write(std::vector<uint8_t>& out) const;
    // Reads the item atom of `header` from the bytes that hold it (`base` is
    // the file position of bytes[0]); children that overrun it raise
    // EMP4Corrupted. With `values` false the data values are not kept.
    void Read(std::span<const uint8_t> bytes, int64_t base, const TMP4AtomHeader& header, bool values);

private:
    TMP4AtomData& FirstData();
};

}  // namespace velmora
