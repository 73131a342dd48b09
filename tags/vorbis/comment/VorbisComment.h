// One Vorbis comment item (NAME=value) and the ordered list of them that the
// FLAC tag and the Ogg tag both own, with the operations by name they share.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tags/core/Text.h"

namespace velmora {

enum TOpusTagFrameFormat : int32_t {
    otffUnknown = 0,
    otffText = 1,
    otffCoverArt = 2,  // a picture item: base64 of a picture structure (or, legacy "COVERART", of an image)
    otffBinary = 3,    // other data, kept as base64
};

class TVorbisComment {
public:
    std::u16string Name;  // as held: upper-cased when read from a file
    TOpusTagFrameFormat Format = otffUnknown;
    std::vector<uint8_t> Value;  // UTF-8 text; base64 text for picture and binary items
    // The name's bytes as the file spells them; written back while the item
    // keeps that name, so that an untouched item keeps its bytes. None for
    // items made in memory.
    std::optional<std::string> StoredName;
    mutable bool AlreadyParsed = false;

    // Text items: the value. Pictures and binary data: their size in words.
    std::u16string GetText() const;
    void SetText(const std::u16string& text);
    // name=value entries as name, CR LF, value, CR LF each; and back.
    void SetList(const TStringList& list);
    bool GetList(TStringList& list) const;
    void Clear();
    void Assign(const TVorbisComment& source);
    // The item's bytes without their 4-byte length.
    int64_t CalculateTotalFrameSize() const;
    bool IsCoverArt() const { return Format == otffCoverArt; }
    // The name as it is written: the stored spelling, else the held name,
    // upper-cased when asked.
    std::string NameToWrite(bool upperCase) const;
};

// "96 Byte", "1.50 KB", ...
std::u16string SizeText(uint64_t size);
// A name a Vorbis comment can carry: ASCII 0x20 to 0x7D without "=", not empty.
bool IsValidFieldName(const std::u16string& name);

class TVorbisCommentList {
public:
    std::vector<std::unique_ptr<TVorbisComment>> Frames;  // file order, then insertion order
    std::u16string VendorString;
    bool UpperCaseFieldNamesToWrite = true;

    // A save keeps the vendor the file already has. One set here replaces it
    // with the next save; an empty one gives the file's own back.
    const std::u16string& GetVendor() const { return VendorString; }
    void SetVendor(const std::u16string& vendor);
    bool VendorSet() const { return FVendorSet; }
    void ClearVendor();
    // What a save writes: the vendor set here, else the file's, else the one
    // held, else the format's fallback.
    std::u16string VendorToWrite(const std::u16string& fileVendor, const std::u16string& fallback) const;

    int Count() const { return static_cast<int>(Frames.size()); }
    TVorbisComment* AddFrame(const std::u16string& name);
    int AddTextFrame(const std::u16string& name, const std::u16string& text);
    bool DeleteFrame(int index);
    void DeleteAllFrames();
    // Index of the first item of that name (case-insensitive), -1 when none.
    int FrameExists(const std::u16string& name) const;
    int FrameTypeCount(const std::u16string& name) const;
    std::u16string GetText(const std::u16string& name) const;
    // Sets the first item of that name; an empty text deletes it.
    void SetText(const std::u16string& name, const std::u16string& text);
    bool GetList(const std::u16string& name, TStringList& list) const;
    void SetList(const std::u16string& name, const TStringList& list);
    bool DeleteFrameByName(const std::u16string& name);
    // Every value of that name in order; and replacing them all.
    bool GetMultipleValues(const std::u16string& name, TStringList& list) const;
    void SetMultipleValues(const std::u16string& name, const TStringList& list);
    void RemoveEmptyFrames();
    void ReSetAlreadyParsedState();

private:
    bool FVendorSet = false;
};

}  // namespace velmora
