// The 128-byte ID3v1 trailer (1.0 and 1.1) with the Lyrics3 v2 block in front of it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tags/core/NativeTag.h"
#include "tags/core/Stream.h"
#include "tags/core/TagTypes.h"

namespace velmora {

class TID3v1Tag;

// Native result codes of the ID3v1 object.
namespace id3v1result {
constexpr int kSuccess = 0;
constexpr int kCannotOpen = 3;  // missing file to load, or a file to save or strip that cannot be opened
constexpr int kReadError = 4;
constexpr int kWriteError = 5;
constexpr int kReadOnly = 6;
constexpr int kNoTag = 0xFFFF;  // also any other failure
}  // namespace id3v1result

// One field of a Lyrics3 v2 block.
class TID3LyricsFrame {
public:
    TID3LyricsFrame(TID3v1Tag* parent, std::u16string id) : Parent(parent), ID(std::move(id)) {}
    TID3v1Tag* const Parent;
    std::u16string ID;    // three characters on disk
    std::u16string Data;
    int Index() const;

    // The field as read from the file: while ID or text are unchanged their
    // original bytes are written back, so a load and save loses nothing.
    std::u16string LoadedID, LoadedData;
    std::string LoadedIDBytes, LoadedDataBytes;
    bool FromFile = false;
};

class TID3v1Tag : public TNativeTag {
public:
    static constexpr TTagType kTagType = ttID3v1;

    TID3v1Tag();

    // Options; defaults come from TID3v1Tag::Defaults().
    bool TrimText;
    bool TreatUnknownGenresAsOther;
    bool ReturnANSIText;
    bool SetANSIText;
    bool PreserveFileDateTime;

    struct TDefaults {
        bool TrimText = true;
        bool TreatUnknownGenresAsOther = false;
        bool ReturnANSIText = true;
        bool SetANSIText = true;
        bool PreserveFileDateTime = false;
    };
    static TDefaults& Defaults();

    std::string SourceFileName;
    bool Loaded = false;
    bool Revision1 = false;
    std::u16string Title, Artist, Album, Year, Comment;
    uint8_t Track = 0;
    std::u16string TrackString;
    std::u16string Genre;
    std::vector<std::unique_ptr<TID3LyricsFrame>> LyricsFrames;
    bool LyricsHasTimeStamp = false;
    bool InhibitTracksForRandomSelection = false;

    int32_t LyricsSize() const { return FLyricsTagSize; }
    int64_t FileSize() const { return FFileSize; }

    void Clear();
    bool Assign(const TID3v1Tag& source);

    int LoadFromFile(const std::string& fileName);
    // The same from the file opened as `file` by the caller.
    int LoadFromFile(const std::string& fileName, TStream& file);
    int LoadFromStream(TStream& stream);
    int LoadFromMemory(const void* address);  // exactly 128 bytes
    int SaveToFile(const std::string& fileName, bool writeLyricsTag);
    int SaveToStream(TStream& stream, bool writeLyricsTag);

    int LoadLyricsTag(TStream& stream);
    int LyricsTagSaveToStream(TStream& stream);

    TID3LyricsFrame* AddLyricsFrame(const std::u16string& id);
    TID3LyricsFrame* FindLyricsFrame(const std::u16string& id) const;
    TID3LyricsFrame* SetLyricsFrame(const std::u16string& id, const std::u16string& value);
    bool DeleteLyricsFrame(int index);
    int DeleteLyricsFrame(const std::u16string& id);

    std::u16string GetLyrics() const;
    void SetLyrics(const std::u16string& text);

private:
    int32_t FLyricsTagSize = 0;
    int64_t FFileSize = 0;

    void DecodeTrailer(const uint8_t* trailer);
    std::vector<uint8_t> BuildTrailer() const;
    std::vector<uint8_t> BuildLyricsBlock() const;
};

// Strip the trailer and a Lyrics3 v2 block in front of it.
int ID3v1RemoveFromFile(const std::string& fileName, bool preserveFileDateTime);
int ID3v1RemoveFromStream(TStream& stream);

// The 192 genre names indexed by the ID3v1 genre byte.
extern const char* const ID3v1Genres[192];
// Genre text to the byte written: 255 (none) for an empty text, 12 ("Other")
// when nothing matches.
uint8_t ID3v1GenreByte(const std::u16string& genre);

}  // namespace velmora
