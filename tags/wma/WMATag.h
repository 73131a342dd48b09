// The attributes of a Windows Media (ASF) file (".wma", ".wmv", ".asf") as a
// flat list of named, typed values, with the header's read-only properties
// (duration, bit rate, flags) and the pictures ("WM/Picture"). The file-level
// attributes of language 0 are the list; attributes of other streams and
// languages are kept aside and written back as they were.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tags/core/NativeTag.h"
#include "tags/core/Stream.h"
#include "tags/core/TagTypes.h"
#include "tags/core/Text.h"
#include "tags/wma/AsfAttribute.h"

namespace velmora {

// Native result codes of the WMA object.
namespace wmaresult {
constexpr int kSuccess = 0;
constexpr int kFileMissing = 1;
constexpr int kCannotOpen = 3;        // the file cannot be opened (to read, or to write)
constexpr int kNotAsf = 4;            // no ASF header object, or one that runs past the file
constexpr int kDamagedAttributes = 5;  // an attribute object is damaged; nothing is written
constexpr int kReadOnly = 6;
constexpr int kUnexpected = 0xFFFF;   // also a write that failed
}  // namespace wmaresult

class TWMATag;

class TWMATagFrame {
public:
    explicit TWMATagFrame(TWMATag* parent) : Parent(parent) {}

    std::u16string Name;
    TWMTAttrDataType Format = WMT_TYPE_UNKNOWN;
    std::vector<uint8_t> Stream;  // the value
    TWMATag* Parent;
    // Where the attribute was read from; the writer keeps it there when it may.
    TAsfPlace Place = TAsfPlace::None;
    int FileOrder = -1;
    // The same value stored a second time in the extended content description
    // (as ffmpeg does for the content description's fields): written there too.
    int MirrorOrder = -1;
    std::u16string MirrorName;  // its name there, in the letter case found
    std::vector<uint8_t> MirrorBytes;
    // The value as read and its bytes in the file: an attribute whose value is
    // unchanged is written back byte for byte.
    std::vector<uint8_t> LoadedValue;
    std::vector<uint8_t> FileBytes;
    // A property of the header (duration, bit rate, flags): offered to the
    // caller, never written.
    bool HeaderProperty = false;

    int Index() const;
    std::u16string GetText() const;
    void SetText(const std::u16string& text);
    uint64_t GetInteger() const;
    bool SetInteger(uint64_t value, TWMTAttrDataType format);
    bool GetList(TStringList& list) const;
    void SetList(const TStringList& list);
    bool GetAsGUID(uint8_t value[16]) const;
    void SetAsGUID(const uint8_t value[16]);
    bool IsCoverArt() const;
    void Clear();
    bool Delete();
    void Assign(const TWMATagFrame& source);
};

class TWMATag : public TNativeTag {
public:
    static constexpr TTagType kTagType = ttWMA;

    struct TDefaults {
        bool NormalizeRatingTo255 = false;
        bool PreserveFileDateTime = false;
    };
    static TDefaults& Defaults();

    TWMATag();

    std::string FileName;
    bool Loaded = false;
    // The container saw the header object's GUID at the start of the file
    // it is loading (set before any format loads; cleared by a load).
    bool HeaderAtStart = false;
    std::vector<std::unique_ptr<TWMATagFrame>> Frames;
    bool NormalizeRatingTo255;
    bool PreserveFileDateTime;
    int64_t FileSize = 0;  // at load
    std::u16string CodecInfo;
    std::u16string CodecDescription;
    // The audio stream's format, when the file has one (0 otherwise).
    uint32_t Channels = 0;
    uint32_t SamplesPerSec = 0;
    uint32_t BitsPerSample = 0;
    // Attributes of other streams and languages, kept as they were read.
    std::vector<TAsfAttribute> OtherAttributes;

    int LoadFromFile(const std::string& fileName);
    // The same from the file already open for reading, wherever its position.
    int LoadFromFile(const std::string& fileName, TStream& file);
    int SaveToFile(const std::string& fileName);

    int Count() const { return static_cast<int>(Frames.size()); }
    TWMATagFrame* AddFrame(const std::u16string& name);
    int FrameExists(const std::u16string& name) const;
    std::u16string GetText(const std::u16string& name) const;
    void SetText(const std::u16string& name, const std::u16string& text);
    uint64_t GetInteger(const std::u16string& name) const;
    bool SetInteger(const std::u16string& name, uint64_t value, TWMTAttrDataType format);
    bool GetList(const std::u16string& name, TStringList& list) const;
    void SetList(const std::u16string& name, const TStringList& list);
    bool DeleteFrame(int index);
    bool DeleteFrameByName(const std::u16string& name);
    void DeleteAllFrames();
    void Clear();

    // Pictures: the frames named "WM/Picture".
    int CoverArtCount() const;
    int GetFrameIndexOfCoverArtIndex(int coverArtIndex) const;
    bool GetCoverArtFromFrame(int index, TStream& pictureStream, std::u16string& mimeType, uint8_t& pictureType,
                              std::u16string& description) const;
    bool GetCoverArtInfo(int index, std::u16string& mimeType, uint8_t& pictureType, std::u16string& description,
                         uint32_t& coverArtSize) const;
    int AddCoverArtFrame(TStream& pictureStream, const std::u16string& mimeType, uint8_t pictureType,
                         const std::u16string& description);
    bool SetCoverArtFrame(int index, TStream& pictureStream, const std::u16string& mimeType, uint8_t pictureType,
                          const std::u16string& description);
    bool ValidatePictureFrame(int index);
    void DeleteAllCoverArts();

    bool Assign(const TWMATag& source);
    int64_t CalculateTagSize() const;

    // Header properties, from the frames of those names.
    uint64_t Duration() const;  // milliseconds
    uint32_t BitRate() const;   // kbit/s, rounded
    uint64_t FileSizeProperty() const { return GetInteger(u"FileSize"); }
    uint64_t NumberOfFrames() const { return GetInteger(u"NumberOfFrames"); }
    bool Seekable() const { return GetInteger(u"Seekable") != 0; }
    bool Broadcast() const { return GetInteger(u"Broadcast") != 0; }
    bool IsProtected() const { return GetInteger(u"Is_Protected") != 0; }
    bool HasAudio() const { return GetInteger(u"HasAudio") != 0; }
    bool HasVideo() const { return GetInteger(u"HasVideo") != 0; }
    bool HasImage() const { return GetInteger(u"HasImage") != 0; }
    bool HasScript() const { return GetInteger(u"HasScript") != 0; }
    bool HasAttachedImages() const { return GetInteger(u"HasAttachedImages") != 0; }
    bool HasArbitraryDataStream() const { return GetInteger(u"HasArbitraryDataStream") != 0; }
    bool HasFileTransferStream() const { return GetInteger(u"HasFileTransferStream") != 0; }

private:
    TWMATagFrame* FindFrame(const std::u16string& name) const;
};

// Loads the file, clears the tag and saves it back: the file-level attributes
// of language 0 are gone.
int WMARemoveFromFile(const std::string& fileName, bool preserveFileDateTime);

}  // namespace velmora
