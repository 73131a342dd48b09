// TTags: the universal container. It owns one native object per tag format,
// merges them into one flat list of named items and a list of pictures, and
// writes that list back into the formats the file has or calls for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tags/core/AudioAttributes.h"
#include "tags/core/NativeTag.h"
#include "tags/core/Results.h"
#include "tags/core/Stream.h"
#include "tags/core/TagItem.h"
#include "tags/core/TagTypes.h"
#include "tags/core/Text.h"

namespace velmora {

// Free for the application; the container owns and frees it.
class TUserObject {
public:
    virtual ~TUserObject() = default;
};

class TTags {
public:
    TTags();
    ~TTags();
    TTags(const TTags&) = delete;
    TTags& operator=(const TTags&) = delete;

    // Items and pictures, in file and write order.
    std::vector<std::unique_ptr<TTag>> Tags;
    std::vector<std::unique_ptr<TCoverArt>> CoverArts;

    std::string FileName;  // set by LoadFromFile only
    bool Loaded = false;
    TTagType TagLoadPriority[kTagPriorityCount];

    // The native object of a built-in format, created by its binding: T names
    // its tag type as T::kTagType. Only code that includes T's header asks.
    template <class T>
    T& Native() {
        return static_cast<T&>(*FNatives[T::kTagType]);
    }
    template <class T>
    const T& Native() const {
        return static_cast<const T&>(*FNatives[T::kTagType]);
    }

    TSourceAudioAttributes SourceAudioAttributes{this};

    // Options, copied from TagsDefaults() by the constructor.
    bool UpperCaseFieldNamesToWrite;
    bool MP4KeepPadding;
    bool ParseWavPackAudioAttributes;
    bool ParseMusePackAudioAttributes;
    bool ParseMonkeyAudioAttributes;
    bool ParseAudioAttributes;
    bool ParseCoverArts;
    bool PreserveFileDateTime;
    bool ID3v2WriteUTF8Text;
    bool OnlyParseCoverArts = false;
    uint32_t PaddingToWrite;
    std::unique_ptr<TUserObject> User1, User2;

    // Items.
    int Count() const { return static_cast<int>(Tags.size()); }
    TTag* Add(const std::u16string& name);
    TTag* Tag(const std::u16string& name) const;
    int Exists(const std::u16string& name) const;
    int TypeCount(const std::u16string& name) const;
    std::u16string GetText(const std::u16string& name) const;
    int SetText(const std::u16string& name, const std::u16string& text);
    int GetList(const std::u16string& name, TStringList& list) const;
    int SetList(const std::u16string& name, const TStringList& list);
    bool GetMultipleList(const std::u16string& name, TStringList& list) const;
    static bool ItemAlreadyOnList(const TStringList& list, const std::u16string& item);
    bool Delete(int index);                   // deep: removes the native fields too
    bool Delete(const std::u16string& name);  // deep, first item of that name
    int Clear(const std::u16string& name);    // deep, every item of that name
    bool Remove(int index);                   // from the list only
    void RemoveEmptyTags();
    void DeleteAllTags();

    // Pictures.
    int CoverArtCount() const { return static_cast<int>(CoverArts.size()); }
    TCoverArt* CoverArt(const std::u16string& name) const;
    TCoverArt* AddCoverArt(const std::u16string& name);
    TCoverArt* AddCoverArt(const std::u16string& name, TStream& stream, const std::u16string& mimeType);
    // nullptr when the file does not exist; an error reading it raises.
    TCoverArt* AddCoverArt(const std::u16string& name, const std::string& fileName);
    bool DeleteCoverArt(int index);
    void DeleteAllCoverArts();
    bool AssignCoverArts(const TTags& source, bool append);

    bool Assign(const TTags& source, bool coverArtsToo);
    void ReSetAlreadyParsedState();

    // Loading, merging, saving, removal.
    void Clear();
    int LoadFromFile(const std::string& fileName);
    int LoadFromStream(TStream& stream, bool buffered = true);
    int LoadFromMemory(const void* address, int64_t size);
    int LoadFromBASS(uint32_t channel);
    void LoadTags();
    // "ID=text" lines into the WAV object's INFO fields, which it then holds
    // alone; the WAV object and the container count as loaded.
    void LoadNullTerminatedWAVRIFFINFOStrings(const TStringList& lines);

    int SaveToFile(const std::string& fileName, TTagType tagType = ttAutomatic);
    int SaveToStream(TStream& stream, bool buffered, TTagType tagType);
    int RemoveTagFromFile(const std::string& fileName, TTagType tagType = ttAutomatic);
    int64_t GetSize() const;

private:
    int SaveFormat(TTagType type, const std::string& fileName, TStream* stream, bool buffered);

    std::unique_ptr<TNativeTag> FNatives[kTagTypeCount];
};

// The audio container recognised from a file's or a stream's content.
TAudioFormat GetAudioFormat(const std::string& fileName);
TAudioFormat GetAudioFormatFromStream(TStream& stream);
// The tag types that a file's extension calls for.
TTagTypes TagTypesForExtension(const std::string& fileName);
// Size of the ID3v2 tags at the start of the stream, one after another (0 when
// none). A tag counts when its header has a version that the ID3v2 reader
// reads and its size does not reach past the end. Leaves the position undefined.
int64_t ID3v2SizeAtStart(TStream& stream);

}  // namespace velmora
