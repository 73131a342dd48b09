// The ordered frame list. The tag object is one (its Root is itself); a
// chapter frame owns another for its sub-frames, whose Root is the tag.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tags/core/Stream.h"
#include "tags/id3v2/Frame.h"
#include "tags/id3v2/FrameId.h"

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
    // does not fit its size fields; false too on a write error.
    bool WriteAllFrames(TStream& stream);

    // Version 2.2 frames: the 2.3 ID, and PIC data rebuilt as APIC.
    bool Convertv2Tov3(int frameIndex);
    bool Convertv2PICtoAPIC(int frameIndex);

    TID3v2FrameErrors CheckValidFrame(int frameIndex) const;
    // First frame of that ID whose description (read as in TXXX) is exactly description, or -1.
    int FindCustomFrame(const TFrameID& frameID, const std::u16string& description) const;
    std::vector<uint8_t> GetBytes(int frameIndex) const;

protected:
    bool FError = false;
};

}  // namespace velmora
