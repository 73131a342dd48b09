// TOpusTag: the comment header of Ogg Vorbis, Opus and Theora files, with the
// audio attributes of the file's Vorbis or Opus stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tags/core/NativeTag.h"
#include "tags/core/PictureStructure.h"
#include "tags/core/Stream.h"
#include "tags/core/TagTypes.h"
#include "tags/vorbis/comment/MergedState.h"
#include "tags/vorbis/comment/VorbisComment.h"
#include "tags/vorbis/oggtag/OggStreams.h"

namespace velmora {

// Native result codes.
namespace oggresult {
constexpr int kSuccess = 0;
constexpr int kCannotOpen = 4;
constexpr int kWriteFailed = 6;
constexpr int kDamaged = 7;   // the comment header is cut short or inconsistent
constexpr int kNotOgg = 9;    // saving to a file that is not Ogg Vorbis, Opus or Theora
constexpr int kReadOnly = 11;
constexpr int kUnexpected = 0xFFFF;  // no Ogg stream, no stream of a known kind, any other failure
}  // namespace oggresult

// The layout of the loaded file and what its headers say.
struct TFileInfo {
    TOpusHeader OpusParameters;
    TVorbisHeader VorbisParameters;
    TOggFormat AudioFormat = ofUnknown;  // the stream the attributes come from
    uint32_t TagSerial = 0;
    int64_t FileSize = 0;
    int64_t ID3v2Size = 0;
    int64_t SPagePos = 0;   // the first comment header page
    int64_t TagEndPos = 0;  // after the last page read for the comments
    int64_t HeaderOggPageCount = 0;
    int64_t CommentPacketSize = 0;
    int64_t SampleCount = 0;
    double PlayTime = 0;
    uint32_t BitRate = 0;  // kbit/s
};

class TOpusTag : public TVorbisCommentList, public TNativeTag {
public:
    static constexpr TTagType kTagType = ttOpusVorbis;

    struct TDefaults {
        bool WritePadding = false;
        uint32_t PaddingSizeToWrite = 2048;
        bool ParsePlayTime = false;
        bool PreserveFileDateTime = false;
    };
    static TDefaults& Defaults();

    TOpusTag();

    std::string FileName;
    bool Loaded = false;
    TOggFormat Format = ofUnknown;
    TFileInfo Info;

    // Options.
    bool WritePadding;            // a rewritten file gets PaddingSizeToWrite bytes of padding
    uint32_t PaddingSizeToWrite;  // an in-place save leaves at most this more padding than there was
    bool ParsePlayTime;           // read the last page for play time, sample count and bit rate
    bool PreserveFileDateTime;

    // Pictures the container never saw, at the start of the picture items:
    // a save keeps them as they are.
    int HiddenCoverArtCount = 0;
    // The container as this format's merge left it.
    TMergedState Merged;

    void Clear();
    int LoadFromFile(const std::string& fileName);
    // The same from the file already open for reading, wherever its position.
    int LoadFromFile(const std::string& fileName, TStream& file);
    int LoadFromStream(TStream& stream);
    int SaveToFile(const std::string& fileName);
    int SaveToStream(TStream& stream);
    void Assign(const TOpusTag& source);

    // Pictures: the items of the picture format.
    int CoverArtCount() const;
    int GetFrameIndexOfCoverArtIndex(int coverArtIndex) const;
    int AddCoverArtFrame(const uint8_t* picture, size_t size, const TOpusVorbisCoverArtInfo& info);
    bool SetCoverArtFrame(int index, const uint8_t* picture, size_t size, const TOpusVorbisCoverArtInfo& info);
    // Fills picture bytes and record from picture item number index.
    bool GetCoverArtFromFrame(int index, std::vector<uint8_t>& picture, TOpusVorbisCoverArtInfo& info) const;
    void DeleteAllCoverArts();

    // Binary items, held as base64.
    int AddBinaryFrame(const std::u16string& name, const std::vector<uint8_t>& data);
    bool SetBinaryFrame(int index, const std::vector<uint8_t>& data);
    std::vector<uint8_t> ReadBinaryFrame(int index) const;

    int64_t CalculateTotalFramesSize() const;
    int64_t CalculateTagSize() const;

    // Audio attributes of the file's Vorbis or Opus stream (0 when unknown).
    uint32_t Channels() const;
    uint32_t SampleRate() const;

private:
    int Load(TStream& stream);
    int Save(const std::string& fileName, TStream* stream);
};

// Keeps an "ENCODER" item, removes every other item and picture.
int OggRemoveFromFile(const std::string& fileName, uint32_t paddingSizeToWrite, bool preserveFileDateTime);

// The picture that an item holds: a picture structure, or (legacy
// "COVERART") an image with nothing said about it; info.PictureData points
// into picture. False when it holds none.
bool DecodePictureItem(const TVorbisComment& item, std::vector<uint8_t>& picture, TOpusVorbisCoverArtInfo& info);

}  // namespace velmora
