// TFlacTag: the metadata of native FLAC and Ogg FLAC files: Vorbis comments,
// PICTURE blocks, every other block kept byte for byte, and STREAMINFO's
// audio attributes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tags/core/NativeTag.h"
#include "tags/core/PictureStructure.h"
#include "tags/core/Stream.h"
#include "tags/core/TagTypes.h"
#include "tags/vorbis/comment/MergedState.h"
#include "tags/vorbis/comment/VorbisComment.h"

namespace velmora {

namespace flacresult {
constexpr int kSuccess = 0;
constexpr int kOnlyStreamInfo = 1;     // loading: no tag
constexpr int kCannotOpen = 4;
constexpr int kWriteFailed = 6;
constexpr int kUnsupportedVersion = 7; // Ogg FLAC mapping version other than 1
constexpr int kNotFlac = 8;            // neither native nor Ogg FLAC, or its metadata is damaged
constexpr int kReadOnly = 10;
constexpr int kTooLarge = 11;          // a block would exceed the 24-bit length of FLAC metadata
constexpr int kUnexpected = 0xFFFF;
}  // namespace flacresult

enum TFlacBlockType : uint8_t {
    fbtStreamInfo = 0,
    fbtPadding = 1,
    fbtApplication = 2,
    fbtSeekTable = 3,
    fbtVorbisComment = 4,
    fbtCueSheet = 5,
    fbtPicture = 6,
    fbtInvalid = 127,
};
constexpr uint32_t kFlacMaxBlockLength = 0xFFFFFF;

// One held metadata block.
struct TMetaData {
    uint8_t MetaDataBlockHeader[4] = {};
    std::vector<uint8_t> Data;  // the body
    uint32_t BlockType = 0;
    TFlacTagCoverArtInfo CoverArtInfo;  // PICTURE blocks; its PictureData points into Data
};

enum TFlacStreamType : int32_t { fstUnknown = 0, fstNativeFlac = 1, fstOggFlac = 2 };

// What a stream begins with, after any ID3v2 tag.
enum class TStreamStart { Unread, OggPage, Other };

class TFlacTag : public TVorbisCommentList, public TNativeTag {
public:
    static constexpr TTagType kTagType = ttFlac;
    static constexpr const char16_t* kDefaultVendor = u"reference libFLAC 1.1.0 20030126";

    struct TDefaults {
        uint32_t PaddingSizeToWrite = 4092;
        bool PreserveFileDateTime = false;
    };
    static TDefaults& Defaults();

    TFlacTag();

    std::string FileName;
    bool Loaded = false;
    TFlacStreamType StreamType = fstUnknown;
    std::vector<std::unique_ptr<TMetaData>> MetaBlocksCoverArts;  // PICTURE blocks
    std::vector<std::unique_ptr<TMetaData>> aMetaBlockOther;      // every other block, padding included

    // Options.
    uint32_t PaddingSizeToWrite;  // padding of a rewritten file; an in-place save leaves at most this more than there was
    bool PreserveFileDateTime;
    bool ForceReWrite = false;    // always rewrite the whole file

    // Pictures the container never saw, at the start of the picture list: a
    // save keeps them as they are.
    int HiddenCoverArtCount = 0;
    // The container as this format's merge left it.
    TMergedState Merged;
    // What the last load found where the stream begins: the Ogg reader need
    // not open a file the FLAC reader saw begin with something else.
    TStreamStart StreamStart = TStreamStart::Unread;

    void Clear();
    // The metadata is always read ahead in chunks; buffered is kept for callers.
    int LoadFromFile(const std::string& fileName, bool buffered = true);
    // The same from the file already open for reading, wherever its position.
    int LoadFromFile(const std::string& fileName, TStream& file, bool buffered = true);
    int LoadFromStream(TStream& stream, bool buffered = true);
    int SaveToFile(const std::string& fileName, bool buffered = true);
    int SaveToStream(TStream& stream, bool buffered = true);
    // Comments and pictures, with the file name.
    void Assign(const TFlacTag& source);

    // Pictures.
    int CoverArtCount() const { return static_cast<int>(MetaBlocksCoverArts.size()); }
    // Appends a PICTURE block with that body; its index.
    int AddMetaDataCoverArt(std::vector<uint8_t> body);
    bool GetCoverArt(int index, std::vector<uint8_t>& picture, TFlacTagCoverArtInfo& info) const;
    bool GetCoverArtInfoPointer(int index, TFlacTagCoverArtInfo& info) const;
    bool SetCoverArt(int index, const uint8_t* picture, size_t size, const TFlacTagCoverArtInfo& info);
    bool DeleteCoverArt(int index);
    void DeleteAllCoverArts();
    int AddMetaDataOther(const uint8_t header[4], std::vector<uint8_t> body);

    // Sizes as they would be written.
    int64_t CalculateVorbisCommentsSize() const;
    int64_t CalculateMetaBlocksSize(bool includePadding) const;
    int64_t CalculateTagSize(bool includePadding) const;

    // Audio attributes from STREAMINFO.
    bool Valid() const;
    uint32_t Channels() const { return FChannels; }
    uint32_t SampleRate() const { return FSampleRate; }
    uint32_t BitsPerSample() const { return FBitsPerSample; }
    uint64_t SampleCount() const { return FSamples; }
    double Playtime() const;
    double Ratio() const;
    uint32_t Bitrate() const { return FBitrate; }
    std::u16string ChannelMode() const;
    int64_t FileSize() const { return FFileSize; }
    int64_t AudioOffset() const { return FAudioOffset; }  // -1 when the metadata did not end properly
    bool Exists() const { return FExists; }

private:
    friend struct TFlacReading;
    int Save(const std::string& fileName, TStream* stream);
    void ReadStreamInfo(const uint8_t* body);

    uint32_t FChannels = 0;
    uint32_t FSampleRate = 0;
    uint32_t FBitsPerSample = 0;
    uint64_t FSamples = 0;
    uint32_t FBitrate = 0;
    int64_t FFileSize = 0;
    int64_t FAudioOffset = -1;
    int64_t FTagSize = 0;
    int64_t FPadding = 0;
    bool FExists = false;
};

// Removes every comment and picture; the other blocks stay.
int FlacRemoveFromFile(const std::string& fileName, uint32_t paddingSizeToWrite, bool preserveFileDateTime);

}  // namespace velmora
