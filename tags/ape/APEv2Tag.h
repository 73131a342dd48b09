// The APEv2 tag at the end of a file, in front of an optional Lyrics3 v2
// block and an optional ID3v1 trailer, which stay where they are.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tags/ape/APEv2Frame.h"
#include "tags/core/NativeTag.h"
#include "tags/core/Stream.h"
#include "tags/core/TagTypes.h"

namespace velmora {

// Native result codes of the APEv2 object and its removal.
namespace apev2result {
constexpr int kSuccess = 0;
constexpr int kNoTag = 1;
constexpr int kCannotOpen = 4;
constexpr int kWriteError = 6;      // the file could not be replaced
constexpr int kDamaged = 7;         // an item or the tag size does not fit the bytes present
constexpr int kBadVersion = 8;
constexpr int kFooterUnreadable = 9;
constexpr int kReadOnly = 10;
constexpr int kUnknownFormat = 11;  // the file holds no audio format the library knows
constexpr int kUnexpected = 0xFFFF;
}  // namespace apev2result

class TAPEv2Tag : public TNativeTag {
public:
    static constexpr TTagType kTagType = ttAPEv2;

    TAPEv2Tag();

    struct TDefaults {
        bool UpperCaseFieldNamesToWrite = false;
        bool PreserveFileDateTime = false;
    };
    static TDefaults& Defaults();

    std::string FileName;
    bool Loaded = false;
    uint32_t Version = 0;  // of the footer last loaded
    uint32_t Flags = 0;
    uint32_t Size = 0;     // items and footer, as the footer counts them
    std::vector<std::unique_ptr<TAPEv2Frame>> Frames;
    bool UpperCaseFieldNamesToWrite;
    bool PreserveFileDateTime;

    int64_t FileSize() const { return FFileSize; }
    // Bytes from the start of the tag last loaded (or, without one, of the
    // Lyrics3 block or ID3v1 trailer) to the end of the stream.
    int64_t TrailingTagsSize() const { return FTrailingTagsSize; }
    int Count() const { return static_cast<int>(Frames.size()); }

    void Clear();
    bool Assign(const TAPEv2Tag& source);
    void ReSetAlreadyParsedState();

    // thenRead, when given, reads more from the same open file (an audio header).
    int LoadFromFile(const std::string& fileName, const std::function<void(TStream& file)>& thenRead = nullptr);
    // The same from the file already open for reading, wherever its position.
    int LoadFromFile(const std::string& fileName, TStream& file,
                     const std::function<void(TStream& file)>& thenRead = nullptr);
    int LoadFromStream(TStream& stream);
    int SaveToFile(const std::string& fileName);
    int SaveToStream(TStream& stream);

    TAPEv2Frame* AddFrame(const std::u16string& name);
    bool DeleteFrame(int index);
    void DeleteAllFrames();
    int FrameExists(const std::u16string& name) const;      // exact key
    int FrameTypeCount(const std::u16string& name) const;   // key ignoring ASCII case
    int AddTextFrame(const std::u16string& name, const std::u16string& text);
    int AddBinaryFrame(const std::u16string& name, TStream& data, int64_t dataSize);

    // The first item of the key (ignoring ASCII case).
    void SetText(const std::u16string& name, const std::u16string& text);
    void SetList(const std::u16string& name, const TStringList& list);
    std::u16string GetText(const std::u16string& name);
    bool GetList(const std::u16string& name, TStringList& list);
    bool DeleteFrameByName(const std::u16string& name);
    void RemoveEmptyFrames();

    int CoverArtCount() const;
    void DeleteAllCoverArts();
    int GetFrameIndexOfCoverArtIndex(int coverArtIndex) const;
    int AddCoverArtFrame(const std::u16string& name, TStream& picture, const std::u16string& description);
    bool SetCoverArtFrame(int index, TStream& picture, const std::u16string& description);
    bool GetCoverArtFromFrame(int index, TStream& picture, TAPEv2PictureFormat& format,
                              std::u16string& description) const;
    bool GetCoverArtInfo(int index, TAPEv2PictureFormat& format, std::u16string& description) const;

    int64_t CalculateTotalFramesSize() const;
    int64_t CalculateTagSize() const;  // the tag size field: items and footer

    // The whole tag as written: header, items, footer.
    std::vector<uint8_t> Render() const;

private:
    int64_t FFileSize = 0;
    int64_t FTrailingTagsSize = 0;
    TAPEv2Frame* FirstFrame(const std::u16string& name) const;
};

int APEv2RemoveFromFile(const std::string& fileName, bool preserveFileDateTime);
int APEv2RemoveFromStream(TStream& stream);

}  // namespace velmora
