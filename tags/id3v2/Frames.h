// The ordered frame list. The tag object is one (its Root is itself); a
// chapter frame owns another for its sub-frames, whose Root is the tag.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tags/core/Stream.h"
#include "tags/core/Text.h"
#include "tags/id3v2/Compression.h"
#include "tags/id3v2/Frame.h"
#include "tags/id3v2/FrameId.h"
#include "tags/id3v2/TextEncoding.h"

namespace velmora {

enum TID3v2FrameError {
    id3v2feInvalidFrameID,
    id3v2feInvalidTextEncoding,
    id3v2feInvalidFlags,
    id3v2feNoContent,
    id3v2feContentToLarge,
    id3v2feSizeSpecifiedToLarge,
};
using TID3v2FrameErrors = std::bitset<6>;

// A date and time as time frames and OWNE store it. Parts that are missing or
// out of range read as year 2000, month 1, day 1 and time 0.
struct TID3v2DateTime {
    int Year = 2000;
    int Month = 1;
    int Day = 1;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    bool operator==(const TID3v2DateTime&) const = default;
};

// The cache bytes of a SESC frame.
using TID3v2SampleCache = std::vector<uint8_t>;

class TID3v2Frames {
public:
    // root: the tag the list belongs to; none makes the list its own root.
    explicit TID3v2Frames(TID3v2Frames* root = nullptr);
    virtual ~TID3v2Frames() = default;
    TID3v2Frames(const TID3v2Frames&) = delete;
    TID3v2Frames& operator=(const TID3v2Frames&) = delete;

    TID3v2Frames* Root;
    std::vector<std::unique_ptr<TID3v2Frame>> Frames;  // file order and write order
    int FrameCount() const { return static_cast<int>(Frames.size()); }

    // Tag-wide state, set by the tag from its header and options. The frame
    // layer reads it through Root, so a sub-frame list's own copies are unused.
    uint8_t MajorVersion = 3;
    // The tag's flag: frames of 2.2 and 2.3 tags inherit it. In those versions
    // unsynchronisation covers the whole tag, frame headers included, and frame
    // sizes count the bytes before it; a tag that undoes it over its whole body
    // before loading frames (as mutagen and eyeD3 do) clears this first.
    bool Unsynchronised = false;
    bool ParseCoverArts = true;   // false: picture frames are loaded without their data
    bool ReadFrameData = true;    // false: no frame's data is read (where the frames lie is all that is wanted)
    // A 2.4 frame size was read that writing the frame back does not give
    // (plain, or with bytes that are not syncsafe).
    bool FrameSizesRepaired = false;
    // How many more bytes the tag's compressed frames may inflate to; each
    // frame takes what it produced (see TID3v2Frame::Value).
    uint64_t InflateAllowance = kMaxInflatedFrameSize;
    // A frame larger than the bytes left in the tag was met.
    bool Error() const { return Root->FError; }

    void Clear() { DeleteAllFrames(); }
    void DeleteAllFrames();
    // Replaces the frames by copies of the source's frames.
    bool AssignFrames(const TID3v2Frames& source);

    int AddFrame(const TFrameID& frameID);  // index of the new frame, at the end
    TID3v2Frame* AddFrameEx(const TFrameID& frameID);
    int FrameExists(const TFrameID& frameID) const;  // first index, or -1
    int FrameTypeCount(const TFrameID& frameID) const;
    int CoverArtCount() const;
    int GetFrameIndexOfCoverArtIndex(int coverArtIndex) const;
    bool DeleteFrame(int frameIndex);
    bool DeleteFrame(const TFrameID& frameID);  // the first with that ID
    void DeleteAllCoverArts();
    TID3v2Frame* Frame(int frameIndex) const;  // null outside the list

    // Data length plus the extra header bytes that will be written, for the
    // root's version; 0 outside the list.
    uint64_t FullFrameSize(int frameIndex) const;

    // Reads one frame at the stream's position and appends it. tagEnd is the
    // stream offset where the tag's frames end: no frame reaches beyond it
    // (nor beyond the stream). False at padding (no valid ID), at a frame too
    // large for what is left (which sets Error and stays without data), and on
    // a read error (the frame stays as far as read).
    bool LoadFrame(TStream& stream, int64_t tagEnd);
    // Reads the frame's Size bytes of data at the stream's position.
    bool LoadFrameData(TStream& stream, int frameIndex);
    // Writes every frame with a valid ID and data in list order for the root's
    // version (3 or 4). Nothing is written and false returned when a frame
    // does not fit its size fields; false too on a write error. Chapter
    // frames whose data embeds frames of another version are rebuilt first.
    bool WriteAllFrames(TStream& stream);

    // Version 2.2 frames: the 2.3 ID, and PIC data rebuilt as APIC.
    bool Convertv2Tov3(int frameIndex);
    bool Convertv2PICtoAPIC(int frameIndex);

    TID3v2FrameErrors CheckValidFrame(int frameIndex) const;
    // First frame of that ID whose description (read as in TXXX) is exactly description, or -1.
    int FindCustomFrame(const TFrameID& frameID, const std::u16string& description) const;
    std::vector<uint8_t> GetBytes(int frameIndex) const;

    // Chapter frames (tags/id3v2/chapters): every CHAP and CTOC frame, inner
    // ones first, rebuilds its data from its fields and sub-frames; false
    // when one could not (its data is then left as it was).
    bool SetAllFrameDataStreams();
    // The first CHAP frame with that element ID, or -1.
    int FindChapterElementID(const std::u16string& chapterElementID) const;

    // Typed access to frame data, one family at a time (tags/id3v2/accessors/).
    // Operations by index do nothing and return false or empty outside the
    // list; getters by ID read the first frame of that ID; setters by ID
    // create the frame when it is missing. Text is written in the encoding
    // asked for, whatever the tag's version.

    // Text frames (any T ID but TXXX): the values joined by CR LF, trimmed
    // when the tag trims text. nativeText reads UTF-8 frames as ANSI.
    std::u16string GetText(int frameIndex, bool nativeText = false) const;
    std::u16string GetText(const TFrameID& frameID, bool nativeText = false) const;
    bool SetText(int frameIndex, const std::u16string& text, TID3v2TextEncoding encoding);
    bool SetText(const TFrameID& frameID, const std::u16string& text, TID3v2TextEncoding encoding);  // empty deletes
    bool GetTextMultiple(int frameIndex, TStringList& list, bool nativeText = false) const;
    bool GetTextMultiple(const TFrameID& frameID, TStringList& list, bool nativeText = false) const;
    bool SetTextMultiple(int frameIndex, const TStringList& list, TID3v2TextEncoding encoding);
    bool SetTextMultiple(const TFrameID& frameID, const TStringList& list, TID3v2TextEncoding encoding);  // empty deletes
    // Encoding byte 0 and the text in the system ANSI code page.
    bool SetRawText(int frameIndex, const std::u16string& text);
    bool SetRawText(const TFrameID& frameID, const std::u16string& text);

    // User-defined text (TXXX): a description and one or more values.
    bool GetUserDefinedTextInformation(int frameIndex, std::u16string& description, std::u16string& text) const;
    bool GetUserDefinedTextInformationMultiple(int frameIndex, std::u16string& description, TStringList& list) const;
    bool SetUserDefinedTextInformation(int frameIndex, const std::u16string& description, const std::u16string& text,
                                       TID3v2TextEncoding encoding);
    bool SetUserDefinedTextInformationMultiple(int frameIndex, const std::u16string& description,
                                               const TStringList& list, TID3v2TextEncoding encoding);
    bool SetTXXX(int frameIndex, const std::u16string& description, TID3v2TextEncoding encoding,
                 const std::u16string& text) {
        return SetUserDefinedTextInformation(frameIndex, description, text, encoding);
    }
    // By description, ignoring letter case: the frame's index or -1. Set
    // creates the frame when none matches.
    int FindTXXXByDescription(const std::u16string& description, std::u16string& text) const;
    int FindTXXXByDescriptionMultiple(const std::u16string& description, TStringList& list) const;
    int SetTXXXByDescription(const std::u16string& description, const std::u16string& text, TID3v2TextEncoding encoding);
    int SetTXXXByDescriptionMultiple(const std::u16string& description, const TStringList& list,
                                     TID3v2TextEncoding encoding);
    // The text of the first TXXX whose description matches, exactly or ignoring case.
    std::u16string GetUserDefinedTextInformation(const std::u16string& description, bool caseSensitive) const;

    // Content frames (COMM, USLT): language, description and content.
    bool GetContent(int frameIndex, std::u16string& content, std::u16string& languageID,
                    std::u16string& description) const;
    bool GetContent(const TFrameID& frameID, std::u16string& content, std::u16string& languageID,
                    std::u16string& description) const;
    bool SetContent(int frameIndex, const std::u16string& content, const std::u16string& languageID,
                    const std::u16string& description, TID3v2TextEncoding encoding);
    bool SetContent(const TFrameID& frameID, const std::u16string& content, const std::u16string& languageID,
                    const std::u16string& description, TID3v2TextEncoding encoding);
    bool GetComment(int frameIndex, std::u16string& comment, std::u16string& languageID,
                    std::u16string& description) const;
    bool SetComment(int frameIndex, const std::u16string& comment, const std::u16string& languageID,
                    const std::u16string& description);
    // By description, ignoring letter case: the COMM frame's index or -1.
    int FindCommentByDescription(const std::u16string& description, std::u16string& languageID,
                                 std::u16string& comment) const;
    int SetCommentByDescription(const std::u16string& description, const std::u16string& comment,
                                const std::u16string& languageID);
    bool GetLyrics(int frameIndex, std::u16string& lyrics, std::u16string& languageID,
                   std::u16string& description) const;
    bool SetLyrics(int frameIndex, const std::u16string& lyrics, const std::u16string& languageID,
                   const std::u16string& description);

    // URL frames (any W ID but WXXX): Latin-1 text.
    std::u16string GetURL(int frameIndex) const;
    std::u16string GetURL(const TFrameID& frameID) const;
    bool SetURL(int frameIndex, const std::u16string& url);
    bool SetURL(const TFrameID& frameID, const std::u16string& url);  // empty deletes

    // User-defined URL (WXXX): a description and a URL.
    bool GetUserDefinedURLLink(int frameIndex, std::u16string& url, std::u16string& description) const;
    bool SetUserDefinedURLLink(int frameIndex, const std::u16string& url, const std::u16string& description,
                               TID3v2TextEncoding encoding);
    // By description, ignoring letter case: the frame's index or -1.
    int FindUserDefinedURLLinkByDescription(const std::u16string& description, std::u16string& url) const;
    int SetUserDefinedURLLinkByDescription(const std::u16string& description, const std::u16string& url,
                                           TID3v2TextEncoding encoding);

    // Pictures (APIC). The description is written in the tag's
    // APICTextEncodingToWrite.
    bool GetCoverPictureStream(int frameIndex, TStream& pictureStream, std::u16string& mimeType,
                               std::u16string& description, uint32_t& coverType) const;
    bool GetCoverPictureInfo(int frameIndex, std::u16string& mimeType, std::u16string& description,
                             uint32_t& coverType, uint64_t& pictureSize) const;
    // Where the picture bytes lie inside the frame's data (valid until the data changes).
    bool GetCoverPictureInfoPointer(int frameIndex, const uint8_t*& data, size_t& dataSize, std::u16string& mimeType,
                                    std::u16string& description, uint8_t& encoding, uint32_t& coverType) const;
    bool SetCoverPictureFromStream(int frameIndex, const std::u16string& description, TStream& pictureStream,
                                   const std::u16string& mimeType, uint32_t coverType);
    bool SetCoverPictureFromFile(int frameIndex, const std::u16string& description, const std::string& pictureFileName,
                                 const std::u16string& mimeType, uint32_t coverType);

    // Encapsulated objects (GEOB).
    bool GetGEOB(int frameIndex, std::u16string& mimeType, std::u16string& encapsulatedObjectFilename,
                 std::u16string& contentDescription, TStream& stream) const;
    bool SetGEOB(int frameIndex, TStream& encapsulatedObject, const std::u16string& mimeType,
                 const std::u16string& encapsulatedObjectFilename, const std::u16string& contentDescription);

    // Popularimeter (POPM) and play counter (PCNT). Counters of any length
    // keep their low 32 bits.
    bool GetPopularimeter(int frameIndex, std::u16string& email, uint8_t& rating, uint32_t& playCounter) const;
    // By e-mail, compared exactly: the frame's index or -1. Set creates the frame.
    int FindPopularimeter(const std::u16string& email, uint8_t& rating, uint32_t& playCounter) const;
    bool SetPopularimeter(int frameIndex, const std::u16string& email, uint8_t rating, uint32_t playCounter);
    int SetPopularimeterByEmail(const std::u16string& email, uint8_t rating, uint32_t playCounter);
    uint32_t GetPlayCount(int frameIndex) const;
    uint32_t GetPlayCount(const TFrameID& frameID) const;
    bool SetPlayCount(int frameIndex, uint32_t playCount);
    bool SetPlayCount(const TFrameID& frameID, uint32_t playCount);

    // Unique file identifier (UFID): an owner and up to 64 identifier bytes.
    std::u16string GetUFID(int frameIndex, std::u16string& ownerIdentifier) const;  // identifier as Latin-1 text
    std::vector<uint8_t> GetUFIDBytes(int frameIndex, std::u16string& ownerIdentifier) const;
    int FindUFIDByOwnerIdentifier(const std::u16string& ownerIdentifier, std::u16string& identifier) const;
    bool SetUFID(int frameIndex, const std::u16string& ownerIdentifier, const std::u16string& identifier);
    int SetUFIDByOwnerIdentifier(const std::u16string& ownerIdentifier, const std::u16string& identifier);

    // Terms of use (USER).
    std::u16string GetUSER(int frameIndex, std::u16string& languageID) const;
    bool SetUSER(int frameIndex, const std::u16string& termsOfUse, const std::u16string& languageID);

    // Ownership (OWNE): price paid, date of purchase (YYYYMMDD) and seller.
    bool GetOWNE(int frameIndex, std::u16string& pricePaid, std::u16string& dateOfPurchase,
                 std::u16string& seller) const;
    bool GetOWNE(int frameIndex, std::u16string& pricePaid, TID3v2DateTime& dateOfPurchase,
                 std::u16string& seller) const;
    bool SetOWNE(int frameIndex, const std::u16string& pricePaid, const std::u16string& dateOfPurchase,
                 const std::u16string& seller);
    bool SetOWNE(int frameIndex, const std::u16string& pricePaid, const TID3v2DateTime& dateOfPurchase,
                 const std::u16string& seller);

    // Audio encryption (AENC).
    bool GetAENC(int frameIndex, std::u16string& ownerIdentifier, uint16_t& previewStart, uint16_t& previewLength,
                 std::vector<uint8_t>& encryptionInfo) const;
    bool SetAENC(int frameIndex, const std::u16string& ownerIdentifier, uint16_t previewStart, uint16_t previewLength,
                 const std::vector<uint8_t>& encryptionInfo);

    // Length (TLEN) in milliseconds, and time stamps (YYYY-MM-DDTHH:MM:SS).
    bool SetTLEN(int frameIndex, uint64_t milliseconds);
    TID3v2DateTime GetTime(int frameIndex) const;
    TID3v2DateTime GetTime(const TFrameID& frameID) const;
    bool SetTime(int frameIndex, const TID3v2DateTime& dateTime);
    bool SetTime(const TFrameID& frameID, const TID3v2DateTime& dateTime);

    // Involved people (TIPL, TMCL): role and person pairs as "role=person" lines.
    bool GetListFrame(int frameIndex, TStringList& list) const;
    bool GetListFrame(const TFrameID& frameID, TStringList& list) const;
    std::u16string GetListFrameText(int frameIndex) const;
    std::u16string GetListFrameText(const TFrameID& frameID) const;
    bool SetListFrame(int frameIndex, const TStringList& list, TID3v2TextEncoding encoding);
    bool SetListFrame(const TFrameID& frameID, const TStringList& list, TID3v2TextEncoding encoding);

    // iXML and XMP packets in a frame the caller names.
    std::u16string GetiXML(int frameIndex) const;
    bool SetiXML(int frameIndex, const std::u16string& xmlText);
    std::u16string GetXMP(int frameIndex) const;
    bool SetXMP(int frameIndex, const std::u16string& xmpText);

    // Album colours in a frame the caller names: two little-endian colours.
    bool GetAlbumColors(int frameIndex, uint32_t& titleColor, uint32_t& textColor) const;
    bool GetAlbumColors(const TFrameID& frameID, uint32_t& titleColor, uint32_t& textColor) const;
    bool SetAlbumColors(int frameIndex, uint32_t titleColor, uint32_t textColor);
    bool SetAlbumColors(const TFrameID& frameID, uint32_t titleColor, uint32_t textColor);

    // The first SEBR frame: bit rate as a number and as text ("~" marks an average).
    double GetSEBR() const;
    std::u16string GetSEBRString() const;
    bool SetSEBR(const std::u16string& bitRate);
    bool SetSEBR(double bitRate);
    // The first SEFC frame: the frame count; -1 without data or of an unknown kind.
    int32_t GetSEFC() const;
    bool SetSEFC(int64_t frameCount);
    // SESC: the sample cache, decompressed within the frame layer's bounds.
    TID3v2SampleCache GetSampleCache(int frameIndex, bool forceDecompression, uint8_t& version,
                                     uint32_t& channels) const;
    bool SetSampleCache(int frameIndex, const TID3v2SampleCache& cache, uint32_t channels);

    // Tag settings the accessors follow; a list that is not part of a tag
    // uses the tag defaults' counterparts (no trimming, UTF-16 descriptions).
    bool TrimsText() const;
    TID3v2TextEncoding PictureTextEncoding() const;

protected:
    bool FError = false;

private:
    // The index of the first frame of that ID, appending one when there is none.
    int FrameForWriting(const TFrameID& frameID);
};

}  // namespace velmora
