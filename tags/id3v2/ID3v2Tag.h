// The ID3v2 tag object: finding a tag at the start of a stream or inside a
// WAVE, RF64, AIFF/AIFC, DSF or DFF container, its header and extended
// header, filling the frame list, and writing the tag back (in place when it
// fits the old space, else by rewriting the file) or removing it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tags/core/NativeTag.h"
#include "tags/core/Stream.h"
#include "tags/core/TagTypes.h"
#include "tags/id3v2/Frames.h"
#include "tags/id3v2/TextEncoding.h"
#include "tags/id3v2/attributes/StreamAttributes.h"

namespace velmora {

struct TID3v2TagImage;

// A tag at the start of a plain file whose size its load believed, as read:
// its header, and its body up to the end of the padding. Empty when not kept.
struct TID3v2BytesAsRead {
    std::array<uint8_t, 10> Header{};
    std::vector<uint8_t> Body;

    bool Empty() const { return Body.empty(); }
    size_t Size() const { return Body.empty() ? 0 : Header.size() + Body.size(); }
    void Clear() { Body.clear(); }
};

// Native result codes of the ID3v2 object.
namespace id3v2result {
constexpr int kSuccess = 0;
constexpr int kNoTag = 1;               // load: no tag found, or a null memory address
constexpr int kNothingToSave = 2;       // save: no frames; remove: no tag
constexpr int kCannotOpen = 4;          // the file does not exist or cannot be opened
constexpr int kContainerError = 5;      // an error while writing into a WAV, RF64, AIFF, DSF or DFF container
constexpr int kWriteError = 6;          // an error while writing the tag or replacing the file; a tag too large
constexpr int kInconsistent = 7;        // the container's structure is not consistent; nothing was written
constexpr int kUnsupportedVersion = 8;  // load: major version below 2 or above 4; save: not 3 or 4
constexpr int kRF64NotWave = 9;         // an RF64 file without the "WAVE" form type
constexpr int kTooLarge = 10;           // the RIFF or AIFF container would exceed its 32-bit size
constexpr int kCannotOpenExclusive = 11;
constexpr int kReadOnly = 12;
constexpr int kUnexpected = 0xFFFF;
}  // namespace id3v2result

enum TID3v2SaveVersion : int32_t { sfid3v2NoChange, sfid3v23, sfid3v24 };

// The largest tag body a syncsafe size can state.
constexpr uint32_t kMaxID3v2TagBodySize = 0x0FFFFFFF;
// Header (and footer) length.
constexpr int64_t kID3v2HeaderSize = 10;

// The version 2.3 extended header as read.
class TID3v2ExtendedHeader3 {
public:
    uint32_t Size = 0;  // bytes after the size field
    std::array<uint8_t, 4> CodedSize{};
    TMemoryStream Data;  // the bytes after the flags (padding size and CRC)
    uint16_t Flags = 0;
    bool CRCPresent = false;

    void Clear();
};

enum TID3v2ExtendedHeader4TagSizeRestriction : int32_t {
    NoMoreThan128FramesAnd1MBTotalTagSize,
    NoMoreThan64FramesAnd128KBTotalTagSize,
    NoMoreThan32FramesAnd40KBTotalTagSize,
    NoMoreThan32FramesAnd4KBTotalTagSize,
};
enum TID3v2ExtendedHeader4TextEncodingRestriction : int32_t {
    NoTextEncodingRestrictions,
    OnlyEncodedWithISO88591OrUTF8,
};
enum TID3v2ExtendedHeader4TextFieldsSizeRestriction : int32_t {
    NoTextFieldsSizeRestrictions,
    NoStringIsLongerThan1024Characters,
    NoStringIsLongerThan128Characters,
    NoStringIsLongerThan30Characters,
};
enum TID3v2ExtendedHeader4ImageEncodingRestriction : int32_t {
    NoImageEncodingRestrictions,
    ImagesAreEncodedOnlyWithPNGOrJPEG,
};
enum TID3v2ExtendedHeader4ImageSizeRestriction : int32_t {
    NoImageSizeRestrictions,
    AllImagesAre256x256PixelsOrSmaller,
    AllImagesAre64x64PixelsOrSmaller,
    AllImagesAreExactly64x64PixelsUnlessRequiredOtherwise,
};

// The version 2.4 extended header as read. The restrictions are informative:
// nothing acts on them.
class TID3v2ExtendedHeader4 {
public:
    uint32_t Size = 0;  // the whole extended header
    std::array<uint8_t, 4> CodedSize{};
    uint8_t FlagBytes = 0;
    uint8_t Flags = 0;
    uint32_t ExtendedFlagsDataSize = 0;     // the data lengths of the set flags added up
    std::vector<uint8_t> ExtendedFlagsData;  // the raw bytes after the flags
    bool TagIsAnUpdate = false;
    bool CRCPresent = false;
    bool TagRestrictions = false;
    uint8_t TagRestrictionsData = 0;  // the restrictions byte as stored
    TID3v2ExtendedHeader4TagSizeRestriction TagSizeRestriction = NoMoreThan128FramesAnd1MBTotalTagSize;
    TID3v2ExtendedHeader4TextEncodingRestriction TextEncodingRestrictions = NoTextEncodingRestrictions;
    TID3v2ExtendedHeader4TextFieldsSizeRestriction TextFieldsSizeRestriction = NoTextFieldsSizeRestrictions;
    TID3v2ExtendedHeader4ImageEncodingRestriction ImageEncodingRestriction = NoImageEncodingRestrictions;
    TID3v2ExtendedHeader4ImageSizeRestriction ImageSizeRestriction = NoImageSizeRestrictions;

    void Clear();
};

class TID3v2Tag : public TID3v2Frames, public TNativeTag {
public:
    static constexpr TTagType kTagType = ttID3v2;

    TID3v2Tag();
    ~TID3v2Tag() override;

    // Options; defaults come from TID3v2Tag::Defaults(). ParseCoverArts is the
    // frame list's own (false: picture frames are loaded without their data).
    bool ParseAudioAttributes;
    bool AutoRemoveUnsynchronisation;
    uint32_t BeginningSearchLength;  // leading bytes searched for a tag not at offset 0
    uint32_t MPEGSearchLength;       // byte positions searched for the first MPEG frame
    bool UseTLENForPlaytime;
    bool TrimText;
    TID3v2TextEncoding APICTextEncodingToWrite;
    bool PreserveFileDateTime;
    TID3v2SaveVersion WriteVersion;

    struct TDefaults {
        bool ParseAudioAttributes = true;
        bool ParseCoverArts = true;
        bool AutoRemoveUnsynchronisation = true;
        uint32_t BeginningSearchLength = 0;
        uint32_t MPEGSearchLength = kDefaultMPEGSearchLength;
        bool UseTLENForPlaytime = false;
        bool TrimText = true;
        TID3v2TextEncoding APICTextEncodingToWrite = teUnicode;
        bool PreserveFileDateTime = false;
        TID3v2SaveVersion WriteVersion = sfid3v2NoChange;
    };
    static TDefaults& Defaults();

    // The tag as read (or as last written). MajorVersion, Unsynchronised and
    // Error() are the frame list's.
    std::string SourceFileName;
    bool Loaded = false;
    uint8_t MinorVersion = 0;
    uint8_t Flags = 0;
    bool Compressed = false;  // version 2.2 only
    bool ExtendedHeader = false;
    bool Experimental = false;
    bool FooterPresent = false;
    std::array<uint8_t, 4> CodedSize{};
    uint32_t Size = 0;  // decoded size plus the 10-byte header; a footer is not counted
    TID3v2ExtendedHeader3 ExtendedHeader3;
    TID3v2ExtendedHeader4 ExtendedHeader4;
    uint32_t PaddingSize = 0;      // padding written with the last save
    uint32_t PaddingToWrite = 4096;  // padding added when the tag must be rebuilt
    uint32_t APEv2TagSize = 0;     // an APEv2 tag at the end of the file (header included)

    // The audio stream of the host file, read while loading (see ParseAudioAttributes).
    TMPEGHeader MPEGInfo;
    TWaveFmt WAVInfo;
    TAIFFInformation AIFFInfo;
    TDSFInfo DSFInfo;
    TDFFInfo DFFInfo;

    int64_t Position() const { return FPosition; }  // stream offset of the tag header
    bool WasUnsynchronised() const { return FWasUnsynchronised; }
    TSourceFileType SourceFileType() const { return FSourceFileType; }
    int64_t FileSize() const { return FFileSize; }
    double PlayTime() const { return FPlayTime; }
    int64_t SampleCount() const { return FSampleCount; }
    uint32_t BitRate() const { return FBitRate; }
    // The attributes above as one record, for TSourceAudioAttributes.
    TID3v2StreamAttributes StreamAttributes() const;
    // The bytes of the file that the tag owns, from its header on: Size (plus
    // 10 when a footer follows) when the header can be believed, that is its
    // size is syncsafe, stays inside the file and ends where the frames end or
    // their zero padding does; else only up to the end of the last frame read
    // and the zero padding between it and an MPEG frame (the audio behind a
    // header that lies about its size is never the tag's).
    int64_t TotalSize() const;
    // Reading stopped inside the tag, so frames that were in the file may be
    // missing: a frame larger than the bytes left, a frame or an extended
    // header cut short, too many frames. Such a tag is never written back.
    bool ReadIncomplete() const { return FReadIncomplete; }
    // The header's size was believed (see TotalSize).
    bool SizeBelieved() const { return Loaded && FSizeTrusted; }
    // Writing the frames back would not give the bytes they were read from:
    // the header's size was not believed, or a frame size was read plain.
    bool ReadAsRepaired() const { return Loaded && (!FSizeTrusted || FrameSizesRepaired); }

    void Clear();
    bool Assign(const TID3v2Tag& source);

    int LoadFromFile(const std::string& fileName, bool buffered = true);
    // The same from the file opened as `file` by the caller, wherever its
    // position. Without lookForMPEGAudio a file that is no container is not
    // searched for MPEG frames (another reader knows its stream).
    int LoadFromFile(const std::string& fileName, TStream& file, bool buffered = true, bool lookForMPEGAudio = true);
    int LoadFromStream(TStream& stream, bool buffered = true);
    int LoadFromMemory(const void* memoryAddress);
    // Reads one tag at the stream's position.
    int LoadTagFromStream(TStream& stream);

    int SaveToFile(const std::string& fileName, bool buffered = true);
    // Leaves the stream at position 0.
    int SaveToStream(TStream& stream, bool buffered = true);
    // Writes header, frames and paddingSizeToWrite zero bytes at the stream's position.
    int SaveTagToStream(TStream& stream, uint32_t paddingSizeToWrite);

    uint64_t CalculateTotalFramesSize() const;
    // 10 + (10 + full frame size) per frame written + paddingSize.
    uint64_t CalculateTagSize(uint64_t paddingSize) const;
    // CRC-32 of the frames as written, without unsynchronisation; 0 on failure.
    uint32_t CalculateTagCRC32();

    bool RemoveUnsynchronisationOnAllFrames();
    bool ApplyUnsynchronisationOnAllFrames();
    // Inflates every compressed frame; a frame that fails stays compressed and
    // the others go on. False when any failed.
    bool DeCompressAllFrames();
    void ReSetAlreadyParsedState();

    // The major version a save writes: 2.2 becomes 2.3, WriteVersion may force one.
    uint8_t VersionToWrite() const;

    // The complete tag as it would be written with `padding` zero bytes after
    // the frames (after any version change of the save). Empty, with the
    // native code in `error`, when it cannot be built.
    std::vector<uint8_t> BuildTagBytes(uint64_t padding, int& error);

private:
    int64_t FPosition = 0;
    int64_t FFramesEnd = 0;  // stream offset where the last frame read ends
    // Where the bytes the tag owns end when its size is not believed: behind
    // its frames and the zero padding between them and the audio.
    int64_t FOwnedEnd = 0;
    bool FSizeTrusted = false;
    bool FReadIncomplete = false;
    bool FWasUnsynchronised = false;
    TSourceFileType FSourceFileType = sftUnknown;
    bool FLookForMPEGAudio = true;  // for the load under way only
    // A save that finds exactly these bytes in the file knows where the tag
    // ends without parsing it again. Cleared by a save.
    TID3v2BytesAsRead FBytesAsRead;
    int64_t FFileSize = 0;
    double FPlayTime = 0;
    int64_t FSampleCount = 0;
    uint32_t FBitRate = 0;

    // Sets MajorVersion to VersionToWrite().
    void PrepareVersionForSave();
    // Header and frames for the version to write; false with the native code in error.
    bool BuildImage(TID3v2TagImage& image, int& error);
    // What the last successful write put into the file.
    void NoteWritten(const TID3v2TagImage& image, uint64_t padding);
    // Whether the file's tag, read afresh, is this image: a repaired tag whose
    // frames nobody changed is then left as the file has it.
    bool FileHoldsImage(const std::string& fileName, const TID3v2TagImage& image) const;
    // The first steps shared by the file and stream saves: 0 to go on, else the result.
    int PrepareSave(TID3v2TagImage& image, bool& removeInstead);

    // Reads the frames from bodyStart up to framesLimit; notes where they end
    // and whether reading stopped early. True when what follows the frames up
    // to paddingEnd is zero padding (or nothing).
    bool LoadTagBody(TStream& stream, int64_t bodyStart, int64_t framesLimit, int64_t paddingEnd);
    bool ReadExtendedHeader(TStream& stream, int64_t tagEnd);
    void ReadAudioAttributes(TStream& stream, int64_t start);
};

// Strip the tag from a file (at its start or inside a container).
int ID3v2RemoveFromFile(const std::string& fileName, bool preserveFileDateTime);
int ID3v2RemoveFromStream(TStream& stream);

}  // namespace velmora
