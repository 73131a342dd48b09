// TMP4Tag: the iTunes-style item list ("ilst" in moov/udta/meta) and the
// Windows "Xtra" atom of an MP4 file, with the file's media attributes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tags/core/NativeTag.h"
#include "tags/core/Stream.h"
#include "tags/core/TagTypes.h"
#include "tags/core/Text.h"
#include "tags/mp4/MP4Items.h"
#include "tags/mp4/MP4MediaAttributes.h"
#include "tags/mp4/MP4Xtra.h"

namespace velmora {

// The format's own result codes; the container translates them (kMP4Results).
namespace mp4result {
constexpr int kSuccess = 0;
constexpr int kNoTag = 1;              // no "moov", or no "ilst" in it
constexpr int kCannotOpen = 4;         // the file cannot be opened, or writing it failed
constexpr int kCorrupted = 5;          // an atom does not fit its place; nothing was written
constexpr int kTooLarge = 7;           // an item of 4 GiB or more
constexpr int kUnsupportedLayout = 8;  // fragments whose offsets cannot be corrected
constexpr int kNotMP4 = 9;             // the stream does not start with "ftyp"
constexpr int kStcoNotCorrectable = 11;
constexpr int kCo64NotCorrectable = 12;
}  // namespace mp4result

enum TMP4XtraUsageConversion : int32_t {
    mp4eucNone = 0,
    mp4eucParse = 1,
    mp4eucWrite = 2,
    mp4eucParseAndWrite = 3,
    mp4eucWriteJustXtra = 4,
};
enum TMP4XtraPriority : int32_t { mp4epXtraHasPriority = 0, mp4epCommonHasPriority = 1 };
enum TMP4MergeMode : int32_t { mp4mmReplace = 0, mp4mmKeepOriginal = 1 };

// An item code, given as its four bytes or as a text whose first four
// characters' low bytes are the code ("\xA9nam", u"----").
struct TMP4Code {
    TFourCC Value;
    TMP4Code(TFourCC value) : Value(value) {}
    TMP4Code(const char* text) : Value(FourCC(std::string(text))) {}
    TMP4Code(const std::string& text) : Value(FourCC(text)) {}
    TMP4Code(const std::u16string& text) : Value(FourCC(text)) {}
};

// Where an atom on the tag path was found: header position and size.
struct TMP4AtomPlace {
    int64_t Position = -1;
    int64_t Size = 0;
};

class TMP4Tag : public TNativeTag {
public:
    static constexpr TTagType kTagType = ttMP4;

    struct TDefaults {
        uint32_t PaddingToWrite = 4096;
        bool ParseXtra = true;
        TMP4XtraUsageConversion XtraUsageConversion = mp4eucParseAndWrite;
        TMP4XtraPriority XtraPriority = mp4epXtraHasPriority;
        bool ParseCoverArts = true;
        bool ParseMediaAttributes = true;
        bool PreserveFileDateTime = false;
    };
    static TDefaults& Defaults();

    TMP4Tag();
    ~TMP4Tag() override;
    TMP4Tag(const TMP4Tag&) = delete;
    TMP4Tag& operator=(const TMP4Tag&) = delete;

    std::string FileName;
    std::vector<std::unique_ptr<TMP4Atom>> Atoms;  // the items of "ilst", in file order
    std::vector<std::unique_ptr<TMP4Xtra>> Xtras;
    uint8_t Version = 0;  // of the "meta" atom
    uint32_t Flags = 0;   // of the "meta" atom, 24 bits

    // Options; defaults from TMP4Tag::Defaults().
    uint32_t PaddingToWrite;  // "free" bytes written when the file is rewritten; 1 to 7 write 8
    bool ParseXtra;
    TMP4XtraUsageConversion XtraUsageConversion;
    TMP4XtraPriority XtraPriority;
    bool ParseCoverArts;  // false: "covr" values are not read, and such a tag is not saved
    bool ParseMediaAttributes;
    bool PreserveFileDateTime;

    bool Valid() const { return FValid; }
    bool Loaded() const { return FLoaded; }
    int64_t FileSize() const { return FFileSize; }
    int64_t mdatAtomPosition() const { return FAtommdat.Position; }
    int64_t mdatAtomSize() const { return FAtommdat.Size; }
    const TMP4MediaAttributes& Media() const { return FMedia; }
    double Playtime() const { return FMedia.Playtime; }
    uint16_t AudioChannelCount() const { return FMedia.AudioChannelCount; }
    uint32_t AudioResolution() const { return FMedia.AudioResolution; }
    uint32_t AudioSampleRate() const { return FMedia.AudioSampleRate; }
    uint32_t BitRate() const { return FMedia.BitRate; }
    uint32_t VideoWidth() const { return FMedia.VideoWidth; }
    uint32_t VideoHeight() const { return FMedia.VideoHeight; }
    TMP4AudioFormat AudioFormat() const { return FMedia.AudioFormat; }
    TMP4AtomPlace Atommoov() const { return FAtommoov; }
    TMP4AtomPlace Atomudta() const { return FAtomudta; }
    TMP4AtomPlace Atommeta() const { return FAtommeta; }
    TMP4AtomPlace Atomilst() const { return FAtomilst; }

    void Clear();
    // Copies file name, state, version, flags, padding, items and Xtra fields.
    void Assign(const TMP4Tag& source);

    int LoadFromFile(const std::string& fileName);
    // The same from the file already open for reading, wherever its position.
    int LoadFromFile(const std::string& fileName, TStream& file);
    int LoadFromStream(TStream& stream, bool buffered = true);
    // In place when the new "moov" fits the old one and the "free" atoms
    // beside it (with keepPadding), else by rewriting everything from the old
    // "moov" on through a temporary file, chunk offsets corrected.
    int SaveToFile(const std::string& fileName, bool keepPadding = true);
    int SaveToStream(TStream& stream, bool buffered, bool keepPadding, const std::string& fileName = "");
    // Size of the "ilst" atom to write; 0 without items.
    uint64_t CalculateSize() const;
    // The "ilst" atom (an empty one without items) and the "Xtra" atom (none without fields).
    std::vector<uint8_t> IlstAtomBytes() const;
    std::vector<uint8_t> XtraBytes() const { return XtraAtomBytes(Xtras); }

    // Items.
    TMP4Atom* AddAtom(TMP4Code code);
    TMP4Atom* FindAtom(TMP4Code code) const;
    bool DeleteAtomAt(int index);
    bool DeleteAtom(TMP4Code code);  // the first with the code
    int DeleteAllAtoms(TMP4Code code);
    int Count() const { return static_cast<int>(Atoms.size()); }
    int CoverArtCount() const;  // data atoms of the first "covr"
    void ReSetAlreadyParsedState();

    std::u16string GetText(TMP4Code code) const;
    bool GetInteger(TMP4Code code, uint64_t& value) const;
    uint8_t GetInteger8(TMP4Code code) const;
    uint16_t GetInteger16(TMP4Code code) const;
    uint32_t GetInteger32(TMP4Code code) const;
    uint64_t GetInteger48(TMP4Code code) const;
    uint64_t GetInteger64(TMP4Code code) const;
    bool GetBool(TMP4Code code) const;
    bool GetList(TMP4Code code, TStringList& list) const;

    // The first item with the code, or a new one; an empty text deletes it instead.
    void SetText(TMP4Code code, const std::u16string& text);
    void SetInteger8(TMP4Code code, uint8_t value);
    void SetInteger16(TMP4Code code, uint16_t value);
    void SetInteger32(TMP4Code code, uint32_t value);
    void SetInteger48(TMP4Code code, uint64_t value);
    void SetInteger64(TMP4Code code, uint64_t value);
    void SetBool(TMP4Code code, bool value);
    void SetList(TMP4Code code, const TStringList& list);

    bool GetMultipleValuesMultipleAtoms(TMP4Code code, TStringList& list) const;
    void SetMultipleValuesMultipleAtoms(TMP4Code code, const TStringList& list);
    void SetMultipleValuesCommaSeparated(TMP4Code code, const TStringList& list);

    // Freeform items ("----" with a mean and a name), names and means compared ignoring case.
    TMP4Atom* FindAtomCommon(TMP4Code code, const std::u16string& itemName, const std::u16string& itemMean) const;
    bool DeleteAtomCommon(TMP4Code code, const std::u16string& itemName, const std::u16string& itemMean);
    // The freeform item, or the Xtra field of that name as XtraUsageConversion
    // and XtraPriority say.
    std::u16string GetCommon(const std::u16string& itemName, const std::u16string& itemMean) const;
    bool SetCommon(const std::u16string& itemName, const std::u16string& itemMean, const std::u16string& value);
    // Writes the Xtra field that stands for a freeform name ("Producer" for
    // "WM/Producer"), converting ratings and GUIDs; false when the name has
    // no field or the value does not convert.
    bool SetCommonXtra(const std::u16string& itemName, const std::u16string& value);

    // "trkn" (00 00, track, total, 00 00) and "disk" (00 00, disc, total).
    uint16_t GetTrack() const;
    uint16_t GetTotalTracks() const;
    void SetTrack(uint16_t track, uint16_t totalTracks);  // both 0 delete "trkn"
    uint16_t GetDisc() const;
    uint16_t GetTotalDiscs() const;
    void SetDisc(uint16_t disc, uint16_t totalDiscs);
    // "gnre" (an ID3v1 genre number + 1) or "©gen" text.
    std::u16string GetGenre() const;
    void SetGenre(const std::u16string& genre);
    // "stik": the media kind.
    std::u16string GetMediaType() const;
    void SetMediaType(const std::u16string& media);
    // "sfID": the store country.
    std::u16string GetPurchaseCountry() const;
    void SetPurchaseCountry(const std::u16string& country);

    // Xtra fields, names compared ignoring case.
    TMP4Xtra* AddXtra(const std::u16string& fieldName);
    TMP4Xtra* FindAtomXtra(const std::u16string& fieldName) const;
    int FindAtomXtraIndex(const std::u16string& fieldName) const;
    int XtraCount(const std::u16string& fieldName, bool onlyValid) const;  // properties of the field
    bool DeleteXtra(const std::u16string& fieldName);
    bool DeleteXtra(int index);
    void ClearXtras() { Xtras.clear(); }
    std::u16string GetTextXtra(const std::u16string& fieldName, bool multipleValues) const;
    void SetTextXtra(const std::u16string& fieldName, const std::u16string& value, bool multipleValues);
    uint64_t GetIntegerXtra(const std::u16string& fieldName) const;
    void SetIntegerXtra(const std::u16string& fieldName, uint64_t value);
    TGUID GetGUIDXtra(const std::u16string& fieldName) const;
    void SetGUIDXtra(const std::u16string& fieldName, const TGUID& guid);
    TLocalDateTime GetFileTimeXtra(const std::u16string& fieldName) const;
    void SetFileTimeXtra(const std::u16string& fieldName, const TLocalDateTime& value);  // zero deletes

    // Copies the other tag's items and Xtra fields into this one.
    void MergeTags(const TMP4Tag& other, TMP4MergeMode mode);

    // True when "covr" values were left unread (ParseCoverArts off).
    bool PicturesSkipped() const { return FPicturesSkipped; }
    // True when the file's Xtra atom could not be read: the save keeps it as
    // it is unless fields were added.
    bool XtraDamaged() const { return FXtraDamaged; }

private:
    TMP4Atom& FindOrAddAtom(TFourCC code);
    TMP4Xtra& FindOrAddXtra(const std::u16string& fieldName);

    bool FValid = false;
    bool FLoaded = false;
    bool FPicturesSkipped = false;
    bool FXtraDamaged = false;
    int64_t FFileSize = 0;
    TMP4AtomPlace FAtommdat;
    TMP4AtomPlace FAtommoov, FAtomudta, FAtommeta, FAtomilst;
    TMP4MediaAttributes FMedia;
};

// Strips the items (keeping, when asked, the gapless playback information
// "iTunSMPB" and the encoder tool "©too") and the Xtra fields from a file.
int MP4RemoveFromFile(const std::string& fileName, bool keepPadding, bool keepGaplessInfo,
                      bool preserveFileDateTime, uint32_t paddingToWrite, bool keepEncoderTool);

}  // namespace velmora
